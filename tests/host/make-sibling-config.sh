#!/bin/bash
# Writes a configuration directory of the example main file and sibling product files made from
# the example update file, in one of two layouts:
#   order        QVNConfig_a.xml, QVNConfig_B.xml, QVNConfig_c.xml and QVNConfig_D.xml, each with
#                one product (Sibling_a ...), whose directory search returns them in another order
#                than the host's listing. Wine's search returns them case-insensitively sorted
#                (a B c D); they are written in the order B c D a, so newest first they are a D c
#                B; the host lists them by name (B D a c).
#   same-second  Twin_A.xml (the product Twin enabled) and Twin_B.xml (Twin switched off), written
#                within one second: A nine tenths into it and B one tenth into it. Wine's search
#                returns A before B, so only by whole seconds, as the DLL compares them, do the two
#                stand equal and the one found later, B, come first.
#   make-sibling-config.sh <layout> <examples/config> <output directory>
set -eu

if [ $# -ne 3 ]; then
  echo "usage: $0 <order|same-second> <examples/config> <output directory>" >&2
  exit 2
fi
layout=$1
examples=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
cp "$examples/QVNConfig.xml" "$out/"
# sibling <file> <product> <enable>: the update file's QV9863A_Pro as <product>, without QV9863A_Old.
sibling() {
  sed -e "s/<Product name=\"QV9863A_Pro\" enable=\"1\">/<Product name=\"$2\" enable=\"$3\">/" \
      -e '/<Product name="QV9863A_Old"/,/<\/Product>/d' \
      "$examples/QVNConfig_QV9863A_Update.xml" > "$out/$1"
  grep -q "<Product name=\"$2\" enable=\"$3\">" "$out/$1"
}
case "$layout" in
  order)
    for letter in B c D a; do
      sibling "QVNConfig_$letter.xml" "Sibling_$letter" 1
    done
    ;;
  same-second)
    sibling Twin_A.xml Twin 1
    sibling Twin_B.xml Twin 0
    touch -d '2026-01-02 10:00:00.900' "$out/Twin_A.xml"
    touch -d '2026-01-02 10:00:00.100' "$out/Twin_B.xml"
    ;;
  *)
    echo "unknown layout $layout" >&2
    exit 2
    ;;
esac

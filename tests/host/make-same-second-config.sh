#!/bin/bash
# Writes a configuration directory whose two sibling files define the product Twin within one
# second: the example main file, Twin_A.xml (Twin enabled) and Twin_B.xml (Twin switched off),
# made from the example update file. Wine's search returns A before B; A is written nine tenths
# into the second and B one tenth into it, so only by whole seconds, as the DLL compares them, do
# the two stand equal and the one found later, B, come first.
#   make-same-second-config.sh <examples/config> <output directory>
set -eu

if [ $# -ne 2 ]; then
  echo "usage: $0 <examples/config> <output directory>" >&2
  exit 2
fi
examples=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
cp "$examples/QVNConfig.xml" "$out/"
twin() {
  sed -e "s/<Product name=\"QV9863A_Pro\" enable=\"1\">/<Product name=\"Twin\" enable=\"$2\">/" \
      -e '/<Product name="QV9863A_Old"/,/<\/Product>/d' \
      "$examples/QVNConfig_QV9863A_Update.xml" > "$out/$1"
  grep -q "<Product name=\"Twin\" enable=\"$2\">" "$out/$1"
}
twin Twin_A.xml 1
twin Twin_B.xml 0
touch -d '2026-01-02 10:00:00.900' "$out/Twin_A.xml"
touch -d '2026-01-02 10:00:00.100' "$out/Twin_B.xml"

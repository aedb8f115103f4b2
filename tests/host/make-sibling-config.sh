#!/bin/bash
# Writes a configuration directory whose sibling product files a directory search returns in
# another order than the host's listing: the example main file, and QVNConfig_a.xml,
# QVNConfig_B.xml, QVNConfig_c.xml and QVNConfig_D.xml, each with one product (Sibling_a ...)
# made from the example update file. Wine's search returns them case-insensitively sorted
# (a B c D); they are written in the order B c D a, so newest first they are a D c B; the host
# lists them by name (B D a c).
#   make-sibling-config.sh <examples/config> <output directory>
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
for letter in B c D a; do
  sed -e "s/QV9863A_Pro/Sibling_$letter/" -e '/<Product name="QV9863A_Old"/,/<\/Product>/d' \
      "$examples/QVNConfig_QV9863A_Update.xml" > "$out/QVNConfig_$letter.xml"
done

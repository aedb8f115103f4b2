#!/bin/bash
# Writes configuration directories that the host has to explain:
#   <out>/no-files/  the example main file with three more products that get no files: QV_Typo
#                    names a scheme that no file defines, QV_Empty one whose Scheme lists no File,
#                    and QV_Elsewhere (in the sibling other.xml) one that only the main file defines
#   <out>/utf16/     the example main file as UTF-16 text with a byte-order mark
#   make-config-cases.sh <examples/config> <output directory>
set -eu
examples=${1:?examples/config}
out=${2:?output directory}
rm -rf "$out"
mkdir -p "$out/no-files" "$out/utf16"
sed -e 's|<ProductList>|<ProductList>\
    <Product name="QV_Typo"><SchemeName>QV9863A_EMCM</SchemeName></Product>\
    <Product name="QV_Empty"><SchemeName>QV_EMPTY</SchemeName></Product>|' \
    -e 's|<SchemeList>|<SchemeList>\
    <Scheme name="QV_EMPTY"></Scheme>|' "$examples/QVNConfig.xml" > "$out/no-files/QVNConfig.xml"
printf '%s\n' '<QVNConfig version="1.0">' '  <ProductList>' \
  '    <Product name="QV_Elsewhere"><SchemeName>QV9863A_EMMC</SchemeName></Product>' \
  '  </ProductList>' '</QVNConfig>' > "$out/no-files/other.xml"
iconv -f WINDOWS-1252 -t UTF-16 "$examples/QVNConfig.xml" > "$out/utf16/QVNConfig.xml"

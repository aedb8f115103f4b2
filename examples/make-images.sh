#!/bin/bash
# Writes the image files of the example configuration into the directory given (made if missing):
# raw images at the top, sparse ones made from raw sources with img2simg, the raw sources in raw/.
# Every byte is reproducible, so a download's CRC-32 figures are the same on every run.
# No pipefail: yes(1) ends on a broken pipe by design.
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 <output directory>" >&2
  exit 2
fi
out=$1
command -v img2simg >/dev/null || { echo "img2simg is missing (package android-sdk-libsparse-utils)" >&2; exit 1; }
mkdir -p "$out/raw"

# raw <file> <bytes> <label>: a file of the given size filled with a line naming it.
raw() {
  yes "$3 $(basename "$1")" | head -c "$2" > "$1"
}

# sparse <name> <bytes> <offset:bytes>...: a raw source that holds zeros except where data is
# written at the given offsets (in KiB), and the sparse image made from it.
sparse() {
  local name=$1 size=$2 src="$out/raw/$1"
  shift 2
  rm -f "$src"
  truncate -s "$size" "$src"
  local chunk at len
  for chunk in "$@"; do
    at=${chunk%%:*}
    len=${chunk##*:}
    yes "$name data at ${at}K" | head -c "$len" | dd of="$src" bs=1024 seek="$at" conv=notrunc status=none
  done
  img2simg "$src" "$out/$name" >/dev/null
}

# The QV9863A family (eMMC).
raw "$out/fdl1.bin"     8192    "QV9863A first loader"
raw "$out/fdl2.bin"     65536   "QV9863A second loader"
raw "$out/nvitem.bin"   16384   "QV9863A fixed NV"
raw "$out/prodnv.bin"   12288   "QV9863A production data"
raw "$out/boot.img"     262144  "QV9863A kernel"
raw "$out/modem.bin"    524288  "QV9863A LTE modem and DSP"
raw "$out/logo.bmp"     20000   "QV9863A boot logo"
raw "$out/softsim.bin"  4096    "QV9863A soft SIM"
sparse system.img   8388608  0:300000 2048:65536 6000:1048576
sparse vendor.img   4194304  0:131072 3000:200000
sparse userdata.img 2097152  0:4096

# The QV7731E family (UFS).
raw "$out/ufs_fdl1.bin"   8192    "QV7731E first loader"
raw "$out/ufs_fdl2.bin"   98304   "QV7731E second loader"
raw "$out/ufs_nvitem.bin" 16384   "QV7731E fixed NV"
raw "$out/slk.bin"        2048    "QV7731E security lock key"
raw "$out/ufs_boot.img"   393216  "QV7731E kernel"
sparse super.img    6291456  0:500000 4096:70000

echo "Images written to $out"

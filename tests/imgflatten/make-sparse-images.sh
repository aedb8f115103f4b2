#!/bin/sh
# Makes sparse images with img2simg from raw inputs of several shapes and records, for each, the
# size simg2img expands it to. Usage: make-sparse-images.sh <dir> small|big
# Writes <dir>/<name>.simg and <dir>/<set>.txt ("<name>.simg <expanded size>" per line); the raw
# inputs and the expansions are removed again.
set -eu
dir=$1
set_name=$2
mkdir -p "$dir"
cd "$dir"
manifest="$set_name.txt"
: > "$manifest.tmp"

# make <name> <block size>: turns <name>.raw into <name>.simg and records its expansion.
make() {
  img2simg "$1.raw" "$1.simg" "$2" >/dev/null
  simg2img "$1.simg" "$1.out"
  echo "$1.simg $(stat -c %s "$1.out")" >> "$manifest.tmp"
  rm -f "$1.raw" "$1.out"
}

# fill <file> <byte in octal> <count>: appends count copies of one byte.
fill() { head -c "$3" /dev/zero | tr '\0' "\\$2" >> "$1"; }

if [ "$set_name" = small ]; then
  # Raw data whose size is not a multiple of the block size: the expansion is padded.
  head -c 10000 /dev/urandom > random.raw
  make random 4096
  # Only zeros: no data stored at all.
  truncate -s 1M zeros.raw
  make zeros 1024
  # Data, a hole, a run of one repeated byte (a fill chunk) and an unaligned tail.
  head -c 65536 /dev/urandom > mixed.raw
  truncate -s $((65536 + 1048576)) mixed.raw
  fill mixed.raw 253 16384
  head -c 5000 /dev/urandom >> mixed.raw
  make mixed 4096
  # Small and large block sizes.
  head -c 3000 /dev/urandom > block2048.raw
  make block2048 2048
  head -c 200000 /dev/urandom > block64k.raw
  make block64k 65536
else
  # Expands beyond 4 GiB: a 4 GiB hole (stored as a don't-care chunk) and 8 KiB of data.
  truncate -s 4G big.raw
  head -c 8192 /dev/urandom >> big.raw
  make big 4096
fi
mv "$manifest.tmp" "$manifest"

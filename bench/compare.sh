#!/bin/bash
# Side by side under Wine, in one run: the XML parse (bench/xml/XmlParseBench.cpp) and the
# directory-mode configuration load (bench/config/ConfigLoadBench.cpp) built from the parser
# sources of another revision and from this working tree, with the same benchmark sources, the same
# compiler and the same flags (those of the Windows build). The rounds alternate which side runs
# first; each figure is the median over the rounds of each program's own medians, and the ratio
# is this tree's time over the other revision's.
#
# Usage: bench/compare.sh [revision=main] [rounds=5] [products=2000,4000]   (products 0: XML only)
# The other revision is checked out as a git worktree and built outside the source tree, under
# $QVN_BENCH_DIR (default ${TMPDIR:-/tmp}/qvn-bench), with a Wine prefix of its own there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
revision=${1:-main}
rounds=${2:-5}
products=${3:-2000,4000}
work=${QVN_BENCH_DIR:-${TMPDIR:-/tmp}/qvn-bench}
hash=$(git -C "$here" rev-parse --short "$revision^{commit}")
mkdir -p "$work"

other=$work/src-$hash
if [ ! -d "$other" ]; then
  git -C "$here" worktree prune
  git -C "$here" worktree add --detach "$other" "$hash" >/dev/null
fi

cxx=i686-w64-mingw32-g++-posix
flags=(-std=c++17 -O2 -DUNICODE -D_UNICODE -D__USE_MINGW_ANSI_STDIO=0 -DWIN32_LEAN_AND_MEAN -DNOMINMAX
       -static -static-libgcc -static-libstdc++)

# build SIDE SOURCE_TREE: the two programs of one side into $work/SIDE.
build() {
  local out=$work/$1 src=$2
  mkdir -p "$out"
  local config=()
  for file in "$src"/config/*.cpp; do
    [ "$(basename "$file")" = FileSystemPosix.cpp ] || config+=("$file")
  done
  "$cxx" "${flags[@]}" -I"$here/bench/xml" -I"$src/xml" "$here/bench/xml/XmlParseBench.cpp" \
         "$src"/xml/*.cpp -o "$out/xml_parse_bench.exe" &
  "$cxx" "${flags[@]}" -I"$src/include" -I"$src/xml" -I"$src/config" \
         "$here/bench/config/ConfigLoadBench.cpp" "$src"/xml/*.cpp "${config[@]}" -o "$out/config_load_bench.exe" &
  wait
}
echo "building $revision ($hash) and this tree in $work" >&2
build "other-$hash" "$other" &
build this "$here" &
wait
for side in "other-$hash" this; do
  [ -f "$work/$side/xml_parse_bench.exe" ] && [ -f "$work/$side/config_load_bench.exe" ] || {
    echo "build failed: $side" >&2
    exit 1
  }
done

export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32
[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }

log=$work/compare.log
: >"$log"
for ((round = 1; round <= rounds; round++)); do
  sides=("other-$hash" this)
  ((round % 2)) || sides=(this "other-$hash")
  for side in "${sides[@]}"; do
    echo "round $round $side" >>"$log"
    wine "$work/$side/xml_parse_bench.exe" 10 5 | sed "s/^/$side xml /" >>"$log"
    [ "$products" = 0 ] ||
      wine "$work/$side/config_load_bench.exe" "$products" 20 30 3 | sed "s/^/$side config /" >>"$log"
  done
  echo "round $round of $rounds done" >&2
done

python3 - "$log" "other-$hash" "$revision ($hash)" <<'EOF'
import re, statistics, sys
log, other, title = sys.argv[1], sys.argv[2], sys.argv[3]
figures = {}
def add(side, key, value):
    figures.setdefault((side, key), []).append(value)
for line in open(log):
    m = re.match(r'(\S+) xml (byte-scan floor|parse alone|parse and free):\s+([\d.]+) ms', line)
    if m:
        add(m.group(1), m.group(2), float(m.group(3)))
        continue
    m = re.match(r'(\S+) config\s+(\d+)\s+([\d.]+)\s+([\d.]+) ms\s+([\d.]+) ms\s+([\d.]+) ms', line)
    if m:
        side, n = m.group(1), m.group(2)
        add(side, 'reference ' + n, float(m.group(4)))
        add(side, 'read+parse ' + n, float(m.group(5)))
        add(side, 'load ' + n, float(m.group(6)))
med = {k: statistics.median(v) for k, v in figures.items()}
def row(label, key, unit):
    a, b = med.get((other, key)), med.get(('this', key))
    if a is None or b is None:
        return
    print(f'  {label:34s} {a:9.2f} {unit}  {b:9.2f} {unit}   ratio {b / a:.2f}')
print(f'Under Wine, medians of {len(figures.get(("this", "parse alone"), []))} rounds: {title} | this tree | this/{title.split()[0]}')
print('XML parse of the generated 10 MB document:')
row('parse and free', 'parse and free', 'ms')
row('parse alone', 'parse alone', 'ms')
row('byte-scan floor', 'byte-scan floor', 'ms')
for side, name in ((other, title), ('this', 'this tree')):
    f = med.get((side, 'byte-scan floor'))
    if f:
        print(f'  {name}: parse and free {med[(side, "parse and free")] / f:.1f}x the floor, parse alone {med[(side, "parse alone")] / f:.1f}x')
print('Directory-mode configuration load (ms per MB):')
counts = sorted({int(k.split()[1]) for (s, k) in figures if k.startswith('load ')})
for n in counts:
    row(f'whole load, {n} products', f'load {n}', 'ms/MB')
    row(f'read+parse, {n} products', f'read+parse {n}', 'ms/MB')
    row(f'reference read+widen, {n} products', f'reference {n}', 'ms/MB')
if len(counts) >= 2:
    for side, name in ((other, title), ('this', 'this tree')):
        a, b = med[(side, f'load {counts[0]}')], med[(side, f'load {counts[-1]}')]
        print(f'  {name}: time per MB at {counts[-1]} / at {counts[0]} products: {b / a:.2f}')
EOF

#!/bin/bash
# Side by side under Wine, in one run: the memory and the time of the configuration load
# (bench/config/ConfigMemoryBench.cpp) built from the parser sources of other revisions and of this
# working tree, with the same benchmark source, compiler and flags as bench/compare.sh. Each run is
# a process of its own that loads 5 times; the rounds rotate which side runs first. Every figure
# is the median over the rounds of the run's own figure (the median over its loads, or the maximum
# where it says so); the times are also given as this tree's over each revision's.
#
# Usage: bench/memory.sh [revisions=88c1204] [rounds=5] [products=2000] [loads=5]
# Revisions are separated by commas. They are checked out as git worktrees and built outside the
# source tree, under $QVN_BENCH_DIR (default ${TMPDIR:-/tmp}/qvn-bench), with a Wine prefix there.
set -euo pipefail
source "$(dirname "$0")/revision.sh"
revisions=${1:-88c1204}
rounds=${2:-5}
products=${3:-2000}
loads=${4:-5}

# build SIDE SOURCE_TREE: the benchmark of one side into $work/SIDE.
build() {
  local out=$work/$1 src=$2
  mkdir -p "$out"
  rm -f "$out/config_memory_bench.exe"
  local config
  mapfile -t config < <(config_sources "$src")
  "$cxx" "${flags[@]}" -I"$src/include" -I"$src/xml" -I"$src/config" \
         "$here/bench/config/ConfigMemoryBench.cpp" "$src"/xml/*.cpp "${config[@]}" \
         -o "$out/config_memory_bench.exe"
}
sides=()
titles=()
for revision in ${revisions//,/ }; do
  hash=$(revision_hash "$revision")
  sides+=("other-$hash")
  titles+=("$revision")
  build "other-$hash" "$(revision_tree "$hash")" &
done
sides+=(this)
titles+=("this tree")
echo "building ${revisions//,/, } and this tree in $work" >&2
build this "$here" &
wait
for side in "${sides[@]}"; do
  [ -f "$work/$side/config_memory_bench.exe" ] || { echo "build failed: $side" >&2; exit 1; }
done

start_wine
wine "$work/this/config_memory_bench.exe" generate "$products" >&2
log=$work/memory.log
: >"$log"
for ((round = 1; round <= rounds; round++)); do
  order=("${sides[@]:round % ${#sides[@]}}" "${sides[@]:0:round % ${#sides[@]}}")
  for mode in single directory; do
    for side in "${order[@]}"; do
      wine "$work/$side/config_memory_bench.exe" "$mode" "$loads" | sed "s/^/$side $mode /" >>"$log"
    done
  done
  echo "round $round of $rounds done" >&2
done
wine "$work/this/config_memory_bench.exe" remove

python3 - "$log" "$products" "$(IFS=,; echo "${sides[*]}")" "$(IFS=,; echo "${titles[*]}")" <<'PY'
import re, statistics, sys
log, products, sides, titles = sys.argv[1], sys.argv[2], sys.argv[3].split(','), sys.argv[4].split(',')
runs = {}   # (side, mode) -> list of {row: [values]}
megabytes = {}
for line in open(log):
    parts = line.split()
    if len(parts) < 3:
        continue
    side, mode, row = parts[0], parts[1], parts[2]
    if row in ('single-file', 'directory'):
        runs.setdefault((side, mode), []).append({})
        m = re.search(r'main file ([\d.]+) MB', line)
        if m:
            megabytes[mode] = m.group(1)
        continue
    if row == 'load':
        print('a load failed:', line.strip())
        sys.exit(1)
    try:
        runs[(side, mode)][-1][row] = [float(v) for v in parts[3:]]
    except (KeyError, IndexError, ValueError):
        pass
def figure(side, mode, row, how):
    values = [how(r[row]) for r in runs.get((side, mode), []) if row in r]
    return statistics.median(values) if values else None
rows = [
    ('working set once loaded', 'ws-loaded', statistics.median),
    ('peak working set', 'ws-peak', max),
    ('working set after Release', 'ws-released', statistics.median),
    ('  the most of the loads', 'ws-released', max),
    ('committed private once loaded', 'committed-loaded', statistics.median),
    ('committed private after Release', 'committed-released', statistics.median),
    ('  the most of the loads', 'committed-released', max),
    ('private bytes once loaded', 'private-loaded', statistics.median),
    ('private bytes after Release', 'private-released', statistics.median),
]
nruns = len(runs.get(('this', 'single'), []))
print(f'Under Wine, medians of {nruns} rounds, each a process of its own loading {len(runs[("this", "single")][0]["load-ms"])} times; '
      f'{products} products, {megabytes.get("single", "?")} MB in one file (single-file mode), '
      f'the same in 21 files (directory mode). MB over the counters before the first load.')
width = max(12, *(len(t) for t in titles))
for mode, name in (('single', 'Single-file mode'), ('directory', 'Directory mode')):
    print(f'{name + ":":36s}' + ''.join(f' {t:>{width}s}' for t in titles))
    for label, row, how in rows:
        cells = [figure(s, mode, row, how) for s in sides]
        if all(c is None for c in cells):
            continue
        print(f'  {label + " (MB)":34s}' + ''.join(f' {c:>{width}.2f}' if c is not None else f' {"-":>{width}s}' for c in cells))
    times = [figure(s, mode, 'load-ms', statistics.median) for s in sides]
    print(f'  {"load (ms)":34s}' + ''.join(f' {t:>{width}.1f}' for t in times))
    for title, t in zip(titles[:-1], times[:-1]):
        print(f'  {"load time, this tree / " + title:34s} {times[-1] / t:>{width}.2f}')
PY

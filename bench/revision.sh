# Sourced by the side-by-side benchmark scripts (compare.sh, memory.sh): another revision's sources
# checked out as a git worktree outside the source tree, the compiler and flags of the Windows
# build, the configuration reader's sources of the Windows side, and Wine with a prefix of its own.
# Everything lives under $QVN_BENCH_DIR (default ${TMPDIR:-/tmp}/qvn-bench).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${QVN_BENCH_DIR:-${TMPDIR:-/tmp}/qvn-bench}
mkdir -p "$work"

cxx=i686-w64-mingw32-g++-posix
flags=(-std=c++17 -O2 -DUNICODE -D_UNICODE -D__USE_MINGW_ANSI_STDIO=0 -DWIN32_LEAN_AND_MEAN -DNOMINMAX
       -static -static-libgcc -static-libstdc++)

# revision_hash REVISION: the revision's short hash.
revision_hash() { git -C "$here" rev-parse --short "$1^{commit}"; }

# revision_tree HASH: checks the revision out under $work once; prints its directory.
revision_tree() {
  local tree=$work/src-$1
  if [ ! -d "$tree" ]; then
    git -C "$here" worktree prune
    git -C "$here" worktree add --detach "$tree" "$1" >/dev/null
  fi
  echo "$tree"
}

# config_sources SOURCE_TREE: the reader's sources that go into the DLL (not the POSIX side).
config_sources() {
  local file
  for file in "$1"/config/*.cpp; do
    case "$(basename "$file")" in
      *Posix.cpp) ;;
      *) echo "$file" ;;
    esac
  done
}

# start_wine: Wine's environment, with the prefix made on first use.
start_wine() {
  export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32
  [ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }
}

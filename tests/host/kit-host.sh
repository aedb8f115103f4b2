#!/bin/bash
# A host developer's road from the install tree alone, with the README's own lines.
#   kit-host.sh install <build dir> <prefix> <image dir>
#       cmake --install into a fresh prefix, and the example images written by the installed script.
#   kit-host.sh <mingw|msvc|cmake> <README.md> <prefix> <work dir> <toolchain file> <run-host.sh>
#               <wine-run.sh> [run-host.sh checks...] -- [host arguments...]
#       Builds kit_host.cpp (as myhost.cpp) in the work dir with exactly the README's lines for that
#       kind of host (<dir> standing for the prefix), checks that the program imports no MinGW runtime
#       DLL, puts the two DLLs beside it and runs it under Wine through run-host.sh with the checks
#       given. Host arguments that are Linux paths are passed as Wine's Z:\ paths.
set -u
here=$(cd "$(dirname "$0")" && pwd)

if [ "$1" = install ]; then
  build=$2 prefix=$3 images=$4
  rm -rf "$prefix" "$images"
  cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install $build"; exit 1; }
  bash "$prefix/share/QVNFrame/examples/make-images.sh" "$images" || { echo "FAIL: the installed make-images.sh"; exit 1; }
  echo "PASS: installed into $prefix, images in $images"
  exit 0
fi

kind=$1 readme=$2 prefix=$3 work=$4 toolchain=$5 run_host=$6 wine_run=$7
shift 7
checks=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do checks+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift

fail() { echo "FAIL: $*"; exit 1; }

# The README's section for host developers, and in it the lines of one kind.
section=$(awk '/^## Using QVNFrame.dll from a host/{on=1; next} on && /^## /{exit} on' "$readme")
[ -n "$section" ] || fail "README.md has no section \"Using QVNFrame.dll from a host\""
# readme_line <start>: the one command line of the section that begins with <start>.
readme_line() {
  local lines count
  lines=$(printf '%s\n' "$section" | sed 's/^[[:space:]]*//' | awk -v s="$1" 'index($0, s) == 1')
  count=$(printf '%s' "$lines" | grep -c .)
  [ "$count" = 1 ] || fail "README.md: expected one line beginning with \"$1\", found $count"
  printf '%s\n' "$lines" | sed "s|<dir>|$prefix|g; s|<x86 toolchain>|$toolchain|g"
}
# run_line <line>: echoes and runs one README line in the work dir.
run_line() {
  echo "\$ $1"
  (cd "$work" && bash -c "$1") || fail "the README line did not succeed: $1"
}
# run_readme <start>: runs the README line that begins with <start>.
run_readme() {
  local line
  line=$(readme_line "$1") || { echo "$line"; exit 1; }
  run_line "$line"
}

rm -rf "$work"
mkdir -p "$work"
cp "$here/kit_host.cpp" "$work/myhost.cpp"

case "$kind" in
  mingw)
    run_readme "i686-w64-mingw32-g++ "
    exe=$work/myhost.exe
    ;;
  msvc)
    # kernel32.lib as the Windows SDK has it, for the functions the host calls.
    printf 'LIBRARY KERNEL32.dll\nEXPORTS\n  ExitProcess@4\n  GetStdHandle@4\n  WriteFile@20\n  GetCommandLineW@0\n' \
      > "$work/kernel32.def"
    llvm-dlltool -k -m i386 -d "$work/kernel32.def" -l "$work/kernel32.lib" || fail "llvm-dlltool made no kernel32.lib"
    run_readme "clang++ --target=i686-pc-windows-msvc "
    link=$(readme_line "lld-link ") || { echo "$link"; exit 1; }
    # What the README says of MinGW's import library: lld-link refuses it without /safeseh:no.
    mingw_link=${link//QVNFrame.lib/libQVNFrame.dll.a}
    mingw_link=${mingw_link//myhost.exe/myhost_mingw_implib.exe}
    if (cd "$work" && bash -c "$mingw_link" >refused.txt 2>&1); then
      fail "lld-link took libQVNFrame.dll.a without /safeseh:no; the README says it needs it"
    fi
    grep -q "safeseh" "$work/refused.txt" || fail "lld-link refused libQVNFrame.dll.a for another reason: $(cat "$work/refused.txt")"
    run_line "$link"
    exe=$work/myhost.exe
    ;;
  cmake)
    printf '%s\n' "$section" | awk '/^```cmake/{on=1; next} on && /^```/{exit} on' > "$work/CMakeLists.txt"
    grep -q "find_package(QVNFrame" "$work/CMakeLists.txt" || fail "README.md has no cmake block with find_package(QVNFrame ...)"
    run_readme "cmake -S "
    run_readme "cmake --build "
    exe=$(find "$work/build" -name myhost.exe | head -n1)
    [ -n "$exe" ] || fail "the CMake build made no myhost.exe"
    [ -f "$(dirname "$exe")/QVNFrame.dll" ] || fail "the README's CMake lines put no QVNFrame.dll beside $exe"
    ;;
  *) fail "unknown kind of host: $kind" ;;
esac
[ -f "$exe" ] || fail "no program at $exe"

# The program needs no MinGW runtime DLL, and takes from QVNFrame.dll only its two exports.
sh "$here/../dll/check-pe-interface.sh" --objdump i686-w64-mingw32-objdump --program "$exe" \
  --peer QVNFrame.dll=CreateQVNFramework,CreateXmlConfigParse || fail "$exe imports what does not travel with it"

dir=$(dirname "$exe")
for dll in QVNFrame.dll QVPlatform.dll; do
  [ -f "$dir/$dll" ] || cp "$prefix/bin/$dll" "$dir/" || fail "no $dll in $prefix/bin"
done

args=()
for a in "$@"; do
  if [[ "$a" == /* ]]; then a="Z:${a//\//\\}"; fi
  args+=("$a")
done
exec bash "$run_host" "${checks[@]}" -- "$wine_run" "$exe" "${args[@]}"

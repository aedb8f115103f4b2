#!/bin/bash
# A host developer's road from the install tree alone, with the README's own lines.
#   kit-host.sh install <build dir> <prefix> <image dir>
#       cmake --install into a fresh prefix, and the example images written by the installed script.
#   kit-host.sh <mingw|msvc|cmake> <README.md> <prefix> <work dir> <toolchain file> <run-host.sh>
#               <wine-run.sh> [run-host.sh checks...] -- [host arguments...]
#       Builds kit_host.cpp (as myhost.cpp) in the work dir with exactly the README's lines for that
#       kind of host (<dir> standing for the prefix), checks that the program imports no MinGW runtime
#       DLL, puts the two DLLs beside it (the CMake lines must have put them there) and runs it under
#       Wine through run-host.sh with the checks given. Host arguments that are Linux paths are
#       passed as Wine's Z:\ paths.
#   kit-host.sh msvc-sample <README.md> <prefix> <work dir> <readme_sample_host.cpp>
#       Links the README's download sample with the README's lines for a host of Microsoft's ABI
#       without a C runtime, which supplies exactly the functions the README lists.
#   kit-host.sh native <README.md> <prefix> <work dir>
#       Configures the README's CMake project natively (64-bit, not Windows): it must stop with the
#       package's own reason.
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

kind=$1 readme=$2 prefix=$3 work=$4 toolchain=${5:-} run_host=${6:-} wine_run=${7:-}
wrapper=${5:-}  # msvc-sample: the program around the README's sample
shift $(($# < 7 ? $# : 7))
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

# kernel32.lib for a host of Microsoft's ABI, with the README's llvm-dlltool line, from a
# kernel32.def as the README describes it: the functions kit_host.cpp and the sample call.
make_kernel32() {
  printf 'LIBRARY KERNEL32.dll\nEXPORTS\n  ExitProcess@4\n  GetStdHandle@4\n  WriteFile@20\n  GetCommandLineW@0\n' \
    > "$work/kernel32.def"
  run_readme "llvm-dlltool "
  [ -f "$work/kernel32.lib" ] || fail "the README's llvm-dlltool line made no kernel32.lib"
}

rm -rf "$work"
mkdir -p "$work"
cp "$here/kit_host.cpp" "$work/myhost.cpp"

case "$kind" in
  msvc-sample)
    # The sample's statements become the body of a function; the classes it leaves to the reader
    # and the functions of the README's list come from the wrapper.
    printf '%s\n' "$section" | awk '/^```cpp/{on=1; next} on && /^```/{exit} on' |
      grep -v -e '^#include' -e '^class ' > "$work/sample_body.inc"
    grep -q "QVNF_StartOneWork" "$work/sample_body.inc" || fail "README.md has no cpp block with the download sample"
    list=$(printf '%s\n' "$section" | sed -n 's/.*what the compiler calls on its own: \(.*\)\.$/\1/p')
    [ -n "$list" ] || fail "README.md does not say what a host without a C runtime supplies"
    echo "The README's list: $list"
    : > "$work/supplied.h"
    for name in $(printf '%s\n' "$list" | sed 's/,/ /g; s/ and / /g'); do
      echo "#define QVN_SUPPLY_$name 1" >> "$work/supplied.h"
    done
    cp "$wrapper" "$work/myhost.cpp"
    make_kernel32
    run_readme "clang++ --target=i686-pc-windows-msvc "
    run_readme "lld-link "
    [ -f "$work/myhost.exe" ] || fail "the README's lines made no myhost.exe"
    sh "$here/../dll/check-pe-interface.sh" --objdump i686-w64-mingw32-objdump --program "$work/myhost.exe" \
      --peer QVNFrame.dll=CreateQVNFramework,CreateXmlConfigParse || fail "myhost.exe imports what does not travel with it"
    echo "PASS: the README's download sample links with what the README says such a host supplies"
    exit 0
    ;;
  native)
    printf '%s\n' "$section" | awk '/^```cmake/{on=1; next} on && /^```/{exit} on' > "$work/CMakeLists.txt"
    line=$(readme_line "cmake -S ") || { echo "$line"; exit 1; }
    line=$(printf '%s\n' "$line" | sed 's/ -DCMAKE_TOOLCHAIN_FILE=[^ ]*//')
    echo "\$ $line"
    (cd "$work" && CXX=clang++ bash -c "$line") > "$work/configure.txt" 2>&1 && fail "the native configure succeeded"
    cat "$work/configure.txt"
    grep -q "Reason given by package:" "$work/configure.txt" &&
      grep -q "QVNFrame is a 32-bit Windows DLL" "$work/configure.txt" ||
      fail "the native configure did not stop with the package's own reason"
    echo "PASS: a native configure stops with the package's reason"
    exit 0
    ;;
  mingw)
    run_readme "i686-w64-mingw32-g++ "
    exe=$work/myhost.exe
    ;;
  msvc)
    make_kernel32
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
    for dll in QVNFrame.dll QVPlatform.dll; do
      [ -f "$(dirname "$exe")/$dll" ] || fail "the README's CMake lines put no $dll beside $exe"
    done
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

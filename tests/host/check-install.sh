#!/bin/bash
# Installs the Windows build into a fresh directory and checks what a host developer gets:
#   check-install.sh <build dir> <install dir> <header>...
set -u
build=$1
prefix=$2
shift 2
rm -rf "$prefix"
if ! cmake --install "$build" --prefix "$prefix" >/dev/null; then
  echo "FAIL: cmake --install $build did not succeed"
  exit 1
fi

failed=0
fail() { echo "FAIL: $*"; failed=1; }

for f in bin/QVNFrame.dll bin/QVPlatform.dll bin/qvnhost.exe lib/libQVNFrame.dll.a lib/QVNFrame.lib \
         share/QVNFrame/examples/config/QVNConfig.xml share/QVNFrame/examples/make-images.sh; do
  [ -s "$prefix/$f" ] || fail "$f is missing from the install tree"
done
for h in "$@"; do
  cmp -s "$h" "$prefix/include/$(basename "$h")" || fail "include/$(basename "$h") is missing or differs from $h"
done

# The DLL carries a resource directory with a version resource.
objdump=i686-w64-mingw32-objdump
if ! "$objdump" -p "$prefix/bin/QVNFrame.dll" | grep -q "Resource Directory \[.rsrc\]"; then
  fail "QVNFrame.dll has no resource directory"
fi

# Both import libraries name exactly the two exports, as i386 hosts link them.
for lib in lib/libQVNFrame.dll.a lib/QVNFrame.lib; do
  syms=$(llvm-nm "$prefix/$lib" 2>/dev/null | awk '$2 == "I" && $3 ~ /^__imp__/ {print $3}' | sort | tr '\n' ' ')
  [ "$syms" = "__imp__CreateQVNFramework __imp__CreateXmlConfigParse " ] ||
    fail "$lib imports [$syms], expected [__imp__CreateQVNFramework __imp__CreateXmlConfigParse ]"
done

[ $failed -eq 0 ] && echo "PASS: install tree in $prefix"
exit $failed

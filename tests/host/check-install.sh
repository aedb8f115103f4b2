#!/bin/bash
# Installs the Windows build into a fresh directory and checks what a host developer gets:
#   check-install.sh <wine-run.sh> <build dir> <install dir> <header>...
set -u
wine_run=$1
build=$2
prefix=$3
shift 3
rm -rf "$prefix"
if ! cmake --install "$build" --prefix "$prefix" >/dev/null; then
  echo "FAIL: cmake --install $build did not succeed"
  exit 1
fi

failed=0
fail() { echo "FAIL: $*"; failed=1; }

for f in bin/QVNFrame.dll bin/QVPlatform.dll bin/qvnhost.exe lib/libQVNFrame.dll.a lib/QVNFrame.lib \
         lib/cmake/QVNFrame/QVNFrameConfig.cmake lib/cmake/QVNFrame/QVNFrameConfigVersion.cmake \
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

# Both import libraries name exactly the two exports, as i386 hosts link them (llvm-nm lists the
# members of GNU import libraries as "I", those of short-format ones from llvm-dlltool as "T").
for lib in lib/libQVNFrame.dll.a lib/QVNFrame.lib; do
  syms=$(llvm-nm "$prefix/$lib" 2>/dev/null | awk '($2 == "I" || $2 == "T") && $3 ~ /^__imp__/ {print $3}' | sort | tr '\n' ' ')
  [ "$syms" = "__imp__CreateQVNFramework __imp__CreateXmlConfigParse " ] ||
    fail "$lib imports [$syms], expected [__imp__CreateQVNFramework __imp__CreateXmlConfigParse ]"
done

# A host built against the install tree alone links and runs, for MinGW and for the Microsoft ABI.
src=$(dirname "$0")/link_host.cpp
mingw_lib=/usr/i686-w64-mingw32/lib
if i686-w64-mingw32-g++-posix -std=c++17 -static -I"$prefix/include" "$src" -L"$prefix/lib" -lQVNFrame \
     -o "$prefix/bin/link_host_mingw.exe"; then
  :
else
  fail "the MinGW host does not build against include/ and lib/libQVNFrame.dll.a"
fi
if clang++ --target=i686-pc-windows-msvc -std=c++17 -O2 -ffreestanding -nostdlibinc -fno-exceptions \
     -fno-rtti -fno-stack-protector -mno-stack-arg-probe -I"$prefix/include" -c "$src" \
     -o "$prefix/link_host_msvc.obj" &&
   lld-link /nologo /safeseh:no /nodefaultlib /subsystem:console /entry:link_host_entry \
     /out:"$prefix/bin/link_host_msvc.exe" "$prefix/link_host_msvc.obj" "$prefix/lib/QVNFrame.lib" \
     "$mingw_lib/libkernel32.a"; then
  :
else
  fail "the MSVC-ABI host does not build against include/ and lib/QVNFrame.lib"
fi
for exe in link_host_mingw.exe link_host_msvc.exe; do
  [ -f "$prefix/bin/$exe" ] || continue
  (cd "$prefix/bin" && "$wine_run" "./$exe")
  code=$?
  [ $code -eq 0 ] || fail "$exe ended with $code (10-11 parser, 20-23 framework, else not started)"
done

[ $failed -eq 0 ] && echo "PASS: install tree in $prefix"
exit $failed

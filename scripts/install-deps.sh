#!/bin/bash
# Installs what the build and the tests need, when it is missing (Debian; run as root or with sudo).
set -euo pipefail

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

need=()
have() { command -v "$1" >/dev/null 2>&1; }
# Both thread model flavours: the tests use the POSIX one, the two DLLs the win32 one.
{ have i686-w64-mingw32-g++-posix && have i686-w64-mingw32-g++-win32; } || need+=(g++-mingw-w64-i686)
have wine || need+=(wine)
dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine32:i386)
have cmake || need+=(cmake)
have ninja || need+=(ninja-build)
have clang++ || need+=(clang)
have lld-link || need+=(lld)
have llvm-dlltool || need+=(llvm)
have img2simg || need+=(android-sdk-libsparse-utils)
have python3 || need+=(python3)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
[ -f /usr/include/pugixml.hpp ] || need+=(libpugixml-dev)
[ -f /usr/include/tinyxml2.h ] || need+=(libtinyxml2-dev)
# libFuzzer and the sanitizer runtimes of the machine's clang (ThreadSanitizer's shared one among them).
clang_major=$(clang++ --version 2>/dev/null | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n1 || true)
if [ -n "${clang_major}" ]; then
  ls /usr/lib/llvm-"${clang_major}"/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a \
     /usr/lib/llvm-"${clang_major}"/lib/clang/*/lib/linux/libclang_rt.tsan-x86_64.so >/dev/null 2>&1 \
    || need+=("libclang-rt-${clang_major}-dev")
fi

if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"
  # clang may have been installed just now: its runtimes follow its version.
  clang_major=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n1)
  ls /usr/lib/llvm-"${clang_major}"/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a \
     /usr/lib/llvm-"${clang_major}"/lib/clang/*/lib/linux/libclang_rt.tsan-x86_64.so >/dev/null 2>&1 \
    || $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "libclang-rt-${clang_major}-dev"
fi

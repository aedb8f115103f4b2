#!/bin/bash
# Configures and builds both trees: build/win (the DLL and everything Windows, cross-compiled)
# and build/native (the portable subsystems under the sanitizers, fuzzers, benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw-i686.cmake" >/dev/null
cmake --build build/win -j"$jobs"

if [ "${QVN_SKIP_NATIVE:-0}" != 1 ]; then
  cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build/native -j"$jobs"
fi

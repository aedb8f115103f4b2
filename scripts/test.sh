#!/bin/bash
# The test command: installs what is missing, builds both trees and runs every test
# (the Windows build under Wine through CTest, the native build under the sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
jobs=$(nproc)
ctest --test-dir build/win --output-on-failure -j"$jobs" --timeout 600
if [ "${QVN_SKIP_NATIVE:-0}" != 1 ]; then
  ctest --test-dir build/native --output-on-failure -j"$jobs" --timeout 600
fi
echo "All tests passed."

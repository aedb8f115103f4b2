#!/bin/bash
# The test command: installs what is missing, builds both trees and runs every test
# (the Windows build under Wine through CTest, the native build under the sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
jobs=$(nproc)
# Both trees run even when the first fails, so one run reports every failure.
failed=()
ctest --test-dir build/win --output-on-failure -j"$jobs" --timeout 600 || failed+=(win)
if [ "${QVN_SKIP_NATIVE:-0}" != 1 ]; then
  ctest --test-dir build/native --output-on-failure -j"$jobs" --timeout 600 || failed+=(native)
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "Tests failed in: ${failed[*]}"
  exit 1
fi
echo "All tests passed."

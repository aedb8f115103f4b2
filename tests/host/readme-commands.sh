#!/bin/bash
# Runs the README's "host on its own" commands as they stand, from the repository's root, and
# checks that they do what the README says: each ends with exit code 0, and a download sends
# every image it names (the platform reports no image of size 0) and finishes its work.
#   readme-commands.sh <source root> <build directory>
# The README names the build directory build/win; another build directory takes its place.
set -u
root=$1
build=$2
cd "$root" || exit 1

# The indented block that follows the paragraph starting "The host on its own", one command per
# line once the lines ending with a backslash are joined.
mapfile -t commands < <(awk '
  /^The host on its own/ { seen = 1; next }
  seen && /^    / { line = line substr($0, 5); if (line ~ /\\$/) { sub(/\\$/, "", line); next } print line; line = ""; found = 1; next }
  seen && found && !/^    / && !/^$/ { exit }
' README.md)
if [ ${#commands[@]} -lt 2 ]; then
  echo "FAIL: no commands found after \"The host on its own\" in README.md"
  exit 1
fi

failed=0
for command in "${commands[@]}"; do
  [ "$build" -ef build/win ] || command=${command//build\/win/$build}
  echo "\$ $command"
  out=$(bash -c "$command" 2>&1)
  code=$?
  echo "$out"
  if [ $code -ne 0 ]; then
    echo "FAIL: exit code $code"
    failed=1
  fi
  if [[ "$out" == *"host: start-up for"* ]]; then
    if [[ "$out" != *"host: work finished: 0"* ]]; then
      echo "FAIL: the download does not finish its work"
      failed=1
    fi
    if ! grep -q "QVPlatform: image " <<< "$out"; then
      echo "FAIL: the platform reports no image"
      failed=1
    fi
    if grep -q "QVPlatform: image .*: size 0," <<< "$out"; then
      echo "FAIL: an image named on the command line reached the platform without data"
      failed=1
    fi
  fi
done
[ $failed -eq 0 ] && echo "PASS"
exit $failed

#!/bin/bash
# Every package scripts/install-deps.sh installs is named in the README's "Commands" section, in
# backquotes (clang's major version stands as <N>).
#   readme-dependencies.sh <source root>
set -u
root=$1
section=$(awk '/^## Commands/{on=1; next} on && /^## /{exit} on' "$root/README.md")
[ -n "$section" ] || { echo "FAIL: README.md has no section \"Commands\""; exit 1; }
mapfile -t packages < <(grep -o 'need+=([^)]*)' "$root/scripts/install-deps.sh" |
  sed 's/^need+=(//; s/)$//; s/"//g; s/\${clang_major}/<N>/g' | sort -u)
[ ${#packages[@]} -gt 5 ] || { echo "FAIL: found only ${#packages[@]} packages in install-deps.sh"; exit 1; }
failed=0
for package in "${packages[@]}"; do
  if [[ "$section" != *"\`$package\`"* ]]; then
    echo "FAIL: the README's Commands section does not name $package"
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "PASS: the README names all ${#packages[@]} packages: ${packages[*]}"
exit $failed

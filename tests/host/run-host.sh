#!/bin/bash
# Runs a command once (the sample host under Wine, or the main-job script) and checks what it did:
#   run-host.sh [checks...] -- <command> <arguments...>
# Checks:
#   --cwd <dir>            run the host in this directory
#   --env NAME=VALUE       set a variable for the run
#   --exit <n>             the exit code expected (default 0)
#   --expect <text>        a line holding this text must follow the line matched by the previous
#                          --expect (or --image): the checks give the order of the road
#   --image <id> <file>    the platform's report of image <id>: the size and CRC-32 of <file>
#   --empty-image <id>     the platform's report of a record without data (size 0)
#   --reject <text>        no line may hold this text
#   --ctrl-c-on <text>     run the command on a terminal and type Ctrl+C there once a line holds
#                          this text
set -u

cwd=.
want_exit=0
expects=()
rejects=()
envs=()
ctrl_c_on=
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    --cwd) cwd=$2; shift 2 ;;
    --env) envs+=("$2"); shift 2 ;;
    --exit) want_exit=$2; shift 2 ;;
    --expect) expects+=("$2"); shift 2 ;;
    --image) expects+=("@image $2 $3"); shift 3 ;;
    --empty-image) expects+=("QVPlatform: image $2: size 0, crc32 0x00000000"); shift 2 ;;
    --reject) rejects+=("$2"); shift 2 ;;
    --ctrl-c-on) ctrl_c_on=$2; shift 2 ;;
    *) echo "check setup: unknown check $1"; exit 1 ;;
  esac
done
[ "${1:-}" = "--" ] && shift

# An image check becomes the platform's report line, with the size and CRC-32 of the file.
for i in ${!expects[@]}; do
  [[ "${expects[i]}" == "@image "* ]] || continue
  read -r _ id file <<< "${expects[i]}"
  [[ "$file" == /* ]] || file="$cwd/$file"
  [ -f "$file" ] || { echo "check setup: no image file $file"; exit 1; }
  size=$(stat -c %s "$file")
  # gzip's trailer holds the CRC-32 of its input, least significant byte first.
  crc=$(gzip -c "$file" | tail -c 8 | od -An -tx4 -N4 | tr -d ' \n' | tr a-f A-F)
  expects[i]="QVPlatform: image $id: size $size, crc32 0x$crc"
done

out=$(mktemp)
trap 'rm -f "$out"' EXIT
if [ -z "$ctrl_c_on" ]; then
  (cd "$cwd" && exec env ${envs[@]+"${envs[@]}"} "$@") >"$out" 2>&1
  got_exit=$?
else
  # script(1) gives the command a terminal; Ctrl+C typed there reaches it as on a console. The
  # typist keeps the terminal open until the command has ended. script(1) starts the command
  # through $SHELL; the shell must not stay between the terminal and the command, or a Ctrl+C
  # ends the shell (dash, for one, dies of it) and its exit code replaces the command's. So the
  # shell is bash, whose quoting printf %q writes, and it execs the command.
  command_line="exec $(printf '%q ' "$@")"
  {
    for ((i = 0; i < 1200; i++)); do grep -qF -- "$ctrl_c_on" "$out" && break; sleep 0.1; done
    printf '\003'
    for ((i = 0; i < 1200; i++)); do grep -qF -- "host: exit code" "$out" && break; sleep 0.1; done
    sleep 1
  } | (cd "$cwd" && exec env ${envs[@]+"${envs[@]}"} SHELL=/bin/bash script -qfec "$command_line" /dev/null) >"$out" 2>&1
  got_exit=${PIPESTATUS[1]}
fi
# Terminal output carries carriage returns and escape sequences.
log=$(tr -d '\r' < "$out" | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g')
echo "$log"
echo "----"

failed=0
if [ "$got_exit" != "$want_exit" ]; then
  echo "FAIL: exit code $got_exit, expected $want_exit"
  failed=1
fi

mapfile -t lines <<< "$log"
at=0
for want in ${expects[@]+"${expects[@]}"}; do
  found=-1
  for ((i = at; i < ${#lines[@]}; i++)); do
    if [[ "${lines[i]}" == *"$want"* ]]; then found=$i; break; fi
  done
  if [ $found -lt 0 ]; then
    if printf '%s\n' "${lines[@]}" | grep -qF -- "$want"; then
      echo "FAIL: \"$want\" appears, but not after line $at (\"${lines[at-1]:-}\")"
    else
      echo "FAIL: no line holds \"$want\""
    fi
    failed=1
  else
    at=$((found + 1))
  fi
done
for bad in ${rejects[@]+"${rejects[@]}"}; do
  if printf '%s\n' "${lines[@]}" | grep -qF -- "$bad"; then
    echo "FAIL: a line holds \"$bad\", which must not appear:"
    printf '%s\n' "${lines[@]}" | grep -F -- "$bad"
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "PASS"
exit $failed

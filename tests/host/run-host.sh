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
#                          this text; the wait fails at once when the command ends first or a
#                          line shows a failure (a --reject text or "host: error:")
set -u

# The longest wait for a line, and for the command to end after the Ctrl+C, in tenths of seconds.
wait_tenths=1200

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
wait_failure=
if [ -z "$ctrl_c_on" ]; then
  (cd "$cwd" && exec env ${envs[@]+"${envs[@]}"} "$@") >"$out" 2>&1
  got_exit=$?
else
  # Lines that end the wait for the Ctrl+C line at once: a failure the checks would report anyway.
  failure_lines=("host: error:" ${rejects[@]+"${rejects[@]}"})
  # script(1) gives the command a terminal; Ctrl+C typed there reaches it as on a console. Its
  # input is a pipe that stays open until the command has ended. script(1) starts the command
  # through $SHELL; the shell must not stay between the terminal and the command, or a Ctrl+C
  # ends the shell (dash, for one, dies of it) and its exit code replaces the command's. So the
  # shell is bash, whose quoting printf %q writes, and it execs the command.
  command_line="exec $(printf '%q ' "$@")"
  typist=$(mktemp -u)
  mkfifo "$typist"
  trap 'rm -f "$out" "$typist"' EXIT
  exec 3<>"$typist"
  (cd "$cwd" && exec env ${envs[@]+"${envs[@]}"} SHELL=/bin/bash script -qfec "$command_line" /dev/null) \
    <"$typist" >"$out" 2>&1 &
  command_pid=$!
  # Waits until a line holds the text; stops at once, with wait_failure set, when the command
  # has ended or a failure line appears, and after wait_tenths.
  wait_for_line() {
    local i bad
    for ((i = 0; i < wait_tenths; i++)); do
      grep -qF -- "$1" "$out" && return 0
      for bad in "${failure_lines[@]}"; do
        grep -qF -- "$bad" "$out" || continue
        wait_failure="stopped waiting for \"$1\": a line holds \"$bad\""
        return 1
      done
      if ! kill -0 "$command_pid" 2>/dev/null; then
        grep -qF -- "$1" "$out" && return 0
        wait_failure="stopped waiting for \"$1\": the command ended without it"
        return 1
      fi
      sleep 0.1
    done
    wait_failure="no line held \"$1\" within $((wait_tenths / 10)) s"
    return 1
  }
  # Waits at most $1 tenths of a second for the command to end.
  wait_for_end() {
    local i
    for ((i = 0; i < $1; i++)); do
      kill -0 "$command_pid" 2>/dev/null || return 0
      sleep 0.1
    done
    return 1
  }
  if wait_for_line "$ctrl_c_on"; then
    printf '\003' >&3
    wait_for_end $wait_tenths ||
      wait_failure="the command did not end within $((wait_tenths / 10)) s of the Ctrl+C"
  else
    # After a failure line the command usually ends by itself, with its last lines and exit
    # code; one that does not within seconds is ended, so the check reports now.
    wait_for_end 50
  fi
  if kill -0 "$command_pid" 2>/dev/null; then
    kill "$command_pid"
    wait "$command_pid"
    got_exit="none (ended by this check)"
  else
    wait "$command_pid"
    got_exit=$?
  fi
  exec 3>&-
fi
# Terminal output carries carriage returns and escape sequences.
log=$(tr -d '\r' < "$out" | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g')
echo "$log"
echo "----"

failed=0
if [ -n "$wait_failure" ]; then
  echo "FAIL: $wait_failure"
  failed=1
fi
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

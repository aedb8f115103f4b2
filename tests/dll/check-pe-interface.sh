#!/bin/sh
# Checks the binary interface of a built DLL from its PE headers (objdump -p):
#  - it is a 32-bit (i386, PE32) DLL whose export directory carries its own file name;
#  - it exports by name exactly the names of its .def file, undecorated, and nothing else
#    (no ordinal-only entry, no name that a dllexport attribute added behind the .def's back);
#  - the .def holds every --require name and only --allow names (a lone --allow '*' allows any);
#  - it imports only Windows system DLLs and the --peer DLLs, from a peer only the names listed;
#    no MinGW runtime DLL.
#
# usage: check-pe-interface.sh --objdump TOOL --dll FILE --def FILE
#          [--require NAME]... [--allow NAME]... [--peer DLL=NAME,NAME...]...
#        check-pe-interface.sh --objdump TOOL --program FILE [--peer ...]...
#          (a program: machine and imports only)
# Prints every fault with what it found and what it expected; exit status 1 on any fault.
set -uf

objdump= dll= def= require= allow= peers= program= exported=
while [ $# -gt 0 ]; do
  case "$1" in
    --objdump) objdump=$2 ;;
    --dll) dll=$2 ;;
    --program) dll=$2; program=1 ;;
    --def) def=$2 ;;
    --require) require="$require $2" ;;
    --allow) allow="$allow $2" ;;
    --peer) peers="$peers $2" ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift 2
done
[ -n "$objdump" ] && [ -n "$dll" ] && { [ -n "$def" ] || [ -n "$program" ]; } ||
  { echo "missing --objdump, --dll or --def" >&2; exit 2; }

faults=0
fault() { echo "FAULT: $*"; faults=$((faults + 1)); }

[ -f "$dll" ] || { echo "FAULT: no file at $dll"; exit 1; }
[ -n "$program" ] || [ -f "$def" ] || { echo "FAULT: no .def file at $def"; exit 1; }
headers=$("$objdump" -p "$dll") || { echo "FAULT: $objdump -p $dll failed"; exit 1; }
name=$(basename "$dll")

# Machine and kind.
format=$(printf '%s\n' "$headers" | sed -n 's/.*file format \(.*\)$/\1/p' | head -n1)
[ "$format" = "pei-i386" ] || fault "file format: got '$format', expected 'pei-i386'"
printf '%s\n' "$headers" | grep -q '^Magic[[:space:]]*010b' || fault "optional header: expected PE32 (magic 010b)"
# The DLL flag and the exports, against the .def file.
check_exports() {
  # The characteristics block lists its flags one per line until the next blank line.
  printf '%s\n' "$headers" | awk '/^Characteristics /{c=1; next} c && /^$/{exit} c' | grep -qx '[[:space:]]*DLL' \
    || fault "characteristics: the DLL flag is not set"

  # Names the .def exports: the first word of each line after EXPORTS; "a=b" exports a;
  # comments start with ';'.
  def_names=$(sed -e 's/;.*//' -e 's/\r$//' "$def" | awk '
    toupper($1) == "EXPORTS" { on = 1; $1 = ""; if (NF == 0) next }
    on && NF { split($1, p, "="); print p[1] }')
  for n in $require; do
    printf '%s\n' "$def_names" | grep -qx "$n" || fault "$def: required export '$n' is missing"
  done
  if [ "$allow" != " *" ]; then
    for n in $def_names; do
      case " $allow $require " in *" $n "*) ;; *) fault "$def: '$n' is not an allowed export (allowed:$allow$require)" ;; esac
    done
  fi

  # Exported names as the loader sees them.
  dir_name=$(printf '%s\n' "$headers" | sed -n 's/^Name[[:space:]]*[0-9a-fA-F]* \(.*\)$/\1/p' | head -n1)
  [ "$(printf '%s' "$dir_name" | tr 'A-Z' 'a-z')" = "$(printf '%s' "$name" | tr 'A-Z' 'a-z')" ] \
    || fault "export directory name: got '$dir_name', expected '$name'"
  exported=$(printf '%s\n' "$headers" | awk '/^\[Ordinal\/Name Pointer\] Table/{t=1; next} t && /^$/{exit} t {print $NF}')
  addresses=$(printf '%s\n' "$headers" | awk '/^Export Address Table --/{t=1; next} t && /^$/{exit} t && /\+base\[/' | wc -l)
  names=$(printf '%s\n' "$exported" | grep -c .)
  [ "$addresses" -eq "$names" ] || fault "export address table has $addresses entries but $names names: an export without a name"
  for n in $exported; do
    case "$n" in
      *@*|_*|\?*) fault "decorated export '$n'" ;;
    esac
    printf '%s\n' "$def_names" | grep -qx "$n" || fault "unexpected export '$n' (expected exactly: $(echo $def_names))"
  done
  for n in $def_names; do
    printf '%s\n' "$exported" | grep -qx "$n" || fault "export '$n' of $def is missing from the DLL (got: $(echo $exported))"
  done
}
[ -n "$program" ] || check_exports

# Imports, as "dll<TAB>member" lines.
imports=$(printf '%s\n' "$headers" | awk '
  /^[[:space:]]*DLL Name: / { d = $3; print d "\t"; next }
  d != "" && /^[[:space:]]*vma:/ { next }
  d != "" && /^[[:space:]]*$/ { d = ""; next }
  d != "" { print d "\t" $NF }')
for d in $(printf '%s\n' "$imports" | cut -f1 | sort -u); do
  lower=$(printf '%s' "$d" | tr 'A-Z' 'a-z')
  case "$lower" in
    libgcc*|libstdc++*|libwinpthread*|libssp*|libgomp*|libatomic*|libquadmath*|libmingw*|mingwm10.dll)
      fault "imports the MinGW runtime DLL '$d'"; continue ;;
    kernel32.dll|kernelbase.dll|ntdll.dll|msvcrt.dll|user32.dll|advapi32.dll|shlwapi.dll|shell32.dll|ole32.dll|\
    oleaut32.dll|gdi32.dll|version.dll|ws2_32.dll|api-ms-win-*.dll)
      continue ;;
  esac
  listed=
  for p in $peers; do
    pdll=${p%%=*}
    [ "$(printf '%s' "$pdll" | tr 'A-Z' 'a-z')" = "$lower" ] || continue
    listed=1
    for m in $(printf '%s\n' "$imports" | awk -F'\t' -v d="$d" '$1 == d && $2 != "" {print $2}'); do
      case ",${p#*=}," in *",$m,"*) ;; *) fault "imports '$m' from $d (expected only: ${p#*=})" ;; esac
    done
  done
  [ -n "$listed" ] || fault "imports '$d', which is neither a Windows system DLL nor an allowed peer"
done

if [ "$faults" -ne 0 ]; then
  echo "$name: $faults fault(s)"
  exit 1
fi
kind="DLL; exports: $(echo $exported)"
[ -z "$program" ] || kind=program
echo "$name: i386 PE $kind; imports: $(printf '%s\n' "$imports" | cut -f1 | sort -u | tr '\n' ' ')"

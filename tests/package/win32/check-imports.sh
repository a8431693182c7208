#!/usr/bin/env bash
# The programs must run from their zip alone: every DLL it imports is one that
# Windows itself has, none of MinGW's runtime. Arguments: objdump, the program.
set -euo pipefail
objdump=$1 program=$2
imports=$("$objdump" -p "$program" | sed -n 's/^\tDLL Name: //p')
[ -n "$imports" ] || { echo "no imports read from $program"; exit 1; }
failed=0
for dll in $imports; do
  case ${dll,,} in
    kernel32.dll | user32.dll | gdi32.dll | shell32.dll | advapi32.dll | msvcrt.dll | ole32.dll | comctl32.dll | comdlg32.dll) ;;
    *) echo "not a system DLL: $dll"; failed=1 ;;
  esac
done
echo "imports: $(echo $imports)"
exit "$failed"

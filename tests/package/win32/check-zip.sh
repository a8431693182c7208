#!/usr/bin/env bash
# The portable zip: one folder, pairvane-VERSION, holding the programs as
# built, the Windows README and the licence with Windows' line ends; and the
# programs' version resource, naming the one publisher and the copyright.
# Arguments: the zip, the version, and the files it should hold.
set -uo pipefail
zip=$1 version=$2
shift 2
shipped=("$@")
source "$(dirname "${BASH_SOURCE[0]}")/../../core/win32/checks.sh"

unzip -q "$zip" -d unpacked
check "one top folder" "pairvane-$version" "$(ls -A unpacked)"
folder=unpacked/pairvane-$version
check "the folder's files" "$(printf '%s\n' "${shipped[@]##*/}" | sort)" "$(ls -A "$folder" | sort)"
for file in "${shipped[@]}"; do
  cmp -s "$file" "$folder/${file##*/}"
  check "as built: ${file##*/}" 0 $?
done
for text in README.txt LICENSE.txt; do
  check "$text: every line ends in CR LF" "$(wc -l <"$folder/$text")" "$(grep -c $'\r$' "$folder/$text")"
done
grep -q "^Pairvane $version for Windows" "$folder/README.txt"
check "README.txt: of this version" 0 $?
for program in pairvane.exe pairvane.com; do
  resource=$(strings -a -e l "$folder/$program")
  grep -qx 'Copyright (C) 2026 The Pairvane team' <<<"$resource"
  check "$program: LegalCopyright" 0 $?
  grep -qx 'The Pairvane team' <<<"$resource"
  check "$program: CompanyName" 0 $?
done
tally

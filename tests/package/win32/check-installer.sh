#!/usr/bin/env bash
# The installer under Wine, for the current user, for all users and into a
# folder of the user's: installed silently, what it puts in place checked and
# the installed programs run, then uninstalled silently, leaving nothing of
# its own and the Wine prefix as it was; installed again over a copy in a
# folder of the user's; and in one mode while a copy is installed in the
# other. Arguments: wine, the installer, the version, and the files it should
# install.
set -uo pipefail
wine=$1 installer=$2 version=$3
shift 3
shipped=("$@")
# Never the user's own Wine.
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set"; exit 1; }
# The shortcut and the file types would otherwise become this Linux's menu
# entries and MIME types.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
source "$(dirname "${BASH_SOURCE[0]}")/../../core/win32/checks.sh"

expand() { "$wine" cmd /c echo "$1" | tr -d '\r"'; } # Windows' %VARIABLES% in a text
unix() { winepath -u "$1" 2>/dev/null; }
key_exists() { "$wine" reg query "$1" >/dev/null 2>&1; }
value_exists() { "$wine" reg query "$1" /v "$2" >/dev/null 2>&1; }
value() { # key, name; the data
  "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v name="$2" '
    { line = $0; sub(/^ +/, "", line) }
    index(line, name " ") == 1 { sub(/^[^ ]+ +REG_[A-Z_]+ */, "", line); print line }'
}
default_value() {
  "$wine" reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_[A-Z_]* *//p' | grep -vx '(value not set)'
}
value_names() { "$wine" reg query "$1" 2>/dev/null | tr -d '\r' | sed -n 's/^    \([^ ]*\) .*/\1/p' | sort; }
listing() { ls -A "$1" 2>&1; }

# Windows' own keys, where the installer writes and nothing else should change.
areas=('Software\Classes' 'Software\Microsoft\Windows\CurrentVersion\Uninstall')
snapshot() { # root, name
  local i
  for i in "${!areas[@]}"; do
    "$wine" reg export "$1\\${areas[i]}" "$(winepath -w "$work/$2-$i.reg" 2>/dev/null)" /y >/dev/null 2>&1 ||
      rm -f "$work/$2-$i.reg"
  done
}

# Rewritten at reboot on Windows; the uninstaller's copy of itself is deleted then.
session='HKLM\System\CurrentControlSet\Control\Session Manager'
pending=PendingFileRenameOperations

# The uninstaller runs a copy of itself from the temporary folder, so that it
# can remove itself, and is not waited for; its entry goes last. Arguments:
# the installed folder and its entry's key; sets status, renames (what it
# left for a reboot that is not a deletion) and copies (its copies, to be
# deleted then), against pending_before, the list before the installation.
uninstall() {
  local pending_after source destination copy
  "$wine" "$1\\uninstall.exe" /S
  status=$?
  for _ in $(seq 300); do
    key_exists "$2" || break
    sleep 0.1
  done
  pending_after=$(value "$session" $pending)
  # Pairs of names, a deletion where the second is empty.
  renames=0 copies=()
  while IFS= read -r source && IFS= read -r destination; do
    [ -n "$destination" ] && renames=$((renames + 1))
    copies+=("${source#\\??\\}")
  done < <(sed 's/\\0/\n/g' <<<"${pending_after#"$pending_before"}")
  for copy in "${copies[@]}"; do
    [[ "$copy" == *.exe ]] || continue
    for _ in $(seq 100); do
      grep -qiF "$copy" <<<"$(ps -eo args)" || break
      sleep 0.1
    done
  done
}

# What a reboot would do: the uninstaller's copies deleted, the list as it was.
reboot() {
  local copy
  for copy in "${copies[@]}"; do
    rm -rf "$(unix "$copy")"
  done
  if [ -z "$pending_before" ]; then
    "$wine" reg delete "$session" /v $pending /f >/dev/null 2>&1
  else
    "$wine" reg add "$session" /v $pending /t REG_MULTI_SZ /d "$pending_before" /f >/dev/null 2>&1
  fi
}

rom_extensions='.32x .bin .gen .iso .md .mdx .n64 .sgd .smd .v64 .z64'
progid=Pairvane.RomImage

seq 1 5000 >rom.v64
printf 'x' >>rom.v64
dd if=rom.v64 of=expected.bin conv=swab status=none

modes=(
  # switches | install folder | registry root | Start menu folder
  "/CurrentUser|$(expand '%LOCALAPPDATA%\Programs\Pairvane')|HKCU|$(expand '%APPDATA%\Microsoft\Windows\Start Menu\Programs')"
  "/AllUsers|$(expand '%ProgramFiles%\Pairvane')|HKLM|$(expand '%ProgramData%\Microsoft\Windows\Start Menu\Programs')"
  "/CurrentUser /D=C:\\Pairvane test\\ROM tools|C:\\Pairvane test\\ROM tools|HKCU|$(expand '%APPDATA%\Microsoft\Windows\Start Menu\Programs')"
)
for mode in "${modes[@]}"; do
  IFS='|' read -r switches folder root start_menu <<<"$mode"
  name="$switches:"
  dir=$(unix "$folder")
  parent=$(dirname "$dir")
  uninstall_key="$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pairvane"
  classes="$root\\Software\\Classes"
  lnk="$(unix "$start_menu")/Pairvane.lnk"

  snapshot "$root" before
  parent_before=$(listing "$parent")
  start_menu_before=$(listing "$(unix "$start_menu")")
  pending_before=$(value "$session" $pending)

  # Split as a command line is; /D takes the rest of it, spaces and all.
  # shellcheck disable=SC2086
  "$wine" "$installer" /S $switches
  check "$name install: status" 0 $?

  for file in "${shipped[@]}"; do
    cmp -s "$file" "$dir/$(basename "$file")"
    check "$name installed as built: $(basename "$file")" 0 $?
  done
  check "$name nothing else installed" \
    "$(printf '%s\n' "${shipped[@]##*/}" uninstall.exe | sort)" "$(ls -A "$dir" | sort)"
  [ -f "$lnk" ]
  check "$name Start menu shortcut" 0 $?
  grep -qiF "$folder\\pairvane.exe" <<<"$(strings -a "$lnk"; strings -a -e l "$lnk")"
  check "$name the shortcut starts the installed program" 0 $?

  check "$name entry: name" Pairvane "$(value "$uninstall_key" DisplayName)"
  check "$name entry: version" "$version" "$(value "$uninstall_key" DisplayVersion)"
  check "$name entry: publisher" "The Pairvane team" "$(value "$uninstall_key" Publisher)"
  check "$name entry: icon" "$folder\\pairvane.exe,0" "$(value "$uninstall_key" DisplayIcon)"
  check "$name entry: location" "$folder" "$(value "$uninstall_key" InstallLocation)"
  check "$name entry: uninstall" "\"$folder\\uninstall.exe\"" "$(value "$uninstall_key" UninstallString)"
  check "$name entry: quiet uninstall" "\"$folder\\uninstall.exe\" /S" "$(value "$uninstall_key" QuietUninstallString)"
  check "$name entry: neither modify nor repair" "0x1 0x1" \
    "$(value "$uninstall_key" NoModify) $(value "$uninstall_key" NoRepair)"
  # Kibibytes, as Apps & Features takes them.
  check "$name entry: size" "$(( $(cat "$dir"/* | wc -c) / 1024 ))" "$(( $(value "$uninstall_key" EstimatedSize) ))"

  command="\"$folder\\pairvane.exe\" \"%1\""
  check "$name open with: the program's types" "$(tr ' ' '\n' <<<"$rom_extensions")" \
    "$(value_names "$classes\\Applications\\pairvane.exe\\SupportedTypes")"
  check "$name open with: the program's command" "$command" \
    "$(default_value "$classes\\Applications\\pairvane.exe\\shell\\open\\command")"
  check "$name open with: the type's command" "$command" "$(default_value "$classes\\$progid\\shell\\open\\command")"
  offered=0 claimed=0
  for extension in $rom_extensions; do
    value_exists "$classes\\$extension\\OpenWithProgids" $progid && offered=$((offered + 1))
    [ -n "$(default_value "$classes\\$extension")" ] && claimed=$((claimed + 1))
  done
  check "$name open with: offered for each type, the default program for none" "$(wc -w <<<"$rom_extensions") 0" "$offered $claimed"

  # The console program and the window program alike, the window program's
  # words to a redirection.
  for program in pairvane.com pairvane.exe; do
    "$wine" "$folder\\$program" --version >out 2>err
    check "$name installed $program: version" "0 pairvane $version" "$? $(tr -d '\r' <out | head -n 1)$(cat err)"
    rm -f swapped.bin
    "$wine" "$folder\\$program" --convert -o swapped.bin rom.v64 >out 2>&1
    check "$name installed $program: converts" "0 " "$? $(cat out)"
    cmp -s expected.bin swapped.bin
    check "$name installed $program: as dd conv=swab" 0 $?
  done

  uninstall "$folder" "$uninstall_key"
  check "$name uninstall: status" 0 "$status"

  [ -e "$dir" ]
  check "$name uninstalled: the folder" 1 $?
  [ -e "$lnk" ]
  check "$name uninstalled: the shortcut" 1 $?
  key_exists "$uninstall_key"
  check "$name uninstalled: the entry" 1 $?
  check "$name uninstalled: nothing under Classes names the program" "" \
    "$("$wine" reg query "$classes" /s 2>/dev/null | grep -i pairvane)"

  # The Software\Classes and Uninstall keys are there on Windows before any
  # program, but a new Wine prefix makes some at first use; they stay, empty,
  # and are removed here. The folders the installer made are gone with it.
  check "$name uninstalled: the folder's parent as it was" "$parent_before" "$(listing "$parent")"
  check "$name uninstalled: the Start menu as it was" "$start_menu_before" "$(listing "$(unix "$start_menu")")"
  for i in "${!areas[@]}"; do
    key="$root\\${areas[i]}"
    if [ -f "before-$i.reg" ]; then
      "$wine" reg export "$key" "$(winepath -w "$work/after-$i.reg" 2>/dev/null)" /y >/dev/null 2>&1
      cmp -s "before-$i.reg" "after-$i.reg"
      check "$name uninstalled: $key as it was" 0 $?
    else
      check "$name uninstalled: $key, new, holds no value" "" \
        "$("$wine" reg query "$key" /s 2>/dev/null | tr -d '\r' | grep -v -e '^HKEY_' -e '^$')"
      "$wine" reg delete "$key" /f >/dev/null 2>&1
    fi
  done

  check "$name uninstalled: only deletions left for the reboot" 0 "$renames"
  reboot
done

# Installed again after an installation into a folder of the user's choice: the
# copy there is updated, the one entry kept; another folder is refused; and
# uninstalling removes the folders the installer made, and only those.
folder='C:\Pairvane tools\Pv' other='C:\Pairvane elsewhere'
dir=$(unix "$folder")
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pairvane'
default=$(unix "$(expand '%LOCALAPPDATA%\Programs\Pairvane')")
pending_before=$(value "$session" $pending)
# /D takes the rest of the command line as it is, unquoted.
# shellcheck disable=SC2086
"$wine" "$installer" /S /D=$folder
check "update: first install" 0 $?
# What the next one should replace.
printf 'old' >"$dir/$(basename "${shipped[0]}")"
"$wine" "$installer" /S
check "update: second install" 0 $?
cmp -s "${shipped[0]}" "$dir/$(basename "${shipped[0]}")"
check "update: the copy in the user's folder updated" 0 $?
[ -e "$default" ]
check "update: nothing in the default folder" 1 $?
check "update: the one entry names the user's folder" "$folder \"$folder\\uninstall.exe\"" \
  "$(value "$uninstall_key" InstallLocation) $(value "$uninstall_key" UninstallString)"
# shellcheck disable=SC2086
"$wine" "$installer" /S /D=$other
check "update: another folder refused" 2 $?
[ -e "$(unix "$other")" ]
check "update: nothing in the other folder" 1 $?
check "update: the entry as it was" "$folder" "$(value "$uninstall_key" InstallLocation)"
uninstall "$folder" "$uninstall_key"
check "update: uninstall" 0 "$status"
[ -e "$(dirname "$dir")" ]
check "update: uninstalled, with the folders the installer made" 1 $?
reboot

# One copy at a time across the modes: installed in one, a silent
# installation in the other is refused with status 3 and leaves that copy as
# it was; run again with no mode, the installer updates the copy there is.
user_folder=$(expand '%LOCALAPPDATA%\Programs\Pairvane') all_folder=$(expand '%ProgramFiles%\Pairvane')
uninstall_keys=(HKCU'\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pairvane'
                HKLM'\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pairvane')
for order in "/CurrentUser|$user_folder|0|/AllUsers|$all_folder|1" "/AllUsers|$all_folder|1|/CurrentUser|$user_folder|0"; do
  IFS='|' read -r first first_folder first_key second second_folder second_key <<<"$order"
  name="one copy, $first then $second:"
  pending_before=$(value "$session" $pending)
  "$wine" "$installer" /S "$first"
  check "$name first install" 0 $?
  printf 'old' >"$(unix "$first_folder")/pairvane.com"
  "$wine" "$installer" /S "$second"
  check "$name second install refused" 3 $?
  [ -e "$(unix "$second_folder")" ]
  check "$name nothing in the second mode's folder" 1 $?
  key_exists "${uninstall_keys[second_key]}"
  check "$name no second entry" 1 $?
  check "$name the first copy as it was" old "$(cat "$(unix "$first_folder")/pairvane.com")"
  "$wine" "$installer" /S
  check "$name run again without a mode" 0 $?
  cmp -s "${shipped[1]}" "$(unix "$first_folder")/pairvane.com"
  check "$name the first copy updated" 0 $?
  key_exists "${uninstall_keys[second_key]}"
  check "$name still no second entry" 1 $?
  uninstall "$first_folder" "${uninstall_keys[first_key]}"
  check "$name uninstall" 0 "$status"
  reboot
done

# A folder the user had, with a file of theirs in it, in a folder of theirs.
folder='C:\Pairvane mine\Roms'
dir=$(unix "$folder")
mkdir -p "$dir"
printf 'mine' >"$dir/notes.txt"
pending_before=$(value "$session" $pending)
# shellcheck disable=SC2086
"$wine" "$installer" /S /D=$folder
check "user's folder: install" 0 $?
uninstall "$folder" "$uninstall_key"
check "user's folder: uninstalled, the user's file kept" "0 notes.txt" "$status $(ls -A "$dir")"
reboot
rm -rf "$(dirname "$dir")"

tally

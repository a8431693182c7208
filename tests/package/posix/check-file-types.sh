#!/usr/bin/env bash
# What a desktop makes of files once the build is installed: the types the
# shared MIME database and the installed definition give them, and whether
# Pairvane is offered for them or made their default.
set -uo pipefail
build=$1
# A folder of the test's own, removed at the end: the install root and the files.
source "$(dirname "${BASH_SOURCE[0]}")/../../core/win32/checks.sh"
root=$work

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
share=$root/usr/share
# What the package's triggers do on installation.
update-mime-database "$share/mime"
update-desktop-database "$share/applications"
# The installed files before the system's own, none of the user's.
export XDG_DATA_HOME=$root/home XDG_CONFIG_HOME=$root/config
export XDG_DATA_DIRS="$share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
# An entry whose program is not on the PATH is left out.
export PATH=$root/usr/bin:$PATH
work=$root/files
mkdir "$work"

image() { # name, the header's system name at byte 256
  { head -c 256 /dev/zero; printf '%-16s(C)SEGA 1994.JAN' "$2"; head -c 1024 /dev/zero; } >"$work/$1"
}
image genesis.md 'SEGA MEGA DRIVE'
image genesis-ssf.md 'SEGA SSF'
image genesis.smd 'SEGA GENESIS'
image genesis-everdrive.smd 'SEGA EVERDRIVE'
image genesis.bin 'SEGA MEGA DRIVE'
image genesis-32x.bin 'SEGA 32X'
printf '# Notes\n\nA Markdown file long enough to reach byte 256. %0300d\n' 0 >"$work/notes.md"
printf 'SEGA at the very start is no header.\n%0400d\n' 0 >"$work/sega.md"
printf '\x37\x80\x40\x12%01020d' 0 >"$work/game.n64"
head -c 2048 /dev/urandom >"$work/unknown.dat"

type_of() { gio info -a standard::content-type "$work/$1" | sed -n 's/^ *standard::content-type: //p'; }
for case in genesis.md:application/x-genesis-rom genesis-ssf.md:application/x-genesis-rom \
            genesis.smd:application/x-genesis-rom genesis-everdrive.smd:application/x-genesis-rom \
            genesis.bin:application/x-genesis-rom genesis-32x.bin:application/x-genesis-32x-rom \
            notes.md:text/markdown sega.md:text/markdown game.n64:application/x-n64-rom \
            unknown.dat:application/octet-stream; do
  check "type of ${case%%:*}" "${case#*:}" "$(type_of "${case%%:*}")"
done

# gio's "Registered applications" lists those for the type and its parents.
offered() { gio mime "$1" 2>/dev/null | sed -n '/^Registered applications:/,/^Recommended/p' | grep -c org.pairvane.Pairvane.desktop; }
default_of() { gio mime "$1" 2>/dev/null | sed -n "s/^Default application for .*: //p"; }
for type in application/x-n64-rom application/x-genesis-rom application/x-genesis-32x-rom application/x-sega-cd-rom \
            application/x-sega-pico-rom; do
  check "offered for $type" 1 "$(offered "$type")"
done
for type in application/octet-stream text/markdown text/plain; do
  check "not offered for $type" 0 "$(offered "$type")"
  [ "$(default_of "$type")" != org.pairvane.Pairvane.desktop ]
  check "not the default for $type" 0 $?
done
tally

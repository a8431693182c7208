#!/usr/bin/env bash
# A Wayland desktop of its own for the end-to-end tests: sway on its headless
# backend, a pointer and a keyboard on its seat, the session and accessibility
# buses; then the suite, driven through the compositor.
#   run-wayland-session.sh PROGRAM SCREENSHOT_FOLDER HELPER_FOLDER [TEST...]
# HELPER_FOLDER holds wayland-pointer, wayland-key and drag-source. The logs of
# sway, the pointer, the keyboard, the buses and the program stay beside the
# screenshots.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export PAIRVANE_PROGRAM=$(realpath "$1") PAIRVANE_SHOTS=$(realpath -m "$2")
export PAIRVANE_DRAG_SOURCE=$(realpath "$3")/drag-source PAIRVANE_KEY_HOLDER=$(realpath "$3")/wayland-key
pointer_helper=$(realpath "$3")/wayland-pointer
shift 3
export PAIRVANE_WAYLAND_SESSION=$(cd "$here/.." && pwd)/wayland-session.sh
source "$PAIRVANE_WAYLAND_SESSION"
session_folders
start_sway "$compositor" "$PAIRVANE_SHOTS/sway.log"

# The headless seat has no input device: a virtual pointer, for sway's cursor
# commands to reach the clients, and a keyboard held by a wtype that sleeps,
# so that the seat keeps a keyboard between the tests' own wtype calls.
start_pointer "$pointer_helper" "$PAIRVANE_SHOTS/wayland-pointer.log"
seat_has_keyboard() { swaymsg -t get_seats | grep -q '"type": "keyboard"'; }
wtype -s 2000000 2>"$PAIRVANE_SHOTS/wtype.log" &
until_started $! "the seat's keyboard" "$PAIRVANE_SHOTS/wtype.log" seat_has_keyboard

run_scenarios "$here/run.py" wayland_driver "$@"

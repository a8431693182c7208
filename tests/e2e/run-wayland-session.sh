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
mkdir -p "$PAIRVANE_SHOTS"
rm -f "$PAIRVANE_SHOTS"/*.log

# The tests' own runtime folder, and sway's.
runtime=$(mktemp -d)
compositor=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$runtime" "$compositor"' EXIT
export XDG_RUNTIME_DIR=$runtime HOME=$runtime
export PAIRVANE_WAYLAND_SESSION=$(cd "$here/.." && pwd)/wayland-session.sh
source "$PAIRVANE_WAYLAND_SESSION"
start_sway "$compositor" "$PAIRVANE_SHOTS/sway.log"

# The headless seat has no input device: a virtual pointer, for sway's cursor
# commands to reach the clients, and a keyboard held by a wtype that sleeps,
# so that the seat keeps a keyboard between the tests' own wtype calls.
start_pointer "$pointer_helper" "$PAIRVANE_SHOTS/wayland-pointer.log"
wtype -s 2000000 2>"$PAIRVANE_SHOTS/wtype.log" &
for _ in $(seq 200); do
  swaymsg -t get_seats | grep -q '"type": "keyboard"' && break
  sleep 0.05
done

# Not exec: the trap must still end the compositor when the suite is done.
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately 2>"$PAIRVANE_SHOTS/at-spi.log" &
  status=0
  /usr/bin/python3 -u -W ignore::DeprecationWarning "$0" wayland_driver -v "$@" || status=$?
  kill $(jobs -p) 2>/dev/null
  wait
  exit $status
' "$here/run.py" "$@" 2>&1 | tee "$PAIRVANE_SHOTS/session.log"

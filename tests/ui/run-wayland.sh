#!/usr/bin/env bash
# The window tests on Qt's Wayland platform, in a compositor of their own (sway,
# headless) with a pointer on its seat; the logs of sway and the pointer stay
# beside the tests.
#   run-wayland.sh WINDOW_TESTS POINTER_HELPER [ARGUMENT...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tests=$(realpath "$1")
pointer_helper=$(realpath "$2")
logs=$(dirname "$tests")
shift 2
runtime=$(mktemp -d)
compositor=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$runtime" "$compositor"' EXIT
export XDG_RUNTIME_DIR=$runtime
source "$here/../wayland-session.sh"
start_sway "$compositor" "$logs/wayland-sway.log"

# Only the compositor can move the pointer: it waits on the main window as
# sway centres it (609 px wide), beside About, centred over it, and its
# entering gives the window the pointer that the tests then move.
start_pointer "$pointer_helper" "$logs/wayland-pointer.log"
swaymsg seat - cursor set 400 512 >/dev/null

# No GPU there: Qt paints in shared memory, as in the end-to-end session.
# Not exec: the trap must still end the compositor.
QT_QPA_PLATFORM=wayland QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=shm "$tests" "$@"

#!/usr/bin/env bash
# The window tests on Qt's Wayland platform, in a compositor of their own (sway,
# headless), whose log stays beside them as wayland-sway.log.
#   run-wayland.sh WINDOW_TESTS [ARGUMENT...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tests=$(realpath "$1")
shift
runtime=$(mktemp -d)
compositor=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$runtime" "$compositor"' EXIT
export XDG_RUNTIME_DIR=$runtime
source "$here/../wayland-session.sh"
start_sway "$compositor" "$(dirname "$tests")/wayland-sway.log"
# No GPU there: Qt paints in shared memory, as in the end-to-end session.
# Not exec: the trap must still end the compositor.
QT_QPA_PLATFORM=wayland QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=shm "$tests" "$@"

#!/usr/bin/env bash
# A desktop session of its own for the end-to-end tests: an X server, the
# session and accessibility buses, a real window manager; then the suite.
#   run-session.sh PROGRAM SCREENSHOT_FOLDER [TEST...]
set -euo pipefail
export PAIRVANE_E2E=$(cd "$(dirname "$0")" && pwd)/run.py
export PAIRVANE_PROGRAM=$(realpath "$1") PAIRVANE_SHOTS=$(realpath -m "$2")
shift 2
mkdir -p "$PAIRVANE_SHOTS"
runtime=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime HOME=$runtime

export PAIRVANE_X_SESSION=$(cd "$(dirname "$0")/.." && pwd)/x-session.sh
source "$PAIRVANE_X_SESSION"
# Its log and the window manager's stay beside the screenshots, for a failed run.
start_xvfb "$PAIRVANE_SHOTS/xvfb.log"

# Not exec: the trap must still end the server when the suite is done.
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  source "$PAIRVANE_X_SESSION"
  if ! start_openbox "$PAIRVANE_SHOTS" "$PAIRVANE_SHOTS/xvfb.log"; then
    kill $(jobs -p) 2>/dev/null
    exit 1
  fi
  status=0
  /usr/bin/python3 -u -W ignore::DeprecationWarning "$PAIRVANE_E2E" x_driver -v "$@" || status=$?
  kill $(jobs -p) 2>/dev/null
  wait
  exit $status
' session "$@"

#!/usr/bin/env bash
# A desktop session of its own for the end-to-end tests: an X server, the
# session and accessibility buses, a real window manager; then the suite.
#   run-session.sh PROGRAM SCREENSHOT_FOLDER [TEST...]
set -euo pipefail
export PAIRVANE_E2E=$(cd "$(dirname "$0")" && pwd)/e2e_test.py
export PAIRVANE_PROGRAM=$(realpath "$1") PAIRVANE_SHOTS=$(realpath -m "$2")
shift 2
mkdir -p "$PAIRVANE_SHOTS"
runtime=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime HOME=$runtime

# The server picks a free display and says which once it accepts connections.
exec {displayfd}<> <(:)
# Its log and the window manager's stay beside the screenshots, for a failed run.
Xvfb -displayfd $displayfd -screen 0 1280x1024x24 -nolisten tcp 2>"$PAIRVANE_SHOTS/xvfb.log" &
read -r -u $displayfd display
export DISPLAY=:$display

# Not exec: the trap must still end the server when the suite is done.
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  # A window mapped before the window manager runs is never activated: the
  # suite starts once openbox has said on the root window that it is there.
  # Now and then openbox goes without a word (as seen in about one session in
  # ten); it is started again, and what it and the server said is kept.
  managed=no
  for attempt in 1 2 3; do
    openbox >"$PAIRVANE_SHOTS/openbox.log" 2>&1 &
    openbox=$!
    for _ in $(seq 200); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && managed=yes && break 2
      kill -0 $openbox 2>/dev/null || break
      sleep 0.05
    done
    kill $openbox 2>/dev/null
    wait $openbox
    echo "openbox attempt $attempt on $DISPLAY ended with status $?" >>"$PAIRVANE_SHOTS/openbox-failed.log"
    cat "$PAIRVANE_SHOTS/openbox.log" "$PAIRVANE_SHOTS/xvfb.log" >>"$PAIRVANE_SHOTS/openbox-failed.log"
  done
  if [ $managed = no ]; then
    echo "openbox did not start on $DISPLAY; see $PAIRVANE_SHOTS/openbox-failed.log" >&2
    kill $(jobs -p) 2>/dev/null
    exit 1
  fi
  status=0
  /usr/bin/python3 -u -W ignore::DeprecationWarning "$PAIRVANE_E2E" -v "$@" || status=$?
  kill $(jobs -p) 2>/dev/null
  wait
  exit $status
' session "$@"

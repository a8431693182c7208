#!/usr/bin/env bash
# A desktop session of its own for the Windows window under Wine: an X server,
# a real window manager, a Wine prefix and server of the session's own; then
# the suite.
#   run-wine-session.sh WINE PROGRAM DRIVER SYSTEM_TEXT SCREENSHOT_FOLDER [TEST...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export PAIRVANE_WINE=$1 PAIRVANE_PROGRAM=$(realpath "$2") PAIRVANE_DRIVER=$(realpath "$3")
export PAIRVANE_SYSTEM_TEXT=$(realpath "$4") PAIRVANE_SHOTS=$(realpath -m "$5")
shift 5
mkdir -p "$PAIRVANE_SHOTS"
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime HOME=$runtime
# A new prefix each session: no folder a dialog remembers, no scale left over.
export WINEPREFIX=$runtime/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
cleanup() {
  wineserver -k 2>/dev/null || true
  kill $(jobs -p) 2>/dev/null || true
  wait
  rm -rf "$runtime"
}
trap cleanup EXIT

exec {displayfd}<> <(:)
Xvfb -displayfd $displayfd -screen 0 1280x1024x24 -nolisten tcp 2>"$PAIRVANE_SHOTS/xvfb.log" &
read -r -u $displayfd display
export DISPLAY=:$display

# A window mapped before the window manager runs is never activated; openbox
# now and then goes without a word, and is started again.
managed=no
for attempt in 1 2 3; do
  openbox >"$PAIRVANE_SHOTS/openbox.log" 2>&1 &
  openbox=$!
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && managed=yes && break 2
    kill -0 $openbox 2>/dev/null || break
    sleep 0.05
  done
  kill $openbox 2>/dev/null || true
  wait $openbox || true
  echo "openbox attempt $attempt on $DISPLAY" >>"$PAIRVANE_SHOTS/openbox-failed.log"
  cat "$PAIRVANE_SHOTS/openbox.log" "$PAIRVANE_SHOTS/xvfb.log" >>"$PAIRVANE_SHOTS/openbox-failed.log"
done
if [ $managed = no ]; then
  echo "openbox did not start on $DISPLAY; see $PAIRVANE_SHOTS/openbox-failed.log" >&2
  exit 1
fi

# The first program sets the prefix up, its server is waited for; then one
# persistent server for the session, its services started from here with
# their output in a log, so that they hold none of the caller's.
"$PAIRVANE_WINE" cmd /c exit >"$PAIRVANE_SHOTS/wine.log" 2>&1 || true
wineserver -w
wineserver -p
"$PAIRVANE_WINE" cmd /c exit >>"$PAIRVANE_SHOTS/wine.log" 2>&1 || true

/usr/bin/python3 -u "$here/wine_e2e_test.py" -v "$@"

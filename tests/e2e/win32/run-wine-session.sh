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

source "$here/../../x-session.sh"
start_xvfb "$PAIRVANE_SHOTS/xvfb.log"
start_openbox "$PAIRVANE_SHOTS" "$PAIRVANE_SHOTS/xvfb.log" || exit 1

# The first program sets the prefix up, its server is waited for; then one
# persistent server for the session, its services started from here with
# their output in a log, so that they hold none of the caller's.
"$PAIRVANE_WINE" cmd /c exit >"$PAIRVANE_SHOTS/wine.log" 2>&1 || true
wineserver -w
wineserver -p
"$PAIRVANE_WINE" cmd /c exit >>"$PAIRVANE_SHOTS/wine.log" 2>&1 || true

PYTHONPATH=$here/..:$here /usr/bin/python3 -u "$here/../run.py" wine_driver -v "$@"

#!/usr/bin/env bash
# A Weston desktop of its own for the end-to-end tests: Weston on its headless
# backend, which leaves the title bars to the program, the session and
# accessibility buses; then the suite, worked through AT-SPI, since a headless
# Weston has no seat to give input through.
#   run-weston-session.sh PROGRAM SCREENSHOT_FOLDER [TEST...]
# The logs of Weston, the buses and the program stay beside the screenshots.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export PAIRVANE_PROGRAM=$(realpath "$1") PAIRVANE_SHOTS=$(realpath -m "$2")
shift 2
source "$here/../wayland-session.sh"
session_folders
start_weston "$compositor" "$PAIRVANE_SHOTS/weston.log"
run_scenarios "$here/run.py" weston_driver "$@"

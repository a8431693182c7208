#!/usr/bin/env bash
# Photographs the main window on a private X display: screenshot.sh PROGRAM OUTPUT.png
set -euo pipefail
program=$(realpath "$1")
output=$(realpath -m "$2")
mkdir -p "$(dirname "$output")"

export program output
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  "$program" & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  for _ in $(seq 50); do
    xwininfo -name Pairvane >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 0.5
  window=$(xwininfo -name Pairvane | awk "/Window id:/ {print \$4}")
  import -window "$window" "$output"
'
echo "wrote $output"

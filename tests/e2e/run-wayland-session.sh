#!/usr/bin/env bash
# A Wayland desktop of its own for the end-to-end tests: sway on its headless
# backend, a pointer and a keyboard on its seat, the session and accessibility
# buses; then the suite, driven through the compositor.
#   run-wayland-session.sh PROGRAM SCREENSHOT_FOLDER HELPER_FOLDER [TEST...]
# HELPER_FOLDER holds wayland-pointer and drag-source. The logs of sway, the
# pointer, the keyboard, the buses and the program stay beside the screenshots.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export PAIRVANE_PROGRAM=$(realpath "$1") PAIRVANE_SHOTS=$(realpath -m "$2")
export PAIRVANE_DRAG_SOURCE=$(realpath "$3")/drag-source
pointer_helper=$(realpath "$3")/wayland-pointer
shift 3
mkdir -p "$PAIRVANE_SHOTS"
rm -f "$PAIRVANE_SHOTS"/*.log

# The tests' own runtime folder, and sway's: sway refuses to run as root, so
# under root it runs as nobody, in a folder of that user. Root reaches its
# sockets all the same; the program and the tests stay the caller's, so that
# they share the scratch folders and the buses whoever runs the suite.
runtime=$(mktemp -d)
compositor=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$runtime" "$compositor"' EXIT
export XDG_RUNTIME_DIR=$runtime HOME=$runtime
as_compositor=()
cat >"$compositor/config" <<'EOF'
output HEADLESS-1 resolution 1280x1024 position 0 0
xwayland disable
# The desktops' close key, a close request to the active window.
bindsym Mod1+F4 kill
EOF
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$compositor"
  as_compositor=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

# pixman: no GPU, no render node, no EGL needed.
env -i PATH="$PATH" HOME="$compositor" XDG_RUNTIME_DIR="$compositor" \
  WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${as_compositor[@]}" sway -c "$compositor/config" >"$PAIRVANE_SHOTS/sway.log" 2>&1 &
sway=$!
for _ in $(seq 200); do
  ipc=$(compgen -G "$compositor/sway-ipc.*.sock" || true)
  [ -S "$compositor/wayland-1" ] && [ -n "$ipc" ] && break
  kill -0 $sway 2>/dev/null || break
  sleep 0.05
done
if [ ! -S "$compositor/wayland-1" ] || [ -z "$ipc" ]; then
  echo "sway did not start; see $PAIRVANE_SHOTS/sway.log" >&2
  exit 1
fi
export WAYLAND_DISPLAY=$compositor/wayland-1 SWAYSOCK=$ipc

# The headless seat has no input device: a virtual pointer, for sway's cursor
# commands to reach the clients, and a keyboard held by a wtype that sleeps,
# so that the seat keeps a keyboard between the tests' own wtype calls.
exec {pointer}< <(exec "$pointer_helper" 2>"$PAIRVANE_SHOTS/wayland-pointer.log")
read -r -t 10 -u $pointer ready || true
if [ "${ready:-}" != ready ]; then
  echo "no pointer on the seat; see $PAIRVANE_SHOTS/wayland-pointer.log" >&2
  exit 1
fi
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

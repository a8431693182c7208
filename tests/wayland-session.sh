# Sourced by the scripts and tests that give the window a Wayland compositor of its own.

# session_folders: PAIRVANE_SHOTS made, without the logs of a run before; the
# tests' own runtime folder and home, exported, and the compositor's in
# $compositor; on exit every job ended and both folders taken away.
session_folders() {
  mkdir -p "$PAIRVANE_SHOTS"
  rm -f "$PAIRVANE_SHOTS"/*.log
  runtime=$(mktemp -d)
  compositor=$(mktemp -d)
  trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$runtime" "$compositor"' EXIT
  export XDG_RUNTIME_DIR=$runtime HOME=$runtime
}

# until_started PID NAME LOG CHECK...: until CHECK holds (the compositor's
# sockets are there), for as long as the compositor runs: on a loaded machine
# a start takes what it takes, and only the compositor's end says it failed.
until_started() {
  local pid=$1 name=$2 log=$3
  shift 3
  until "$@"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$name did not start; see $log" >&2
      return 1
    fi
    sleep 0.05
  done
}

# start_sway FOLDER LOG: sway on its headless backend, one output of 1280x1024,
# with FOLDER as its runtime folder and config; once its sockets are there,
# exports WAYLAND_DISPLAY (a full path) and SWAYSOCK, and sway holds its pid.
# sway refuses to run as root: under root it runs as nobody, FOLDER made
# theirs. Root reaches the sockets all the same, so the caller's programs stay
# the caller's.
start_sway() {
  local folder=$1 log=$2 as=() ipc
  cat >"$folder/config" <<'CONFIG'
output HEADLESS-1 resolution 1280x1024 position 0 0
xwayland disable
# The desktops' close key, a close request to the active window.
bindsym Mod1+F4 kill
CONFIG
  if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$folder"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  # pixman: no GPU, no render node, no EGL needed.
  env -i PATH="$PATH" HOME="$folder" XDG_RUNTIME_DIR="$folder" \
    WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as[@]}" sway -c "$folder/config" >"$log" 2>&1 &
  sway=$!
  sway_ready() {
    ipc=$(compgen -G "$folder/sway-ipc.*.sock" || true)
    [ -S "$folder/wayland-1" ] && [ -n "$ipc" ]
  }
  until_started $sway sway "$log" sway_ready || return 1
  export WAYLAND_DISPLAY=$folder/wayland-1 SWAYSOCK=$ipc
}

# start_weston FOLDER LOG: Weston on its headless backend, one output of
# 1280x1024 drawn by pixman, with FOLDER as its runtime folder; its debug
# protocol on, for the screenshots and the scene graph the tests read; never
# idle, which with no input to wake it would blank the screen. Once its socket
# is there, exports WAYLAND_DISPLAY (a full path), and weston holds its pid.
start_weston() {
  local folder=$1 log=$2
  env -i PATH="$PATH" HOME="$folder" XDG_RUNTIME_DIR="$folder" \
    weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 --idle-time=0 \
    --no-config --debug --socket=wayland-1 >"$log" 2>&1 &
  weston=$!
  until_started $weston weston "$log" test -S "$folder/wayland-1" || return 1
  export WAYLAND_DISPLAY=$folder/wayland-1
}

# run_scenarios RUN DRIVER [ARGUMENT...]: the scenarios (RUN, run.py) with
# that driver on session and accessibility buses of their own; what they say
# also in session.log beside the screenshots.
run_scenarios() {
  local run=$1 driver=$2
  shift 2
  dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately 2>"$PAIRVANE_SHOTS/at-spi.log" &
    status=0
    /usr/bin/python3 -u -W ignore::DeprecationWarning "$0" "$1" -v "${@:2}" || status=$?
    kill $(jobs -p) 2>/dev/null
    wait
    exit $status
  ' "$run" "$driver" "$@" 2>&1 | tee "$PAIRVANE_SHOTS/session.log"
}

# start_pointer HELPER LOG: a virtual pointer on the seat of the sway started
# above, which a headless seat lacks (wayland-pointer, holding it until the
# compositor goes); returns once the compositor has it.
start_pointer() {
  local ready
  exec {pointer}< <(exec "$1" 2>"$2")
  # Until it says so, or ends: it says nothing else.
  read -r -u $pointer ready || true
  if [ "${ready:-}" != ready ]; then
    echo "no pointer on the seat; see $2" >&2
    return 1
  fi
}

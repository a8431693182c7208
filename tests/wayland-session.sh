# Sourced by the scripts and tests that give the window a Wayland compositor of its own.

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
  for _ in $(seq 200); do
    ipc=$(compgen -G "$folder/sway-ipc.*.sock" || true)
    if [ -S "$folder/wayland-1" ] && [ -n "$ipc" ]; then
      export WAYLAND_DISPLAY=$folder/wayland-1 SWAYSOCK=$ipc
      return 0
    fi
    kill -0 $sway 2>/dev/null || break
    sleep 0.05
  done
  echo "sway did not start; see $log" >&2
  return 1
}

# start_pointer HELPER LOG: a virtual pointer on the seat of the sway started
# above, which a headless seat lacks (wayland-pointer, holding it until the
# compositor goes); returns once the compositor has it.
start_pointer() {
  local ready
  exec {pointer}< <(exec "$1" 2>"$2")
  read -r -t 10 -u $pointer ready || true
  if [ "${ready:-}" != ready ]; then
    echo "no pointer on the seat; see $2" >&2
    return 1
  fi
}

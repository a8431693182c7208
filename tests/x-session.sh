# Sourced by the scripts that give tests a desktop of their own.

# start_xvfb LOG: an X server on a display it picks itself, which it names
# once it accepts connections; exports DISPLAY, and xvfb holds its pid.
start_xvfb() {
  local displayfd display
  exec {displayfd}<> <(:)
  Xvfb -displayfd $displayfd -screen 0 1280x1024x24 -nolisten tcp 2>"$1" &
  xvfb=$!
  read -r -u $displayfd display
  export DISPLAY=:$display
}

# start_openbox FOLDER XVFB_LOG: the window manager, once it has said on the
# root window that it is there, since a window mapped before it runs is never
# activated. Now and then openbox goes without a word (about one session in
# ten); it is started again, and what it and the server said is kept in
# FOLDER/openbox-failed.log. Fails after three attempts.
start_openbox() {
  local folder=$1 xvfb_log=$2 attempt openbox
  for attempt in 1 2 3; do
    openbox >"$folder/openbox.log" 2>&1 &
    openbox=$!
    for _ in $(seq 200); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
      kill -0 $openbox 2>/dev/null || break
      sleep 0.05
    done
    kill $openbox 2>/dev/null
    wait $openbox
    echo "openbox attempt $attempt on $DISPLAY ended with status $?" >>"$folder/openbox-failed.log"
    cat "$folder/openbox.log" "$xvfb_log" >>"$folder/openbox-failed.log"
  done
  echo "openbox did not start on $DISPLAY; see $folder/openbox-failed.log" >&2
  return 1
}

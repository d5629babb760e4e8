#!/usr/bin/env bash
# The real binary in a window under Xvfb: the whole timeline plays through at
# high speed and exits 0 by itself; Escape and SIGTERM each end it promptly;
# full screen at a size the display cannot switch to still covers the screen.
set -u
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A private X server; -displayfd writes the display number it took.
exec 3> display.txt
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 2> xvfb.err &
xvfb=$!
for _ in $(seq 50); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=:$(cat display.txt)
export SDL_AUDIODRIVER=dummy

# Waits for the demo's window, then for the first frames past loading.
wait_for_window() {
  timeout 120 xdotool search --sync --onlyvisible --name '^beatmarch$' > /dev/null 2>&1
}

# 1. The whole timeline (about 168 seconds) at 60 times the speed.
start=$(date +%s)
timeout 300 "$bin" --windowed --size 160x90 --speed 60 2> play.err
rc=$?
[ $rc = 0 ] || fail "play-through exited $rc: $(cat play.err)"
echo "play-through took $(( $(date +%s) - start )) s"

# Starts a long run, waits for its window, ends it with `$2` and expects a
# prompt exit with code 0.
expect_prompt_end() {
  local what=$1 how=$2
  "$bin" --windowed --size 160x90 --speed 0.01 2> "$what.err" &
  demo=$!
  if ! wait_for_window; then
    fail "no window appeared: $(cat "$what.err")"
    kill -9 $demo
    return
  fi
  sleep 2
  $how
  for _ in $(seq 100); do kill -0 $demo 2>/dev/null || break; sleep 0.1; done
  if kill -0 $demo 2>/dev/null; then
    fail "$what did not end the demo"
    kill -9 $demo
  fi
  wait $demo
  rc=$?
  [ $rc = 0 ] || fail "$what: exit code $rc"
}

press_escape() {
  local window
  window=$(xdotool search --onlyvisible --name '^beatmarch$' | head -n 1)
  xdotool windowfocus --sync "$window" key Escape 2>/dev/null || xdotool key Escape
}

send_sigterm() { kill -TERM "$demo"; }

# 2. Escape, 3. SIGTERM (as Ctrl+C or a session end sends it).
expect_prompt_end Escape press_escape
expect_prompt_end SIGTERM send_sigterm

# 4. Xvfb offers only 1280x720 and has no window manager to resize anything:
# a full-screen run at 320x180 must still cover the whole screen (the picture
# is scaled into it), not sit in a 320x180 window.
"$bin" --size 320x180 --speed 0.01 2> fullscreen.err &
demo=$!
if wait_for_window; then
  geometry=$(xdotool search --onlyvisible --name '^beatmarch$' getwindowgeometry --shell | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' ')
  [ "$geometry" = "X=0 Y=0 WIDTH=1280 HEIGHT=720 " ] || fail "full screen at 320x180 has the window $geometry"
else
  fail "no full-screen window appeared: $(cat fullscreen.err)"
fi
kill -TERM $demo 2>/dev/null
wait $demo

[ $failures = 0 ] && echo "window play-through: all passed"
exit $failures

#!/usr/bin/env bash
# Development mode in a window under Xvfb, driven by its keys and read back
# from its title: Space pauses, Right seeks a beat and Shift+Right four, Page
# Down and Page Up go to scene starts, Home to the start, L loops; Escape
# ends it with 0. Options it refuses end with one line.
source "$(dirname "$0")/scratch.sh"
trap 'cleanup; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null' EXIT

exec 3> display.txt
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 2> xvfb.err &
xvfb=$!
for _ in $(seq 50); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=:$(cat display.txt)
export SDL_AUDIODRIVER=dummy

"$bin" --dev --windowed --size 160x90 --start 100 2> dev.err &
dev=$!
# The window, once loading is over and the title shows where it plays.
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^beatmarch' 2> /dev/null | head -n 1)
for _ in $(seq 600); do
  [ -n "$window" ] && [[ $(xdotool getwindowname "$window") == *scene* ]] && break
  sleep 0.2
done
if [ -z "$window" ] || [[ $(xdotool getwindowname "$window") != *scene* ]]; then
  fail "no development window: $(cat dev.err)"
  kill -9 $dev
  exit $failures
fi
xdotool windowfocus --sync "$window" 2> /dev/null

# "beatmarch · scene S · LOCAL of LENGTH · beat GLOBAL · F fps[ · paused][ · loop]"
title() { xdotool getwindowname "$window"; }
beat() { title | sed -n 's/.* · beat \([0-9.]*\) · .*/\1/p'; }
# Presses the keys, then waits for the title to be redrawn twice (it is
# rewritten four times a second).
press() {
  xdotool key --window "$window" "$@"
  sleep 0.6
}
expect_title() {
  local what=$1 pattern=$2
  [[ $(title) =~ $pattern ]] || fail "$what: the title says \"$(title)\""
}

first=$(beat)
sleep 1
[ "$(beat)" != "$first" ] || fail "the beat does not move while playing: $(title)"
press space
expect_title "Space" ' · paused$'
paused=$(beat)
sleep 1
[ "$(beat)" = "$paused" ] || fail "the beat moves while paused: $paused, then $(beat)"
press Right
awk -v a="$paused" -v b="$(beat)" 'BEGIN { exit !(b - a > 0.999 && b - a < 1.001) }' ||
  fail "Right moved from $paused to $(beat)"
press shift+Right
awk -v a="$paused" -v b="$(beat)" 'BEGIN { exit !(b - a > 4.999 && b - a < 5.001) }' ||
  fail "Shift+Right moved from $paused + 1 to $(beat)"
press Next
expect_title "Page Down" '^beatmarch · scene 7 · 0\.00 of [0-9]+ · beat 120\.00 '
press Prior Prior
expect_title "Page Up twice" '^beatmarch · scene 5 · 0\.00 of '
press Home
expect_title "Home" '^beatmarch · scene 0 · 0\.00 of 16 · beat 0\.00 .* · paused$'
press l
expect_title "L" ' · paused · loop$'
press Left
expect_title "Left at the start" ' · beat 0\.00 '

xdotool key --window "$window" Escape
for _ in $(seq 100); do kill -0 $dev 2> /dev/null || break; sleep 0.1; done
if kill -0 $dev 2> /dev/null; then
  fail "Escape did not end development mode"
  kill -9 $dev
fi
wait $dev
rc=$?
[ $rc = 0 ] || fail "development mode exited $rc: $(cat dev.err)"

# Without music the audio clock says once that the tick counter stands in.
"$bin" --windowed --size 16x9 --speed 1000 --clock audio --music none.mp3 2> clock.err
grep -c "beats follow the tick counter" clock.err | grep -qx 1 || fail "--clock audio without music said: $(cat clock.err)"

# Refused command lines: one line each, exit 2.
refuse() {
  local what=$1
  shift
  "$bin" "$@" > /dev/null 2> refused.err
  local rc=$?
  [ $rc = 2 ] && [ "$(wc -l < refused.err)" = 1 ] || fail "$what: exit $rc, said: $(cat refused.err)"
}
refuse "--shaders without --dev" --shaders .
refuse "--dev with --frame" --dev --frame 10 --out x.png
refuse "--clock sideways" --clock sideways
refuse "a missing shader folder" --dev --shaders "$work/none"
mkdir -p shaders/lib
refuse "a shader folder without its fragments" --dev --shaders shaders
grep -q "has no lib/CommonHeader.glsl" refused.err || fail "the incomplete folder: $(cat refused.err)"

[ $failures = 0 ] && echo "development mode: all passed"
exit $failures

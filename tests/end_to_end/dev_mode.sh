#!/usr/bin/env bash
# Development mode in a window under Xvfb, driven by its keys and read back
# from its title: Space pauses, Right seeks a beat and Shift+Right four, Page
# Down and Page Up go to scene starts, Home to the start, L loops; Escape
# ends it with 0. Options it refuses end with one line. A shader folder with
# something else than a small regular file in a fragment's place is refused
# at start; a save that makes frames crawl is taken back, and Escape ends the
# slow frame within a pass.
shaders=$(realpath "$(dirname "$0")/../../shaders")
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

# "beatmarch · scene S · LOCAL of LENGTH · beat GLOBAL · F fps · WxH[ · paused][ · loop]"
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

# What takes a fragment file's place at start: one line naming the file and
# what it is, exit 2, before any window (there is no display here: a start
# that got past the folder would say so instead). Under timeout, as a FIFO
# would block the open and a link to /dev/zero be read without end.
fragment=post/GradeMain.glsl
for case in "fifo:is a FIFO, not a regular file" "device:is a device, not a regular file" \
  "folder:is a folder, not a regular file" "oversized:is larger than 4 MiB, too large for a fragment file"; do
  IFS=: read -r kind said <<< "$case"
  rm -rf special && cp -r "$shaders" special && rm special/$fragment
  case $kind in
    fifo) mkfifo special/$fragment ;;
    device) ln -s /dev/zero special/$fragment ;;
    folder) mkdir special/$fragment ;;
    oversized) cp "$shaders/$fragment" special/$fragment && truncate -s 5M special/$fragment ;;
  esac
  env -u DISPLAY timeout 20 "$bin" --dev --shaders special > /dev/null 2> special.err
  rc=$?
  [ $rc = 2 ] && [ "$(cat special.err)" = "beatmarch: --shaders: special/$fragment $said" ] ||
    fail "a $kind in place of a fragment at start: exit $rc, said: $(cat special.err)"
done
# A link to a regular file is that file: the start goes on, to the display.
rm special/$fragment && ln -s "$shaders/$fragment" special/$fragment
env -u DISPLAY timeout 20 "$bin" --dev --shaders special > /dev/null 2> special.err
rc=$?
[ $rc = 1 ] && grep -q "no display" special.err ||
  fail "a link to a fragment at start: exit $rc, said: $(cat special.err)"

# A save that makes the blur loop: drawn by two dozen passes a frame, four of
# them at full size, which then cost about half a second each on an idle
# machine here, and the frame three. The rebuild's first frame passes its
# bound (a second, as frames take milliseconds), stops after the pass in
# hand, and the previous build comes back with one line naming the file;
# frames come again at their usual rate, showing (paused) the picture from
# before the save. The next save is tried again, and Escape during its slow
# frame ends the program within a pass: no later than the first slow frame
# took up to its stop (at least a pass, at the load of the moment) and a
# second more. Saves rename a whole file into place, as editors do, so that
# no poll reads half of one. llvmpipe ends a loop after 65535 rounds: each
# round repeats its step six times.
save_runaway_blur() {
  local step='spin = fract(spin * 1.37 + 0.11 + gl_FragCoord.x * 1e-7); '
  local loop="float spin = 0.0;\n    for (int i = 0; i < $1; ++i) { $step$step$step$step$step$step}"
  perl -0pe "s/    outColor0 = sum;/    $loop\n    outColor0 = sum + spin * 1e-9;/" "$shaders/post/BlurProgram.glsl" \
    > live/post/BlurProgram.new
  grep -q spin live/post/BlurProgram.new || fail "the blur's main is not where the test looks for it"
  mv live/post/BlurProgram.new live/post/BlurProgram.glsl
}
cp -r "$shaders" live
"$bin" --dev --windowed --size 64x36 --start 20 --shaders live 2> live.err &
dev=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^beatmarch' 2> /dev/null | head -n 1)
for _ in $(seq 600); do
  [ -n "$window" ] && [[ $(xdotool getwindowname "$window") == *scene* ]] && break
  sleep 0.2
done
if [ -z "$window" ] || [[ $(xdotool getwindowname "$window") != *scene* ]]; then
  fail "no development window with --shaders: $(cat live.err)"
  kill -9 $dev
  exit $failures
fi
fps() { title | sed -n 's/.* · \([0-9.]*\) fps.*/\1/p'; }
screenshot() { ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 640x480 -i "$DISPLAY" -frames:v 1 "$1"; }

press space
screenshot before.png
save_runaway_blur 60000
for _ in $(seq 300); do grep -q "rebuilt programs" live.err && break; sleep 0.2; done
line='^beatmarch: live/post/BlurProgram\.glsl: the rebuilt programs took over ([0-9.]+) s for one frame '
line+='\(the previous build took [0-9.e-]+ s\); the previous build runs again until the next save$'
[ "$(grep -c BlurProgram live.err)" = 1 ] && grep -Eq "$line" live.err ||
  fail "a runaway save of the blur: $(cat live.err)"
stopped=$(sed -En "s|$line|\1|p" live.err)
sleep 1.5
awk -v f="$(fps)" 'BEGIN { exit !(f >= 5) }' || fail "frames after the runaway save was taken back: $(title)"
screenshot after.png
cmp -s before.png after.png || fail "the picture after the runaway save was taken back is not the one before"
press space

save_runaway_blur 60001
# Its slow frame has begun when the title, rewritten four times a second,
# stands still.
last=$(title)
still=0
for _ in $(seq 200); do
  sleep 0.1
  now=$(title)
  if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
  last=$now
  [ $still -ge 3 ] && break
done
[ $still -ge 3 ] || fail "the next save of the blur was not tried: $(cat live.err)"
pressed=$(date +%s%N)
xdotool key --window "$window" Escape
for _ in $(seq 200); do kill -0 $dev 2> /dev/null || break; sleep 0.05; done
took=$((($(date +%s%N) - pressed) / 1000000))
if kill -0 $dev 2> /dev/null; then
  fail "Escape during a slow frame did not end development mode"
  kill -9 $dev
fi
wait $dev
rc=$?
[ $rc = 0 ] || fail "development mode ended by Escape during a slow frame exited $rc: $(cat live.err)"
# The first slow frame, stopped by the guard after its first slow pass, says
# what a pass costs; the whole frame runs the blur 28 times. Ending
# within two passes and a few seconds for the process's own exit (a
# sanitizer's build checks for leaks there) is far sooner than the frame.
awk -v took="$took" -v stopped="${stopped:-0}" 'BEGIN { exit !(took <= 2000 * stopped + 3000) }' ||
  fail "Escape during a slow frame took $took ms, more than a pass (the first slow frame stopped after $stopped s)"

[ $failures = 0 ] && echo "development mode: all passed"
exit $failures

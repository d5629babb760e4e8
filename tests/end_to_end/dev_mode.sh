#!/usr/bin/env bash
# Development mode in a window under Xvfb, driven by its keys and read back
# from its title, with its overlay shown: Space pauses, Right steps to the
# next quarter-beat line and Shift+Right to the next bar line, Shift+Page
# Down and Shift+Page Up go to scene starts, Page Down a bar on, Home to the
# start, L loops and a seek out of the loop ends it; Escape ends it with 0.
# F1 hides the overlay and leaves the picture beneath it as it was; a
# broken save shows its file in the window. The studio's edits of a
# --timeline file are saved and undone. Options it refuses end with one
# line. A shader folder with something else than a small regular file in a
# fragment's place is refused at start; a save that makes frames crawl is
# taken back, and Escape ends the slow frame within a pass. Every run
# renders at its --size (--frame-rate 0): pictures and frame times compared
# must not change size under them.
shaders=$(realpath "$(dirname "$0")/../../shaders")
source "$(dirname "$0")/scratch.sh"
trap 'cleanup; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null' EXIT

exec 3> display.txt
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 2> xvfb.err &
xvfb=$!
for _ in $(seq 50); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=:$(cat display.txt)
export SDL_AUDIODRIVER=dummy

# Sets $window to development mode's window ($dev) once loading is over
# and the title shows where it plays; otherwise fails with WHAT and the
# run's ERRFILE, and ends the test.
await_window() {
  local what=$1 errfile=$2
  window=$(timeout 120 xdotool search --sync --onlyvisible --name '^beatmarch' 2> /dev/null | head -n 1)
  for _ in $(seq 600); do
    [ -n "$window" ] && [[ $(xdotool getwindowname "$window") == *scene* ]] && break
    sleep 0.2
  done
  if [ -z "$window" ] || [[ $(xdotool getwindowname "$window") != *scene* ]]; then
    fail "$what: $(cat "$errfile")"
    kill -9 $dev
    exit $failures
  fi
}

"$bin" --dev --windowed --size 160x90 --frame-rate 0 --start 100 2> dev.err &
dev=$!
await_window "no development window" dev.err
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
# The title rounds the beat to a hundredth: a beat just below a line may
# read as that line.
press Right
grid=$(beat)
awk -v a="$paused" -v b="$grid" 'BEGIN { exit !(b > a - 0.01 && b - a <= 0.25 && b * 4 == int(b * 4)) }' ||
  fail "Right moved from $paused to $grid, not to the next quarter-beat line"
press shift+Right
awk -v a="$grid" -v b="$(beat)" 'BEGIN { exit !(b > a && b - a <= 4 && b % 4 == 0) }' ||
  fail "Shift+Right moved from $grid to $(beat), not to the next bar line"
press shift+Next
expect_title "Shift+Page Down" '^beatmarch · scene 7 · 0\.00 of [0-9]+ · beat 120\.00 '
press shift+Prior shift+Prior
expect_title "Shift+Page Up twice" '^beatmarch · scene 5 · 0\.00 of '
press Next
expect_title "Page Down" '^beatmarch · scene 5 · 4\.00 of 16 · beat 76\.00 '
press Home
expect_title "Home" '^beatmarch · scene 0 · 0\.00 of 16 · beat 0\.00 .* · paused$'
press l
expect_title "L" ' · paused · loop$'
press Left
expect_title "Left at the start" ' · beat 0\.00 .* · loop$'
press shift+Next
expect_title "Shift+Page Down out of the loop" ' · beat 16\.00 .* · paused$'

xdotool key --window "$window" Escape
for _ in $(seq 100); do kill -0 $dev 2> /dev/null || break; sleep 0.1; done
if kill -0 $dev 2> /dev/null; then
  fail "Escape did not end development mode"
  kill -9 $dev
fi
wait $dev
rc=$?
[ $rc = 0 ] || fail "development mode exited $rc: $(cat dev.err)"

# The overlay, in a window made 640x360 over a picture rendered at 160x90:
# shown at start, over the right side and the bottom only; F1 hides it and
# leaves the picture as it was beneath (paused, every frame the same); a
# broken save shows its file name in red at the bottom, read back with
# Tesseract, until a save that compiles says "rebuilt" there. The keys go to
# a text field of the overlay while it has focus.
cp -r "$shaders" studio
"$bin" --dev --windowed --size 160x90 --frame-rate 0 --start 100 --shaders studio 2> studio.err &
dev=$!
await_window "no development window for the overlay" studio.err
xdotool windowmove "$window" 0 0 windowsize "$window" 640 360
press space
sleep 1.5
# The window's pixels (it sits at the screen's top left), or a part of them
# as raw RGB: the part's width, height, left and top.
shoot() { ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 640x360 -i "$DISPLAY+0,0" -frames:v 1 "$1"; }
part() { ffmpeg -loglevel error -i "$1" -vf "crop=$2" -f rawvideo -pix_fmt rgb24 - | md5sum; }
# The strip's last line, enlarged for Tesseract.
bottom_line() {
  ffmpeg -loglevel error -y -i "$1" -vf "crop=640:22:0:338,scale=iw*2:ih*2:flags=neighbor,format=gray,negate" line.png
  tesseract line.png - --psm 7 2> /dev/null
}
shoot shown.png
press F1
sleep 1.5
shoot hidden.png
for region in "picture's top left:320:180:0:0:same" "side panel:200:160:440:40:differs" "strip:320:30:0:330:differs"; do
  IFS=: read -r what w h x y expected <<< "$region"
  if [ "$(part shown.png "$w:$h:$x:$y")" = "$(part hidden.png "$w:$h:$x:$y")" ]; then seen=same; else seen=differs; fi
  [ "$seen" = "$expected" ] || fail "F1: the $what is the $seen, shown and hidden"
done
press F1
# A text field of the overlay with focus takes the keys: on the Targets tab,
# Ctrl+click on the exposure makes one; Space then types into it instead of
# resuming, and Escape leaves it instead of ending. After that Space resumes.
xdotool mousemove --window "$window" 550 37 sleep 0.3 click 1 sleep 0.6 \
  mousemove --window "$window" 445 105 sleep 0.3 keydown ctrl click 1 keyup ctrl
sleep 0.6
press space Escape
expect_title "Space and Escape in a text field" ' · paused$'
kill -0 $dev 2> /dev/null || fail "Escape in a text field of the overlay ended development mode"
press space
expect_title "Space after the text field" ' fps · [0-9]+x[0-9]+$'
press space
sed 's/outColor0 = vec4(colour, 1.0);/outColor0 = vec4(colour, 1.0) + undeclaredOnPurpose;/' "$shaders/post/GradeMain.glsl" \
  > studio/post/GradeMain.new && mv studio/post/GradeMain.new studio/post/GradeMain.glsl
for _ in $(seq 100); do grep -q "keeps running in program 13 (GradeMain)" studio.err && break; sleep 0.2; done
sleep 1.5
shoot broken.png
[[ $(bottom_line broken.png) == *studio/post/GradeMain* ]] ||
  fail "a broken save: the window's last line reads \"$(bottom_line broken.png)\"; said: $(cat studio.err)"
cp "$shaders/post/GradeMain.glsl" studio/post/GradeMain.new && mv studio/post/GradeMain.new studio/post/GradeMain.glsl
for _ in $(seq 20); do
  sleep 1
  shoot fixed.png
  [[ $(bottom_line fixed.png) == *rebuilt* ]] && break
done
[[ $(bottom_line fixed.png) == *"rebuilt program 13"* ]] || fail "the fix: the window's last line reads \"$(bottom_line fixed.png)\""
xdotool key --window "$window" Escape
for _ in $(seq 100); do kill -0 $dev 2> /dev/null || break; sleep 0.1; done
kill -0 $dev 2> /dev/null && kill -9 $dev
wait $dev || fail "development mode with the overlay exited $?: $(cat studio.err)"

# The studio edits the --timeline file: a click on the first curve of scene
# 7 (which seeks there), Insert for a key at the playhead, Ctrl+S writes the
# file with it; Ctrl+Z and Ctrl+S write it back as it was, byte for byte.
# Ctrl goes through the keyboard itself (XTEST), as a person's would.
"$bin" --timeline-out edited.toml
cp edited.toml original.toml
"$bin" --dev --windowed --size 160x90 --frame-rate 0 --start 124 --timeline edited.toml 2> edit.err &
dev=$!
await_window "no development window to edit in" edit.err
xdotool windowmove "$window" 0 0 windowsize "$window" 640 360
press space
sleep 1
xdotool mousemove --window "$window" 530 130 sleep 0.3 click 1 sleep 0.6
press Insert
xdotool windowfocus --sync "$window" 2> /dev/null
xdotool key ctrl+s
for _ in $(seq 50); do cmp -s edited.toml original.toml || break; sleep 0.1; done
cmp -s edited.toml original.toml && fail "Insert and Ctrl+S in the studio left the timeline file as it was: $(cat edit.err)"
"$bin" --timeline edited.toml --tracks 125 > /dev/null 2> tracks.err || fail "the studio's save does not read: $(cat tracks.err)"
xdotool key ctrl+z
sleep 0.6
xdotool key ctrl+s
for _ in $(seq 50); do cmp -s edited.toml original.toml && break; sleep 0.1; done
cmp -s edited.toml original.toml || fail "undone and saved again, the timeline file is not the one before the edit"
xdotool key --window "$window" Escape
for _ in $(seq 100); do kill -0 $dev 2> /dev/null || break; sleep 0.1; done
kill -0 $dev 2> /dev/null && kill -9 $dev
wait $dev || fail "development mode editing the timeline exited $?: $(cat edit.err)"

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
refuse "--shaders on a folder without the shader files" --shaders .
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
"$bin" --dev --windowed --size 64x36 --frame-rate 0 --start 20 --shaders live 2> live.err &
dev=$!
await_window "no development window with --shaders" live.err
fps() { title | sed -n 's/.* · \([0-9.]*\) fps.*/\1/p'; }
screenshot() { ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 640x480 -i "$DISPLAY" -frames:v 1 "$1"; }

# The overlay is hidden: the picture alone is compared.
press space F1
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

# The next save is tried again. Its slow frame has begun when the title,
# rewritten four times a second, stands still; on a loaded machine the frame
# may be over (and taken back, said once more) before the title is read,
# and the save is made again.
for attempt in 1 2 3 4; do
  said=$(grep -c "rebuilt programs" live.err)
  save_runaway_blur $((60000 + attempt))
  last=$(title)
  still=0
  for _ in $(seq 200); do
    sleep 0.1
    now=$(title)
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$now
    [ $still -ge 3 ] && break
    [ "$(grep -c "rebuilt programs" live.err)" -gt "$said" ] && break
  done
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

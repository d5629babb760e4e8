#!/usr/bin/env bash
# Development mode on a production folder, in a window under Xvfb: a saved
# timeline plays at once, a graph that takes a new shader file and a new
# program draws at once, and a save that does not compile keeps the picture
# and says where it failed, in one line.
source "$(dirname "$0")/scratch.sh"
trap 'cleanup; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null' EXIT

exec 3> display.txt
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 2> xvfb.err &
xvfb=$!
for _ in $(seq 50); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=:$(cat display.txt)
export SDL_AUDIODRIVER=dummy

"$bin" --new mine > /dev/null || fail "--new mine"
"$bin" --production mine --dev --windowed --size 160x90 --frame-rate 0 --start 2 2> dev.err &
dev=$!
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
title() { xdotool getwindowname "$window"; }
# Waits up to 30 s for the title to match.
await_title() {
  for _ in $(seq 150); do [[ $(title) =~ $1 ]] && return 0; sleep 0.2; done
  fail "$2: the title says \"$(title)\""
}
# The colour of the picture's middle pixel, "R G B".
eval "$(xdotool getwindowgeometry --shell "$window")"
middle() {
  ffmpeg -loglevel error -f x11grab -draw_mouse 0 -video_size 640x480 -i "$DISPLAY" -frames:v 1 \
    -vf "crop=1:1:$((X + WIDTH / 2)):$((Y + HEIGHT / 2))" -f rawvideo -pix_fmt rgb24 - | od -An -tu1 | xargs
}

# Paused, the overlay hidden: the picture alone.
xdotool key --window "$window" space F1
await_title ' · paused$' "Space"
before=$(middle)

# The timeline: scene 0 shortened to 8 beats.
sed -i '0,/^length = 16/s//length = 8/' mine/timeline.toml
await_title ' of 8 · ' "a saved timeline"

# The graph: a last pass over the screen, drawn by a new program from a new
# shader file. (The tables come before the lists, as TOML's arrays of tables
# may be given in any order.)
cat > mine/shaders/flat.glsl <<'GLSL'
#version 410
out vec4 outColor0;
void main() { outColor0 = vec4(1.0, 0.0, 0.0, 1.0); }
GLSL
sed -i 's/^passes = \["world", "bright parts", "blur across", "blur down", "grade"\]$/&\n\n[[program]]\nname = "flat"\nfiles = ["shaders\/flat.glsl"]\n\n[[pass]]\nname = "flat"\nprogram = "flat"\ntarget = "screen"/' mine/production.toml
sed -i 's/^passes = \["world", "bright parts", "blur across", "blur down", "grade"\]$/passes = ["world", "bright parts", "blur across", "blur down", "grade", "flat"]/' mine/production.toml
for _ in $(seq 150); do [ "$(middle)" = "255 0 0" ] && break; sleep 0.2; done
[ "$(middle)" = "255 0 0" ] || fail "a saved graph with a new program: the middle is $(middle), was $before; $(cat dev.err)"

# A save that does not compile: one line naming the file, the picture kept.
echo 'void broken() { undeclaredOnPurpose; }' >> mine/shaders/flat.glsl
for _ in $(seq 150); do grep -q "flat.glsl" dev.err && break; sleep 0.2; done
grep -Eq '^beatmarch: mine/shaders/flat\.glsl:4: error: .*undeclaredOnPurpose.* \(in program 4 \(flat\)\); the production plays on as it was until a save that works$' dev.err ||
  fail "a save that does not compile said: $(cat dev.err)"
[ "$(middle)" = "255 0 0" ] || fail "after a save that does not compile, the middle is $(middle)"

xdotool key --window "$window" Escape
for _ in $(seq 100); do kill -0 $dev 2>/dev/null || break; sleep 0.1; done
wait $dev
rc=$?
[ $rc = 0 ] || fail "Escape ended development mode with $rc: $(cat dev.err)"
[ "$(grep -c 'flat.glsl' dev.err)" = 1 ] || fail "the failed save was said more than once: $(cat dev.err)"
exit $((failures > 0))

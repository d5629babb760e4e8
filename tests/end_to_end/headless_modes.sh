#!/usr/bin/env bash
# The real binary without any display: --frame writes a PNG of the asked size
# (at a --level, the picture scaled up to it, or with --level-raw the level's
# own pixels; at --level 1 the frame itself), --tracks prints the scene and its tracks, --version names the CMake
# project's version (and the commit), a bad command line and a missing
# display each end with one line on stderr and their exit code.
source_dir=$(realpath "$(dirname "$0")/../..")
source "$(dirname "$0")/scratch.sh"

# PNG width and height from the IHDR chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }

"$bin" --frame 100 --out frame.png --size 160x90 2> frame.err || fail "--frame exited $?: $(cat frame.err)"
[ "$(png_size frame.png 2>/dev/null)" = 160x90 ] || fail "--frame wrote no 160x90 PNG"
"$bin" --frame 100 --out whole.png --size 160x90 --level 1 || fail "--level 1 exited $?"
cmp -s frame.png whole.png || fail "--level 1 is not the frame itself"
"$bin" --frame 100 --out level.png --size 160x90 --level 0.5 || fail "--level 0.5 exited $?"
[ "$(png_size level.png 2>/dev/null)" = 160x90 ] || fail "--level 0.5 wrote no 160x90 PNG"
cmp -s frame.png level.png && fail "--level 0.5 wrote the full-size frame"
"$bin" --frame 100 --out raw.png --size 160x90 --level 0.5 --level-raw || fail "--level-raw exited $?"
[ "$(png_size raw.png 2>/dev/null)" = 80x45 ] || fail "--level 0.5 --level-raw wrote no 80x45 PNG"

"$bin" --tracks 10 > tracks.out || fail "--tracks exited $?"
[ "$(head -n 1 tracks.out)" = "scene 0 local 10" ] || fail "--tracks header: $(head -n 1 tracks.out)"
names=$(tail -n +2 tracks.out | awk '{ printf "%s ", $1 }')
expected="uJitterCells uKaleido uFlicker uFogMode uOrigin uAngles uSaturation uGamma uLuminance uChromaticAberrationRadius "
[ "$names" = "$expected" ] || fail "--tracks names: $names"
[ "$(awk '$1 == "uOrigin" { print NF }' tracks.out)" = 4 ] || fail "uOrigin should print three values"

# The version is the CMake project's, with the commit when the source is a
# git checkout.
project_version=$(sed -n 's/^project(beatmarch VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
"$bin" --version > version.out 2> version.err || fail "--version exited $?"
expected="beatmarch $project_version"
git -C "$source_dir" rev-parse 2> /dev/null && expected+=" (commit *)"
[ -n "$project_version" ] && [[ $(cat version.out) == $expected ]] && [ "$(wc -l < version.out)" = 1 ] &&
  [ ! -s version.err ] || fail "--version said: $(cat version.out version.err), expected $expected"

"$bin" --size 12x > bad.out 2> bad.err
rc=$?
[ $rc = 2 ] || fail "a bad --size exited $rc"
[ "$(wc -l < bad.err)" = 1 ] || fail "a bad --size said: $(cat bad.err)"

# A working audio device and music file, so that the display is the only problem.
ffmpeg -loglevel error -f lavfi -i sine=duration=1 marvolt4.mp3 || fail "ffmpeg could not make a test MP3"
SDL_AUDIODRIVER=dummy "$bin" --windowed --size 160x90 > nodisplay.out 2> nodisplay.err
rc=$?
[ $rc = 1 ] || fail "no display exited $rc"
[ "$(wc -l < nodisplay.err)" = 1 ] && grep -q "^beatmarch: no display" nodisplay.err ||
  fail "no display said: $(cat nodisplay.err)"

[ $failures = 0 ] && echo "headless modes: all passed"
exit $failures

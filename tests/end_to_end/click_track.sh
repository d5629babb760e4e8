#!/usr/bin/env bash
# The click track (click_track, $1) checked against the demo (beatmarch, $2):
# a 44100 Hz mono MP3 as long as the 408 beats, with a click on each beat and
# the distinct sounds on the downbeats and on the beats where the demo starts
# a scene (click_onsets.py listens). A refused command line, a missing
# ffmpeg or a failing one says so in one line, leaves no file and keeps an
# existing track as it was.
demo=$(realpath "$2")
onsets="$(dirname "$(realpath "$0")")/click_onsets.py"
source "$(dirname "$0")/scratch.sh"
umask 022

# The scene starts that --list gives are the beats where the demo's own
# --tracks enters scenes 0, 1, 2 ... in turn, and its last beat shows the last.
starts=$("$bin" --list) || fail "--list exited $?"
scene=0
for beat in $starts; do
  said=$("$demo" --tracks "$beat" | head -n 1)
  [ "$said" = "scene $scene local 0" ] || fail "--list names beat $beat for scene $scene; the demo says \"$said\""
  scene=$((scene + 1))
done
said=$("$demo" --tracks 407 | head -n 1)
[ "${said%% local*}" = "scene $((scene - 1))" ] || fail "--list gives $scene scenes; the last beat shows \"$said\""

"$bin" track.mp3 2> track.err || fail "writing track.mp3 exited $?: $(cat track.err)"
[ -s track.err ] && fail "writing track.mp3 said: $(cat track.err)"
[ "$(stat -c %a track.mp3)" = 644 ] || fail "track.mp3 has mode $(stat -c %a track.mp3), not the umask's 644"
probed=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels:format=duration \
  -of default=noprint_wrappers=1 track.mp3 | sort | tr '\n' ' ')
case "$probed" in
  "channels=1 codec_name=mp3 duration="*" sample_rate=44100 ") ;;
  *) fail "track.mp3 is not 44100 Hz mono MP3: $probed" ;;
esac
# 408 beats at 146 BPM, plus the few tens of milliseconds that the encoder pads.
duration=$(sed 's/.*duration=\([0-9.]*\).*/\1/' <<< "$probed")
awk -v d="$duration" 'BEGIN { exit !(d >= 408 * 60 / 146 && d < 408 * 60 / 146 + 0.05) }' ||
  fail "track.mp3 lasts $duration s, not 167.67 s"
/usr/bin/python3 "$onsets" track.mp3 $starts > onsets.out || fail "listening to track.mp3: $(cat onsets.out)"
cat onsets.out

"$bin" --help | grep -q "^usage: click-track OUT.mp3" || fail "--help shows no usage"

# Refused and failed runs: exit code, words of the one line, arguments. An
# empty folder as PATH hides ffmpeg; a stand-in for it writes some of its
# file and fails as on a full disk. None of them may leave a file, or change
# the track written above.
mkdir folder.mp3 nothing failing
printf '#!/bin/sh\nfor out; do :; done\necho some > "$out"\necho "No space left on device" >&2\nexit 1\n' > failing/ffmpeg
chmod +x failing/ffmpeg
cp track.mp3 before.mp3
search=$PATH
refuse() {
  local code=$1 cause=$2
  shift 2
  env PATH="$search" "$bin" "$@" > refused.out 2> refused.err
  local rc=$?
  [ $rc = "$code" ] || fail "click_track $*: exit code $rc, expected $code: $(cat refused.err)"
  [ "$(wc -l < refused.err)" = 1 ] && grep -qF -- "$cause" refused.err ||
    fail "click_track $*: expected one line with \"$cause\", said: $(cat refused.err)"
}
refuse 2 "takes one output file"
refuse 2 "takes one output file" a.mp3 b.mp3
refuse 2 "unknown option --loud" --loud
refuse 2 "does not end in .mp3" track.wav
refuse 2 "the folder missing does not exist" missing/track.mp3
refuse 2 "folder.mp3 is a folder" folder.mp3
search="$work/nothing"
refuse 1 "ffmpeg was not found on PATH" new.mp3
search="$work/failing:$PATH"
refuse 1 "No space left on device" new.mp3
refuse 1 "No space left on device" track.mp3
cmp -s track.mp3 before.mp3 || fail "a failed run changed track.mp3"
left=$(find . -name '*.mp3' -type f ! -name track.mp3 ! -name before.mp3 -o -name '*partial*')
[ -z "$left" ] || fail "refused and failed runs left files: $left"

[ $failures = 0 ] && echo "click track: all passed"
exit $failures

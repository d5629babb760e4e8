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

"$bin" --help | grep -q "^usage: click-track \[--production DIR\] \[--timeline FILE.toml\] OUT.mp3" ||
  fail "--help shows no usage"

# A timeline file's own scenes ring: the production's first two scenes.
"$demo" --timeline-out all.toml && awk '/^# Scene 2,/ { exit } { print }' all.toml > two.toml
[ "$("$bin" --timeline two.toml --list | tr '\n' ' ')" = "0 16 " ] ||
  fail "--timeline two.toml --list: $("$bin" --timeline two.toml --list 2>&1 | tr '\n' ' ')"

# A production folder's tempo and scenes: the demo's first two scenes at 120
# beats a minute, 24 beats in 12 seconds.
"$demo" --production-out slower 2> /dev/null && cp two.toml slower/timeline.toml &&
  sed -i 's/^tempo = 146 /tempo = 120 /' slower/production.toml || fail "the slower production was not written"
[ "$("$bin" --production slower --list | tr '\n' ' ')" = "0 16 " ] || fail "--production slower --list"
"$bin" --production slower slower.mp3 || fail "--production slower wrote no track"
slower=$(ffprobe -v error -show_entries format=duration -of csv=p=0 slower.mp3)
awk -v d="$slower" 'BEGIN { exit !(d >= 12 && d < 12.05) }' || fail "the 120 BPM track lasts $slower s, not 12 s"
rm -rf slower slower.mp3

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

# A pipe or a device takes the track in place and stays the node it was (a
# pipe's reader gets the whole MP3); a 246-byte name is written end to end,
# its temporary name shortened to fit the folder. As root a node made here
# stands in for /dev/null, which a fault would replace; otherwise a link to
# /dev/null, which only root could replace.
mkdir special
mkfifo special/fifo.mp3
if [ "$(id -u)" = 0 ]; then mknod special/null.mp3 c 1 3; else ln -s /dev/null special/null.mp3; fi
long=special/$(printf 'n%.0s' {1..242}).mp3
for out in special/fifo.mp3 special/null.mp3 "$long"; do
  reader=""
  # Bounded: should the pipe be replaced, nothing would ever end the read.
  [ -p "$out" ] && { timeout 60 cat "$out" > got.mp3 & reader=$!; }
  before=$(stat -c '%F %i %t %T' "$out" 2> /dev/null)
  "$bin" "$out" 2> special.err || fail "click_track ${out:0:20}...: exit $?: $(cat special.err)"
  [ -n "$reader" ] && { wait $reader || fail "the reader of $out got no end of file"; }
  [ -z "$before" ] || [ "$(stat -c '%F %i %t %T' "$out")" = "$before" ] || fail "$out was replaced: $(ls -l "$out")"
done
# A pipe gets no seekable file's header (frame counts written last), so the
# bytes differ; the stream is the same MP3.
probed=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels \
  -of default=noprint_wrappers=1 got.mp3 | sort | tr '\n' ' ')
[ "$probed" = "channels=1 codec_name=mp3 sample_rate=44100 " ] || fail "the pipe's reader got $probed"
cmp -s "$long" track.mp3 || fail "the track under a 246-byte name differs from track.mp3"
[ "$(ls -A special | wc -l)" = 3 ] || fail "writing into special/ left $(ls -A special | cut -c 1-30)"
[ "$(stat -c '%F %t,%T' /dev/null)" = "character special file 1,3" ] || fail "/dev/null is now $(ls -l /dev/null)"

# A stop signal (Ctrl+C, SIGTERM, a closed terminal) while the encoder works
# leaves no file: a stand-in that takes its time holds the run until the
# signal is in.
mkdir slow stopped
printf '#!/bin/sh\ntouch "%s/slow/started"\nsleep 2\ncat > /dev/null\nfor out; do :; done\necho some > "$out"\n' \
  "$work" > slow/ffmpeg
chmod +x slow/ffmpeg
for signal in INT TERM HUP; do
  rm -f slow/started
  env --default-signal PATH="$work/slow:$PATH" "$bin" stopped/track.mp3 2> stopped.err &
  pid=$!
  for _ in $(seq 100); do [ -e slow/started ] && break; sleep 0.1; done
  kill -$signal $pid
  wait $pid
  rc=$?
  number=$(kill -l $signal)
  [ $rc = $((128 + number)) ] || fail "SIG$signal: exit $rc: $(cat stopped.err)"
  grep -q "stopped by signal $number; no file was written" stopped.err || fail "SIG$signal said: $(cat stopped.err)"
  [ -z "$(ls -A stopped)" ] || fail "SIG$signal left $(ls -A stopped)"
done

[ $failures = 0 ] && echo "click track: all passed"
exit $failures

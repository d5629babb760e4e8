#!/usr/bin/env bash
# --export end to end: PNG frames and a video with sound from a short range
# at a small size, parts that together equal one run byte for byte, a rerun
# that renders only what is missing or damaged, a folder that refuses
# another export's settings or a folder or link in a frame's place, a
# killed run's temporary frames cleared by its own part only, an interrupted
# export that leaves no partial file, and the failures (no ffmpeg, a full
# disk) as one line each.
source "$(dirname "$0")/scratch.sh"
# Beats 198 to 202 at 8 fps: frames 651 to 664, across the change from scene
# 10 to scene 11 at beat 200 (between frames 657 and 658). Scene 11 does not
# animate the kaleidoscope: it shows what scene 10 left in the programs.
range=(--size 32x18 --fps 8 --from 198 --to 202)
probe() { ffprobe -v error -count_frames -select_streams "$2" -show_entries "stream=$3" -of csv=p=0 "$1"; }
partials() { find "$work" -name '*.partial*' -o -name '*.tmp*' | head -1; }

# The music in each format the player takes, long enough to cover the
# range's seconds (81.4 to 83.1).
for format in mp3 ogg wav flac; do
  ffmpeg -v error -f lavfi -i sine=frequency=440:duration=90 "music.$format" ||
    fail "cannot make the test music as $format"
done

# Every file of a folder with its type, size, time and bytes' digest: what
# a refused run must leave as it was.
snapshot() { (cd "$1" && find . -printf '%p %y %s %T@\n' | sort && find . -type f -exec md5sum {} + | sort); }

# One run into a folder: 14 PNGs of 32x18, named by their global index, and
# the manifest of the settings that decide their pixels.
"$bin" --export whole "${range[@]}" 2> whole.err || fail "export to a folder exited $?: $(cat whole.err)"
(cd whole && ls *.png) > frames.txt
[ "$(wc -l < frames.txt)" = 14 ] || fail "expected 14 frames, got: $(ls whole | tr '\n' ' ')"
[ "$(head -1 frames.txt)" = 000651.png ] && [ "$(tail -1 frames.txt)" = 000664.png ] ||
  fail "frames are not 000651.png to 000664.png: $(ls whole | tr '\n' ' ')"
[ "$(probe whole/000658.png v:0 width,height)" = "32,18" ] || fail "frame size is $(probe whole/000658.png v:0 width,height)"
grep -qxE 'size 32x18' whole/beatmarch-export.txt && grep -qxE 'fps 8' whole/beatmarch-export.txt &&
  grep -qxE 'content [0-9a-f]{16}' whole/beatmarch-export.txt && grep -qxE 'timeline [0-9a-f]{16}' whole/beatmarch-export.txt &&
  [ "$(wc -l < whole/beatmarch-export.txt)" = 4 ] ||
  fail "the manifest reads: $(cat whole/beatmarch-export.txt)"

# Three parts (651-655, 656-660, 661-664) into one folder equal the single run
# byte for byte: the third starts in scene 11 and must first rebuild what
# scene 10 left in the programs. A rerun of a part with one frame deleted
# renders that frame alone.
for part in 1/3 2/3 3/3; do
  "$bin" --export parts "${range[@]}" --shard "$part" 2> part.err || fail "part $part exited $?: $(cat part.err)"
done
for frame in whole/*.png; do
  cmp -s "$frame" "parts/$(basename "$frame")" || fail "parts/$(basename "$frame") differs from the single run"
done
cmp -s whole/beatmarch-export.txt parts/beatmarch-export.txt || fail "the parts wrote another manifest"
[ "$(ls parts | wc -l)" = 15 ] || fail "the parts wrote $(ls parts | wc -l) files"
rm parts/000658.png
"$bin" --export parts "${range[@]}" --shard 2/3 2> rerun.err || fail "the rerun exited $?: $(cat rerun.err)"
grep -q "4 already there" rerun.err || fail "the rerun did not skip the frames present: $(cat rerun.err)"
cmp -s whole/000658.png parts/000658.png || fail "the rerun's frame differs"

# A killed run's temporary frames go with the next run of their own part;
# another part's may be a frame in flight, and stay.
touch parts/000652.png.partial-AbC123 parts/000662.png.partial-XyZ789
"$bin" --export parts "${range[@]}" --shard 1/3 2> stale.err || fail "a rerun of part 1 exited $?: $(cat stale.err)"
grep -q "all 5 frames are already in parts" stale.err || fail "a rerun of part 1 said: $(cat stale.err)"
[ ! -e parts/000652.png.partial-AbC123 ] || fail "part 1's stale temporary frame is still there"
[ -e parts/000662.png.partial-XyZ789 ] || fail "part 1 removed part 3's temporary frame"
rm parts/000662.png.partial-XyZ789

# Whatever stands in a frame's place and is not a complete PNG of the
# export's size is rendered again: the rerun leaves the folder equal to the
# uninterrupted one, byte for byte.
ffmpeg -v error -f lavfi -i color=red:size=32x18 -frames:v 1 red.jpg || fail "cannot make the test JPEG"
ffmpeg -v error -i whole/000658.png -vf scale=64:36 larger.png || fail "cannot make the test PNG"
cp -r whole damaged
kinds=(empty truncated jpeg random larger)
for i in "${!kinds[@]}"; do
  frame=damaged/$(printf '%06d.png' $((651 + i)))
  case ${kinds[i]} in
    empty) : > "$frame" ;;
    truncated) head -c 300 "whole/${frame#*/}" > "$frame" ;;
    jpeg) cp red.jpg "$frame" ;;
    random) head -c 2000 /dev/urandom > "$frame" ;;
    larger) cp larger.png "$frame" ;;
  esac
done
"$bin" --export damaged "${range[@]}" 2> damaged.err || fail "the rerun over damaged frames exited $?: $(cat damaged.err)"
grep -q "5 damaged, rendered again" damaged.err || fail "the rerun over damaged frames said: $(cat damaged.err)"
for i in "${!kinds[@]}"; do
  name=$(printf '%06d.png' $((651 + i)))
  cmp -s "whole/$name" "damaged/$name" || fail "a frame that was ${kinds[i]} is not rendered again"
done
diff -r whole damaged > /dev/null || fail "the repaired folder differs: $(diff -rq whole damaged)"

# A folder, a link or a pipe in a frame's place is not the export's to
# replace: one line naming it, exit 2, before any rendering; the folder as
# it was, a stale temporary frame of the part included.
for blocker in "folder:a folder" "link:a symbolic link" "dangling:a symbolic link" "fifo:a special file"; do
  IFS=: read -r kind says <<< "$blocker"
  rm -rf blocked && cp -r whole blocked && rm blocked/000655.png
  touch blocked/000652.png.partial-AbC123
  case $kind in
    folder) mkdir blocked/000655.png ;;
    link) ln -s "$work/whole/000655.png" blocked/000655.png ;;
    dangling) ln -s gone.png blocked/000655.png ;;
    fifo) mkfifo blocked/000655.png ;;
  esac
  before=$(snapshot blocked)
  timeout 60 "$bin" --export blocked "${range[@]}" 2> blocked.err
  rc=$?
  [ $rc = 2 ] || fail "$kind in a frame's place: exit $rc: $(cat blocked.err)"
  [ "$(wc -l < blocked.err)" = 1 ] && grep -qF "blocked/000655.png is $says, not a frame" blocked.err ||
    fail "$kind in a frame's place said: $(cat blocked.err)"
  [ "$(snapshot blocked)" = "$before" ] || fail "$kind in a frame's place: the folder changed"
done
rm -rf blocked

# Another export's settings, or a manifest that is none, are refused: one
# line naming both settings, exit 2, no frame touched.
before=$(snapshot whole)
for other in "64x36:8:whole holds an export at 32x18, 8 fps; this one is 64x36, 8 fps" \
  "32x18:4:whole holds an export at 32x18, 8 fps; this one is 32x18, 4 fps"; do
  IFS=: read -r size fps says <<< "$other"
  "$bin" --export whole --size "$size" --fps "$fps" --from 198 --to 202 --shard 1/2 2> other.err
  rc=$?
  [ $rc = 2 ] || fail "$size at $fps fps into whole: exit $rc: $(cat other.err)"
  [ "$(wc -l < other.err)" = 1 ] && grep -qF "$says" other.err || fail "$size at $fps fps into whole said: $(cat other.err)"
done
[ "$(snapshot whole)" = "$before" ] || fail "a refused export changed the folder"
for manifest in "content:another build of the demo" "garbage:is not an export's manifest" "folder:is a folder"; do
  IFS=: read -r kind says <<< "$manifest"
  rm -rf stamped && cp -r whole stamped && rm stamped/beatmarch-export.txt
  case $kind in
    content) sed 's/^content .*/content 0000000000000000/' whole/beatmarch-export.txt > stamped/beatmarch-export.txt ;;
    garbage) head -c 100 /dev/urandom > stamped/beatmarch-export.txt ;;
    folder) mkdir stamped/beatmarch-export.txt ;;
  esac
  before=$(snapshot stamped)
  "$bin" --export stamped "${range[@]}" 2> stamped.err
  rc=$?
  [ $rc = 2 ] || fail "a manifest of $kind: exit $rc: $(cat stamped.err)"
  [ "$(wc -l < stamped.err)" = 1 ] && grep -qF "$says" stamped.err || fail "a manifest of $kind said: $(cat stamped.err)"
  [ "$(snapshot stamped)" = "$before" ] || fail "a manifest of $kind: the folder changed"
done
rm -rf stamped

# A video with sound, from music of each format the player takes: 14 frames
# of 32x18 at 8 fps, 1.75 s, an audio stream (AAC, whatever the music was).
for row in mp3:mkv ogg:mp4 wav:mkv flac:mp4; do
  IFS=: read -r format container <<< "$row"
  clip=clip-$format.$container
  "$bin" --export "$clip" "${range[@]}" --music "music.$format" 2> video.err ||
    fail "export of $format music to .$container exited $?: $(cat video.err)"
  [ "$(probe "$clip" v:0 nb_read_frames)" = 14 ] || fail "$clip has $(probe "$clip" v:0 nb_read_frames) frames"
  [ "$(probe "$clip" v:0 width,height)" = "32,18" ] || fail "$clip is $(probe "$clip" v:0 width,height)"
  [ "$(probe "$clip" a:0 codec_name)" = aac ] || fail "$clip has no AAC audio stream: $(cat video.err)"
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$clip")
  awk -v d="$duration" 'BEGIN { exit !(d > 1.65 && d < 1.85) }' || fail "$clip lasts $duration s, not about 1.75"
done

# Without music the video is silent and says so once: a missing file, and
# one that is no music the player takes (ffmpeg might have muxed it).
echo "not music" > notes.txt
for row in "missing.mp3:cannot be opened" "notes.txt:is not MP3, OGG Vorbis, FLAC or WAV music"; do
  IFS=: read -r music says <<< "$row"
  "$bin" --export silent.mp4 "${range[@]}" --music "$music" 2> silent.err || fail "a silent export with $music exited $?"
  [ -z "$(probe silent.mp4 a:0 codec_type)" ] || fail "silent.mp4 with $music has an audio stream"
  [ "$(grep -c 'the music' silent.err)" = 1 ] && grep -qF "the music \"$music\" $says" silent.err ||
    fail "no line about the music $music: $(cat silent.err)"
done

# Failures: one line, non-zero, nothing under the final name.
echo "not a folder" > plain.txt
for bad in "plain.txt:2:is not a folder" "missing/clip.mp4:2:does not exist"; do
  IFS=: read -r out code cause <<< "$bad"
  "$bin" --export "$out" "${range[@]}" 2> bad.err
  rc=$?
  [ $rc = "$code" ] || fail "--export $out: exit $rc, expected $code"
  [ "$(wc -l < bad.err)" = 1 ] && grep -q "$cause" bad.err || fail "--export $out said: $(cat bad.err)"
done
[ -e missing ] && fail "a refused export made the folder missing/"
PATH=/nonexistent "$bin" --export noffmpeg.mp4 "${range[@]}" --music music.mp3 2> noffmpeg.err
rc=$?
[ $rc = 1 ] || fail "without ffmpeg: exit $rc"
grep -q "ffmpeg was not found on PATH" noffmpeg.err || fail "without ffmpeg it said: $(cat noffmpeg.err)"
[ -e noffmpeg.mp4 ] && fail "without ffmpeg a video appeared"
mkdir small
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=16k tmpfs small 2>/dev/null; then
  mounts+=("$work/small")
  "$bin" --export small/frames --size 160x90 --fps 8 --from 198 --to 202 2> full.err
  rc=$?
  [ $rc = 1 ] || fail "a full disk (PNGs): exit $rc"
  grep -q "No space left on device" full.err || fail "a full disk (PNGs) said: $(cat full.err)"
  "$bin" --export small/clip.mp4 --size 320x180 --fps 30 --from 100 --to 110 2> fullvideo.err
  rc=$?
  [ $rc = 1 ] || fail "a full disk (video): exit $rc"
  grep -q "no video was written" fullvideo.err || fail "a full disk (video) said: $(cat fullvideo.err)"
  [ -e small/clip.mp4 ] && fail "a full disk left small/clip.mp4"
  [ -z "$(find small -name '.*partial*')" ] || fail "a full disk left $(find small -name '.*partial*')"
else
  echo "skipped: no tiny file system here"
fi

# Interrupted: non-zero, every PNG there is whole, no temporary file left;
# the video is not written at all. (A job put in the background by a script
# starts with SIGINT ignored, and keeps it so unless told otherwise.)
for out in stopped stopped.mp4; do
  env --default-signal=INT "$bin" --export "$out" --size 64x36 --fps 60 --from 0 --to 400 2> stop.err &
  pid=$!
  for _ in $(seq 100); do grep -q "exporting" stop.err 2>/dev/null && break; sleep 0.1; done
  sleep 1
  kill -INT $pid
  wait $pid
  rc=$?
  [ $rc = 130 ] || fail "$out: Ctrl+C gave exit $rc: $(cat stop.err)"
  grep -q "stopped by signal 2" stop.err || fail "$out: no line about the stop: $(cat stop.err)"
done
[ -e stopped.mp4 ] && fail "an interrupted video was left under its name"
for frame in stopped/*.png; do
  [ -e "$frame" ] || continue
  [ "$(probe "$frame" v:0 width,height)" = "64,36" ] || fail "$frame is not a whole 64x36 PNG"
done
[ -z "$(partials)" ] || fail "an interrupted export left $(partials)"

[ $failures = 0 ] && echo "export: all passed"
exit $failures

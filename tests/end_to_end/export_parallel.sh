#!/usr/bin/env bash
# tools/export-parallel and tools/export-join with the real binary: two
# shards on this machine make a video of every selected frame, with the
# music from the first frame's time; a rerun over two ssh hosts renders the
# frames that went missing; joins that cannot work (a frame missing or
# damaged, another frame rate, a frame lost in encoding, a signal) end with
# one line and leave no file; the container follows the name's ending in
# any case, and a name as long as the folder takes works.
set -u
bin=$(realpath "$1")
tools=$(realpath "$(dirname "$0")/../../tools")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Every path below holds a space, a replacement string of GNU parallel and
# shell syntax: each must reach the binary, ssh's shell and ffmpeg as is.
dir="$work/out {} {.} \$(x) 'q'"
mkdir "$dir"
cd "$dir" || exit 1

# The frames an export selects: k / fps seconds is beat k * 146 / (60 * fps),
# kept when from <= beat < to.
fps=4 from=100 to=104
expected=$(awk -v f=$from -v t=$to -v fps=$fps 'BEGIN {
  for (k = 0; k * 146 < t * 60 * fps; k++) if (k * 146 >= f * 60 * fps) printf "%06d.png\n", k }')
first=$(head -n 1 <<< "$expected")
first=$((10#${first%.png}))
# The frames and the export's manifest.
expected_files=$(printf '%s\nbeatmarch-export.txt' "$expected")

# Music that is silent up to the first frame's time and a tone after it:
# audible in the video only if it starts at that offset.
offset=$(awk -v k=$first -v fps=$fps 'BEGIN { print k / fps }')
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=$((first / fps + 5)),volume=volume=0:enable='lt(t,$offset)'" \
  -c:a libmp3lame music.mp3 || fail "ffmpeg could not make the test music"

# "codec,width,height,pix_fmt,frames" of the video stream, then the audio's
# codec, or nothing.
video_info() {
  ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=codec_name,width,height,pix_fmt,nb_read_frames -of csv=p=0 "$1"
  ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$1"
}

"$tools/export-parallel" --bin "$bin" --hosts : --shards 2 --fps $fps --size 32x18 --from $from --to $to \
  --frames frames --out demo.mp4 --music music.mp3 2> parallel.err ||
  fail "export-parallel exited $?: $(cat parallel.err)"
[ "$(ls frames)" = "$expected_files" ] || fail "the frames folder holds: $(ls frames | tr '\n' ' ')"
info=$(video_info demo.mp4 2>&1)
[ "$info" = "h264,32,18,yuv420p,$(wc -l <<< "$expected")"$'\n'aac ] || fail "the video: $info"
loudness=$(ffmpeg -nostdin -i demo.mp4 -map 0:a -af volumedetect -f null - 2>&1 | sed -n 's/.*mean_volume: \([-0-9.]*\) dB/\1/p')
awk -v l="${loudness:--999}" 'BEGIN { exit !(l > -40) }' || fail "the music is silent in the video (${loudness:-no} dB): not from the first frame's time"
durations=$(ffprobe -v error -show_entries stream=duration -of csv=p=0 demo.mp4 | tr '\n' ' ')
awk -v d="$durations" 'BEGIN { split(d, s, " "); exit !(s[2] <= s[1] + 0.05) }' ||
  fail "the audio outlasts the video: $durations"

# Two frames gone, then the same export as a Matroska file over two "hosts":
# an ssh that runs the command here as sshd would: in the home folder,
# through the login shell, with SHELL set (GNU parallel's remote side runs
# the job with $SHELL; CI starts without one).
rm "frames/$(head -n 1 <<< "$expected")" "frames/$(tail -n 1 <<< "$expected")"
cat > "$work/ssh" << 'EOF'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do case $1 in -l | -p | -o | -i | -S) shift 2 ;; -*) shift ;; *) break ;; esac; done
echo "$1" >> "${0%/*}/hosts.log"
shift
[ "${1-}" = -- ] && shift
SHELL=$(getent passwd "$(id -u)" | cut -d: -f7)
export SHELL=${SHELL:-/bin/sh}
cd ~ || exit 255
exec "$SHELL" -c "$*"
EOF
chmod +x "$work/ssh"
PARALLEL_SSH="$work/ssh" "$tools/export-parallel" --bin "$bin" --hosts alpha,someone@beta --shards 2 --fps $fps \
  --size 32x18 --from $from --to $to --frames frames --out demo.mkv 2> hosts.err ||
  fail "export-parallel over two hosts exited $?: $(cat hosts.err)"
[ "$(ls frames)" = "$expected_files" ] || fail "the rerun left the frames folder with: $(ls frames | tr '\n' ' ')"
[ "$(sort -u "$work/hosts.log" 2> /dev/null | tr '\n' ' ')" = "alpha beta " ] ||
  fail "the shards did not run on both hosts: $(cat "$work/hosts.log" 2> /dev/null)"
info=$(video_info demo.mkv 2>&1)
[ "$info" = "h264,32,18,yuv420p,$(wc -l <<< "$expected")" ] || fail "the Matroska video: $info"

# Runs one command that must fail: `$1` names the case, `$2` the exit code,
# `$3` what its single line on stderr must hold; no file may appear in out/.
mkdir out gap empty truncated link larger bare
cp frames/* gap/
missing=$(sed -n 3p <<< "$expected")
rm "gap/$missing"
# A frame damaged in each way the join must see before ffmpeg does; the last
# one without the manifest, whose size then comes from the first frame.
damaged=$(sed -n 4p <<< "$expected")
for folder in truncated link larger bare; do cp frames/* $folder/; done
head -c 300 "frames/$damaged" > "truncated/$damaged"
ln -sf "$PWD/frames/$damaged" "link/$damaged"
ffmpeg -loglevel error -y -i "frames/$damaged" -vf scale=64:36 "larger/$damaged"
cp "larger/$damaged" "bare/$damaged"
rm bare/beatmarch-export.txt
# An ffmpeg that encodes only the first frame, and one that never ends (its
# pid in $work/encoder.pid): stand-ins for a frame lost and a long encode.
mkdir "$work/lossy" "$work/endless"
printf '#!/usr/bin/env bash\nexec /usr/bin/ffmpeg "${@:1:$#-1}" -frames:v 1 "${@: -1}"\n' > "$work/lossy/ffmpeg"
printf '#!/bin/sh\necho $$ > "%s/encoder.pid"\nexec sleep 60\n' "$work" > "$work/endless/ffmpeg"
chmod +x "$work/lossy/ffmpeg" "$work/endless/ffmpeg"
refuse() {
  local what=$1 code=$2 says=$3
  shift 3
  "$@" > /dev/null 2> refused.err
  local rc=$?
  [ $rc = "$code" ] || fail "$what: exit code $rc, expected $code: $(cat refused.err)"
  [ "$(wc -l < refused.err)" = 1 ] && grep -qF -- "$says" refused.err ||
    fail "$what: expected one line with \"$says\", said: $(cat refused.err)"
  [ -z "$(ls -A out)" ] || fail "$what: left $(ls -A out)"
}
refuse "a missing frame" 1 "frame $missing is missing" "$tools/export-join" gap $fps out/demo.mp4 music.mp3
refuse "a truncated frame" 1 "frame $damaged in $PWD/truncated is not a complete PNG" \
  "$tools/export-join" truncated $fps out/demo.mp4
refuse "a link for a frame" 1 "frame $damaged in $PWD/link is a symbolic link" "$tools/export-join" link $fps out/demo.mp4
refuse "a frame of another size" 1 "frame $damaged in $PWD/larger is 64x36, not 32x18 like the manifest" \
  "$tools/export-join" larger $fps out/demo.mp4
refuse "a frame of another size, no manifest" 1 "is 64x36, not 32x18 like the first frame" \
  "$tools/export-join" bare $fps out/demo.mp4
refuse "another frame rate" 2 "holds frames at $fps fps, not 8" "$tools/export-join" frames 8 out/demo.mp4
refuse "a frame lost in encoding" 1 "the video holds 1 frames instead of the $(wc -l <<< "$expected")" \
  env PATH="$work/lossy:$PATH" "$tools/export-join" frames $fps out/demo.mp4
refuse "no frames" 1 "no frames" "$tools/export-join" empty $fps out/demo.mp4
refuse "a bad frame rate" 2 "FPS must be" "$tools/export-join" frames 0 out/demo.mp4
refuse "another container" 2 ".mp4 or .mkv" "$tools/export-join" frames $fps out/demo.avi
refuse "no --fps" 2 "--fps is required" "$tools/export-parallel" --bin "$bin" --out out/demo.mp4
refuse "no binary" 1 "no beatmarch binary at" "$tools/export-parallel" --bin out/beatmarch --fps $fps --out out/demo.mp4

# Stopped by a signal while encoding: ffmpeg stopped too, no temporary
# video or log left, 128 + the signal.
mkdir scratch
for stop in HUP:129 INT:130 TERM:143; do
  IFS=: read -r signal code <<< "$stop"
  rm -f "$work/encoder.pid"
  PATH="$work/endless:$PATH" TMPDIR="$PWD/scratch" env --default-signal=HUP,INT,TERM \
    "$tools/export-join" frames $fps out/demo.mp4 2> stopped.err &
  join=$!
  for _ in $(seq 100); do [ -s "$work/encoder.pid" ] && break; sleep 0.1; done
  kill -$signal $join
  wait $join
  rc=$?
  [ $rc = "$code" ] || fail "SIG$signal: exit code $rc, expected $code: $(cat stopped.err)"
  ! kill -0 "$(cat "$work/encoder.pid" 2> /dev/null)" 2> /dev/null || fail "SIG$signal: ffmpeg still runs"
  left=$(find out scratch -mindepth 1)
  [ -z "$left" ] || fail "SIG$signal: left $left"
done

# The container follows the name's ending in either case, through the
# launcher too (the frames are all there: the shards render nothing); a
# name as long as the folder takes gets a temporary name that fits.
long=$(printf 'v%.0s' $(seq 242))
for video in "upper.MKV:matroska" "upper.MP4:mp4" "$long.mp4:mp4"; do
  IFS=: read -r name format <<< "$video"
  "$tools/export-parallel" --bin "$bin" --shards 2 --fps $fps --size 32x18 --from $from --to $to \
    --frames frames --out "out/$name" 2> named.err || fail "a video named ${name:0:20}...: exit $?: $(cat named.err)"
  got=$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "out/$name" 2>&1)
  [[ $got == *$format* ]] || fail "a video named ${name:0:20}... is $got, not $format"
  rm -f "out/$name"
done
[ -z "$(ls -A out)" ] || fail "the named videos left $(ls -A out)"

# A size the binary refuses: each shard says why, and the exit code is the
# binary's.
"$tools/export-parallel" --bin "$bin" --shards 2 --fps $fps --size 32xx --frames bad > /dev/null 2> bad.err
rc=$?
[ $rc = 2 ] || fail "a refused size: exit code $rc, expected 2: $(cat bad.err)"
[ "$(tail -n 1 bad.err)" = "export-parallel: a shard refused its command line" ] ||
  fail "a refused size said: $(cat bad.err)"

# Without GNU parallel: every other command is still there.
mkdir path
cp -s /usr/bin/* path/ 2> /dev/null
rm -f path/parallel
refuse "no GNU parallel" 1 "GNU parallel is not installed" \
  env PATH="$PWD/path" bash "$tools/export-parallel" --bin "$bin" --fps $fps --out out/demo.mp4

[ $failures = 0 ] && echo "export with GNU parallel: all passed"
exit $failures

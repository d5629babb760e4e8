#!/usr/bin/env bash
# The music in a window under Xvfb, played by SDL's dummy audio driver in
# real time. With --clock audio, music that ends a few beats before the
# timeline hands the beats back to the tick counter: the demo still ends by
# itself after beat 408, and development mode goes on to the last beat, its
# title saying that the music ended. The music is streamed: a three-hour file
# costs the memory of a ten-second one, and a 40 GB file of nothing is
# refused at once with one line.
source "$(dirname "$0")/scratch.sh"
trap 'cleanup; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null' EXIT

exec 3> display.txt
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 2> xvfb.err &
xvfb=$!
for _ in $(seq 50); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=:$(cat display.txt)
export SDL_AUDIODRIVER=dummy

# What a run says besides the note about the CPU renderer.
said() { grep -v 'OpenGL renders on the CPU' "$1"; }

# 164 seconds of music: it ends at beat 399.07 of the timeline's 408.
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=164" -ac 1 -b:a 8k short.mp3 ||
  fail "ffmpeg could not make the short music"

# 1. The player ends by itself, whether the music runs out while it plays or
# the start lies past its end, and not before the beats left have played.
for run in "395:the music runs out while it plays" "402:the start lies past the music's end"; do
  IFS=: read -r start what <<< "$run"
  began=$(date +%s.%N)
  timeout 60 "$bin" --windowed --size 64x36 --start "$start" --clock audio --music short.mp3 2> player.err
  rc=$?
  took=$(awk -v b="$began" -v e="$(date +%s.%N)" 'BEGIN { print e - b }')
  [ $rc = 0 ] || fail "--start $start, $what: exit $rc (124: still playing after 60 s): $(said player.err)"
  awk -v t="$took" -v beats=$((408 - start)) 'BEGIN { exit !(t >= beats * 60 / 146 - 0.1) }' ||
    fail "--start $start, $what: ended after $took s, before its $((408 - start)) beats had played"
  [ -z "$(said player.err)" ] || fail "--start $start, $what: said $(said player.err)"
done

# 2. Development mode: the beat goes on from where the music ran out to the
# last beat, where it pauses; the title says the music ended.
"$bin" --dev --windowed --size 64x36 --start 395 --clock audio --music short.mp3 2> dev.err &
dev=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^beatmarch' 2> /dev/null | head -n 1)
title() { xdotool getwindowname "$window" 2> /dev/null; }
beat() { sed -n 's/.* · beat \([0-9.]*\) · .*/\1/p' <<< "$1"; }
at_the_end=' · beat 408\.00 · .* · paused · music ended$'
if [ -z "$window" ]; then
  fail "no development window: $(said dev.err)"
  kill -9 $dev
else
  ended_at="" last=""
  for _ in $(seq 300); do
    last=$(title)
    [[ $last == *"music ended"* ]] && [ -z "$ended_at" ] && ended_at=$(beat "$last")
    [[ $last =~ $at_the_end ]] && break
    sleep 0.2
  done
  [[ $last =~ $at_the_end ]] || fail "development mode did not reach the end: \"$last\""
  # The title is rewritten four times a second with the beat of the frame
  # just shown, which a loaded machine (or a sanitizer's build) may have
  # begun a few tenths of a second before the music ended; the beat moves
  # 2.4 a second.
  awk -v b="${ended_at:-0}" 'BEGIN { exit !(b >= 398 && b < 403) }' ||
    fail "the title said the music ended at beat ${ended_at:-never} (it ends at 399.07)"
  xdotool key --window "$window" Escape
  for _ in $(seq 100); do kill -0 $dev 2> /dev/null || break; sleep 0.1; done
  kill -0 $dev 2> /dev/null && { fail "Escape did not end development mode"; kill -9 $dev; }
fi
wait $dev
rc=$?
[ $rc = 0 ] || fail "development mode exited $rc: $(said dev.err)"
[ -z "$(said dev.err)" ] || fail "development mode said $(said dev.err)"

# 3. Memory: three hours of music (a minute's MP3 repeated, without encoding
# it again) against ten seconds, from beat 404: the long one plays its last
# beats, the short one is over. Decoded whole at 44100 Hz the long one would
# take 950 MB more.
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=60" -ac 1 -b:a 8k minute.mp3 &&
  ffmpeg -loglevel error -stream_loop 179 -i minute.mp3 -c copy long.mp3 &&
  ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=10" -ac 1 -b:a 8k ten.mp3 ||
  fail "ffmpeg could not make the long and the short music"
peak_kb() {
  /usr/bin/time -f 'peak %M' "$bin" --windowed --size 16x9 --start 404 --music "$1" 2> "$1.err" > /dev/null
  sed -n 's/^peak \([0-9]*\)$/\1/p' "$1.err"
}
ten_kb=$(peak_kb ten.mp3)
long_kb=$(peak_kb long.mp3)
# A sanitizer's build keeps freed memory aside for a while, some megabytes
# more for the longer decode, and the programs specialised per scene compile
# in the background as playing starts, a run ending before or after more of
# them (up to 140 MB apart there); all far from what decoding it whole
# would take.
[ -n "$ten_kb" ] && [ -n "$long_kb" ] && [ $((long_kb - ten_kb)) -lt 262144 ] ||
  fail "peak memory with three hours of music: ${long_kb:-?} kB, with ten seconds: ${ten_kb:-?} kB"
grep -qv -e '^peak' -e 'OpenGL renders on the CPU' long.mp3.err && fail "the long music: $(cat long.mp3.err)"

# 4. A 40 GB sparse file of zeros is no music: one line, and the demo plays
# silent to its end.
truncate -s 40G sparse.mp3 || fail "cannot make a sparse file"
timeout 60 "$bin" --windowed --size 16x9 --start 407 --music sparse.mp3 2> sparse.err
rc=$?
[ $rc = 0 ] || fail "the sparse file: exit $rc: $(said sparse.err)"
[ "$(said sparse.err)" = 'beatmarch: the music "sparse.mp3" is not MP3, OGG Vorbis, FLAC or WAV music; the demo runs silent' ] ||
  fail "the sparse file: said $(said sparse.err)"

[ $failures = 0 ] && echo "music: all passed"
exit $failures

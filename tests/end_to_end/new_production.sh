#!/usr/bin/env bash
# --new end to end: it writes a production into a new folder, and refuses a
# folder that holds anything, a file in the folder's place and any other
# option, each with one line (exit 2). What it writes plays at once: a
# frame on a flash and one just before it, neither black nor one flat
# colour, the flash the brighter; --tracks lists the tracks its timeline
# drives; an export of its first 8 beats has the frames that many beats take;
# a copy of the program beside it plays it without --production.
lattice=$(realpath "$(dirname "$0")/../../examples/lattice_tunnel")
source "$(dirname "$0")/scratch.sh"

# The mean and the spread (max - min) of a PNG's 8-bit RGB samples, as the
# program writes them (no interlace; any of the five row filters).
png_stats() {
  python3 - "$1" << 'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
assert depth == 8 and colour == 2, "not 8-bit RGB"
idat, at = b"", 8
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        idat += data[at + 8:at + 8 + length]
    at += 12 + length
raw, stride, rows, previous = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for x in range(stride):
        a = line[x - 3] if x >= 3 else 0
        b, c = previous[x], previous[x - 3] if x >= 3 else 0
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        paeth = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
        line[x] = (line[x] + (0, a, b, (a + b) // 2, paeth)[kind]) & 255
    rows.append(line)
    previous = line
samples = b"".join(rows)
print(sum(samples) / len(samples), max(samples) - min(samples))
PY
}

"$bin" --new mine > new.out 2> new.err || fail "--new into a new folder exited $?: $(cat new.err)"
[ -f mine/production.toml ] && [ -f mine/timeline.toml ] && [ -n "$(ls mine/shaders/*.glsl 2> /dev/null)" ] ||
  fail "--new wrote no production.toml, timeline.toml and shaders/: $(ls -R mine 2>&1)"

# Refusals: the folder's content and the files of another run stay as they were.
echo "mine" > taken
before=$(ls -lR mine taken | md5sum)
while IFS='|' read -r what args; do
  # shellcheck disable=SC2086 # the arguments are words
  "$bin" $args > refused.out 2> refused.err
  rc=$?
  [ $rc = 2 ] && [ "$(wc -l < refused.err)" = 1 ] && [ ! -s refused.out ] ||
    fail "--new into $what: exit $rc, $(wc -l < refused.err) lines: $(cat refused.err)"
done << 'CASES'
the folder it wrote (now not empty)|--new mine
a file in the folder's place|--new taken
a new folder, with --size|--new other --size 160x90
a new folder, with --production|--new other --production mine
CASES
[ "$(ls -lR mine taken | md5sum)" = "$before" ] && [ ! -e other ] || fail "a refused --new changed the files"

# Beat 8 brings a bar's first hit; 7.9 lies in the quiet before it, the
# camera nearly where it is at 8.05.
for beat in 7.9 8.05; do
  "$bin" --production mine --size 160x90 --frame $beat --out "frame-$beat.png" 2> frame.err ||
    fail "--frame $beat exited $?: $(cat frame.err)"
done
if [ -f frame-7.9.png ] && [ -f frame-8.05.png ]; then
  read -r quiet quiet_spread < <(png_stats frame-7.9.png)
  read -r hit hit_spread < <(png_stats frame-8.05.png)
  awk -v q="$quiet" -v qs="$quiet_spread" -v h="$hit" -v hs="$hit_spread" \
    'BEGIN { exit !(q > 30 && h > 30 && qs > 64 && hs > 64 && h > q + 10) }' ||
    fail "frames at 7.9 and 8.05: means $quiet and $hit, spreads $quiet_spread and $hit_spread" \
      "(each should be no flat colour, above black, and the flash the brighter)"
fi

"$bin" --production mine --tracks 8.05 > tracks.txt 2> tracks.err || fail "--tracks exited $?: $(cat tracks.err)"
for uniform in uOrigin uAngles uFlash uSun uExposure; do
  grep -q "^$uniform " tracks.txt || fail "--tracks lists no $uniform: $(cat tracks.txt)"
done

# 8 beats at 120 BPM are 4 seconds: 16 frames at 4 per second.
"$bin" --production mine --size 160x90 --export frames --fps 4 --to 8 2> export.err ||
  fail "--export exited $?: $(cat export.err)"
[ "$(ls frames 2> /dev/null | grep -c '^[0-9]*\.png$')" = 16 ] ||
  fail "the export holds $(ls frames 2> /dev/null | grep -c '\.png$') frames, not 16"

# A copy of the program beside the production plays it with no --production,
# from any working folder, as a packaged production starts; --production
# names another over it.
cp -- "$bin" mine/beatmarch
mkdir elsewhere
(cd elsewhere && ../mine/beatmarch --tracks 8.05) > beside.txt 2> beside.err || fail "beside: exited $?: $(cat beside.err)"
cmp -s beside.txt tracks.txt || fail "the program beside the production lists: $(head -3 beside.txt)"
"$bin" --production "$lattice" --tracks 8.05 > lattice.txt
(cd elsewhere && ../mine/beatmarch --production "$lattice" --tracks 8.05) > named.txt 2> named.err
[ -s lattice.txt ] && cmp -s named.txt lattice.txt && ! cmp -s lattice.txt tracks.txt ||
  fail "beside the production, --production $lattice lists: $(head -3 named.txt) $(cat named.err)"

exit $failures

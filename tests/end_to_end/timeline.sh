#!/usr/bin/env bash
# --timeline and --timeline-out end to end: the built-in timeline written as a
# file plays exactly as the built-in tables (frames, track values, an export
# and its folder's manifest, byte for byte), and so does one that gives the
# pass lists by their starts, as older files do; a shorter file's own length
# bounds the beats and the export; a file that does not read stops every mode
# with one line naming the file, line and column before anything is made.
source "$(dirname "$0")/scratch.sh"

"$bin" --timeline-out production.toml 2> out.err || fail "--timeline-out exited $?: $(cat out.err)"
grep -q '^# Scene 19, list B, from beat ' production.toml || fail "--timeline-out wrote no scene comments"
[ "$(grep -c '^pass_list = "[ABC]"$' production.toml)" = "$(grep -c '^pass_list' production.toml)" ] ||
  fail "--timeline-out wrote a pass list by other than its name: $(grep '^pass_list' production.toml | sort -u)"

# The file the production was written to plays as the production does.
for beat in 0 123.5 300.25; do
  "$bin" --frame "$beat" --size 32x18 --out built-in.png && "$bin" --timeline production.toml --frame "$beat" \
    --size 32x18 --out from-file.png && cmp -s built-in.png from-file.png || fail "--frame $beat differs from the file"
  cmp -s <("$bin" --tracks "$beat") <("$bin" --timeline production.toml --tracks "$beat") ||
    fail "--tracks $beat differs from the file"
done
range=(--size 16x9 --fps 4 --from 198 --to 201)
"$bin" --export built-in "${range[@]}" 2> /dev/null && "$bin" --timeline production.toml --export from-file "${range[@]}" \
  2> /dev/null || fail "the exports failed"
diff -r built-in from-file > /dev/null || fail "an export from the file differs from the built-in one"
# Written from itself, the file is the same file.
"$bin" --timeline production.toml --timeline-out again.toml && cmp -s production.toml again.toml ||
  fail "the file written from the file differs"

# A file that gives the pass lists by their starts, as files did before the
# lists had names, plays the same and is written out with the names.
sed 's/^pass_list = "A"$/pass_list = 0/; s/^pass_list = "B"$/pass_list = 48/; s/^pass_list = "C"$/pass_list = 96/' \
  production.toml > starts.toml
grep -q '^pass_list = 48$' starts.toml && ! grep -q '^pass_list = "' starts.toml || fail "starts.toml still names a list"
for beat in 20 230 330; do
  "$bin" --timeline starts.toml --frame "$beat" --size 32x18 --out starts.png && "$bin" --frame "$beat" --size 32x18 \
    --out built-in.png && cmp -s built-in.png starts.png || fail "--frame $beat differs with the lists' starts"
done
"$bin" --timeline starts.toml --timeline-out starts-out.toml && cmp -s production.toml starts-out.toml ||
  fail "the file with the lists' starts is written out otherwise"

# The first two scenes: 24 beats, which bound the beats the options take and
# the export's frames.
awk '/^# Scene 2,/ { exit } { print }' production.toml > short.toml
"$bin" --timeline short.toml --tracks 23.5 > /dev/null || fail "--tracks 23.5 on the short timeline exited $?"
"$bin" --timeline short.toml --tracks 40 2> beyond.err
rc=$?
[ $rc = 2 ] && grep -qx 'beatmarch: --tracks: beat 40 lies outside the timeline (0 to 24)' beyond.err ||
  fail "--tracks 40 past the short timeline: exit $rc: $(cat beyond.err)"
"$bin" --timeline short.toml --export short --size 8x8 --fps 1 2> /dev/null || fail "the short export failed"
[ "$(ls short | grep -c png)" = 10 ] || fail "the short export holds $(ls short | grep -c png) frames, not 10 (24 beats at 1 fps)"
"$bin" --export short --size 8x8 --fps 1 2> mixed.err
rc=$?
[ $rc = 2 ] && grep -q "holds an export.*(another timeline; use another folder)" mixed.err ||
  fail "the built-in timeline into the short one's folder: exit $rc: $(cat mixed.err)"

# A file written out from a file is the same timeline, though it drops the
# floats nothing reads (a lone key's tangents): an export resumes with it.
printf '[[scene]]\nlength = 4\npass_list = "A"\n[[scene.track]]\nuniform = "uGamma"\nx = [[0, 1, 6, 1]]\n' > lone.toml
"$bin" --timeline lone.toml --export lone --size 8x8 --fps 1 --to 2 2> /dev/null &&
  "$bin" --timeline lone.toml --timeline-out lone-out.toml &&
  "$bin" --timeline lone-out.toml --export lone --size 8x8 --fps 1 2> resumed.err ||
  fail "an export resumed with the written-out file: $(cat resumed.err)"

# The file read is never the file written: its comments would be lost.
cp production.toml kept.toml
"$bin" --timeline kept.toml --timeline-out ./kept.toml 2> same.err
rc=$?
[ $rc = 2 ] && grep -qx "beatmarch: --timeline-out would write over --timeline's file kept.toml; give it another name" same.err &&
  cmp -s production.toml kept.toml || fail "--timeline F --timeline-out F: exit $rc: $(cat same.err)"

# Files that do not read: one line naming the file, line and column; nothing made.
sed 's/^length = 16$/length = 0/' production.toml > zero.toml
sed '0,/^pass_list = "C"$/s//pass_list = "D"/' production.toml > list.toml
sed '0,/uniform = "uJitterCells"/s//uniform = "uNoSuchThing"/' production.toml > unknown.toml
printf 'junk = [\n' > syntax.toml
mkdir folder.toml
for bad in "zero.toml|zero.toml:5:10: scene 0: length must be a number of beats above 0" \
  "list.toml|list.toml:6:13: scene 0: pass_list must name a pass list of the render graph: \"A\", \"B\" or \"C\"" \
  "unknown.toml|unknown.toml:" "syntax.toml|syntax.toml:1:" "missing.toml|missing.toml: no such file" \
  "folder.toml|folder.toml: "; do
  IFS='|' read -r file line <<< "$bad"
  for mode in "--frame 10 --size 8x8 --out made.png" "--tracks 10" "--export made --fps 1 --size 8x8" \
    "--dev --windowed --size 8x8" "--timeline-out made.toml"; do
    "$bin" --timeline "$file" $mode 2> bad.err
    rc=$?
    [ $rc = 2 ] && [ "$(wc -l < bad.err)" = 1 ] && grep -q "^beatmarch: $line" bad.err ||
      fail "--timeline $file $mode: exit $rc: $(cat bad.err)"
  done
done
[ -e made.png ] || [ -e made ] || [ -e made.toml ] && fail "a refused timeline made a file"

[ $failures = 0 ] && echo "timeline files: all passed"
exit $failures

#!/usr/bin/env bash
# Productions as folders end to end: the demo written out with
# --production-out plays from its folder exactly as built in (frames, track
# values, exported frames, byte for byte) and writes itself out again to the
# same files; --shaders renders edited shader files in every mode; a folder
# that will not do stops the run with one line before anything is made.
source "$(dirname "$0")/scratch.sh"

"$bin" --production-out demo 2> out.err || fail "--production-out exited $?: $(cat out.err)"
[ -f demo/production.toml ] && [ -f demo/timeline.toml ] && [ -f demo/shaders/post/GradeMain.glsl ] ||
  fail "--production-out wrote: $(cd demo && find . -type f | sort | head)"

for beat in 0 150.5 260 350 407.9; do
  "$bin" --frame "$beat" --size 32x18 --out built-in.png && "$bin" --production demo --frame "$beat" \
    --size 32x18 --out folder.png && cmp -s built-in.png folder.png || fail "--frame $beat differs from the folder's"
done
cmp -s <("$bin" --tracks 300) <("$bin" --production demo --tracks 300) || fail "--tracks 300 differs from the folder's"
range=(--size 16x9 --fps 4 --from 226 --to 228)
"$bin" --export built-in "${range[@]}" 2> /dev/null && "$bin" --production demo --export folder "${range[@]}" \
  2> /dev/null || fail "the exports failed"
diff -r -x beatmarch-export.txt built-in folder > /dev/null || fail "the folder's exported frames differ from the demo's"
cmp -s <(grep -v '^content\|^timeline' built-in/beatmarch-export.txt) \
  <(grep -v '^content\|^timeline' folder/beatmarch-export.txt) || fail "the manifests differ beyond the digests"

# The folder written from the folder is the same folder.
"$bin" --production demo --production-out again 2> /dev/null && diff -r demo again > /dev/null ||
  fail "the folder written from the folder differs: $(diff -r demo again | head -5)"

# --shaders outside development mode: an unchanged copy draws the same
# frame, an edited one another.
cp -r "$(dirname "$0")/../../shaders" edited
"$bin" --shaders edited --frame 150.5 --size 32x18 --out same.png && "$bin" --frame 150.5 --size 32x18 --out demo.png &&
  cmp -s same.png demo.png || fail "--shaders with the repository's files drew another frame"
sed -i 's/outColor0 = vec4(colour, 1.0);/outColor0 = vec4(colour.bgr, 1.0);/' edited/post/GradeMain.glsl
"$bin" --shaders edited --frame 150.5 --size 32x18 --out swapped.png && ! cmp -s swapped.png demo.png ||
  fail "--shaders with an edited grading drew the same frame"

# Refused: one line, exit 2, no frame.
refuse() {
  local what=$1
  shift
  "$bin" "$@" --frame 1 --size 16x9 --out refused.png > /dev/null 2> refused.err
  local rc=$?
  [ $rc = 2 ] && [ "$(wc -l < refused.err)" = 1 ] && [ ! -e refused.png ] ||
    fail "$what: exit $rc, said: $(cat refused.err)"
}
refuse "a folder without production.toml" --production demo/shaders
cp -r demo climbing && sed -i 's#"shaders/lib/CommonHeader.glsl"#"../demo/shaders/lib/CommonHeader.glsl"#' climbing/production.toml
refuse "a shader file outside the folder" --production climbing
grep -q 'climbs out of the production' refused.err || fail "the climbing path: $(cat refused.err)"
cp -r demo broken && sed -i 's/outColor0 = vec4(colour, 1.0);/outColor0 = vec4(colour, 1.0) + nothing;/' \
  broken/shaders/post/GradeMain.glsl
refuse "a shader file that does not compile" --production broken
grep -q "^beatmarch: broken/shaders/post/GradeMain.glsl:[0-9]*: error: .*nothing.* (in program 13 (GradeMain))$" \
  refused.err || fail "the failed compile: $(cat refused.err)"
"$bin" --production-out demo > /dev/null 2> refused.err
[ $? = 2 ] && grep -q "holds files already" refused.err || fail "--production-out over a folder: $(cat refused.err)"
exit $((failures > 0))

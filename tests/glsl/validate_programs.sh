#!/usr/bin/env bash
# Every program the demo compiles, the 22 recipes and the loading bar, passes
# glslangValidator, the Khronos reference front end, as a fragment shader:
# Mesa accepts some GLSL that other drivers reject, and this catches it here.
# So does every program as rewritten for OpenGL ES 3.0 / WebGL2.
# The same for the programs of the production that --new writes, and for
# those of every production folder in EXAMPLES_FOLDER.
# Usage: validate_programs.sh DUMP_PROGRAMS_BINARY [EXAMPLES_FOLDER]
set -u
dump=$(realpath "$1")
examples=$([ $# -ge 2 ] && realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

command -v glslangValidator > /dev/null || { echo "FAIL: glslangValidator is not installed (glslang-tools)"; exit 1; }
mkdir -p "$work/es" "$work/new/es"
"$dump" "$work" || { echo "FAIL: dump_programs exited $?"; exit 1; }
"$dump" "$work/es" --es || { echo "FAIL: dump_programs --es exited $?"; exit 1; }
"$dump" "$work/new" --new || { echo "FAIL: dump_programs --new exited $?"; exit 1; }
"$dump" "$work/new/es" --new --es || { echo "FAIL: dump_programs --new --es exited $?"; exit 1; }
cd "$work" || exit 1

# -l links the single stage as glCreateShaderProgramv does, which also checks
# that there is a main. What it says, without the file name it echoes first
# and the blank lines.
validate() {
  local said rc
  said=$(glslangValidator -l -S frag "$1" 2>&1)
  rc=$?
  grep -v -e "^$1\$" -e '^$' <<< "$said"
  return $rc
}

# A validator that passes everything would make this test pass too; in ES it
# must refuse a uniform initialiser, which the rewrite removes.
printf '#version 420\nout vec4 o;\nvoid main() { o = undeclared; }\n' > broken.frag
validate broken.frag > /dev/null && fail "glslangValidator accepted a broken shader"
printf '#version 300 es\nprecision highp float;\nuniform float u = 1.0;\nout vec4 o;\nvoid main() { o = vec4(u); }\n' > broken.frag
validate broken.frag > /dev/null && fail "glslangValidator accepted a uniform initialiser in ES"
rm broken.frag

count=0
for file in *.frag es/*.frag; do
  count=$((count + 1))
  name=${file%.frag}
  said=$(validate "$file") || fail "${name/_/ }:"$'\n'"$said"
done
[ $count = 46 ] || fail "expected 22 programs and the loading bar, desktop and ES, found $count sources"
new=0
for file in new/*.frag new/es/*.frag; do
  new=$((new + 1))
  said=$(validate "$file") || fail "--new's ${file%.frag}:"$'\n'"$said"
done
[ $new = 8 ] || fail "expected the 4 programs of --new's production, desktop and ES, found $new sources"
count=$((count + new))
# Each example's programs, desktop and ES alike: as many of each, and some.
productions=()
[ -z "$examples" ] || { shopt -s nullglob; productions=("$examples"/*/production.toml); shopt -u nullglob; }
for production in "${productions[@]}"; do
  dir=$(dirname "$production")
  name=$(basename "$dir")
  mkdir -p "examples/$name/es"
  "$dump" "examples/$name" --production "$dir" || { fail "dump_programs --production $dir exited $?"; continue; }
  "$dump" "examples/$name/es" --production "$dir" --es || { fail "dump_programs --production $dir --es exited $?"; continue; }
  desktop=0 rewritten=0
  for file in "examples/$name"/*.frag "examples/$name"/es/*.frag; do
    [ -e "$file" ] || continue
    case $file in */es/*) rewritten=$((rewritten + 1)) ;; *) desktop=$((desktop + 1)) ;; esac
    said=$(validate "$file") || fail "${file%.frag}:"$'\n'"$said"
  done
  [ $desktop -gt 0 ] && [ $desktop = $rewritten ] ||
    fail "examples/$name: $desktop desktop and $rewritten ES sources; expected as many of each, and some"
  count=$((count + desktop + rewritten))
done
head -1 es/program_00.frag | grep -qx '#version 300 es' || fail "es/program_00.frag does not begin with #version 300 es"

[ $failures = 0 ] && echo "glslangValidator: all $count programs pass"

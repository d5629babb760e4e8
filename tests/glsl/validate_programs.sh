#!/usr/bin/env bash
# Every program the demo compiles, the 22 recipes and the loading bar, passes
# glslangValidator, the Khronos reference front end, as a fragment shader:
# Mesa accepts some GLSL that other drivers reject, and this catches it here.
# Usage: validate_programs.sh DUMP_PROGRAMS_BINARY
set -u
dump=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

command -v glslangValidator > /dev/null || { echo "FAIL: glslangValidator is not installed (glslang-tools)"; exit 1; }
"$dump" "$work" || { echo "FAIL: dump_programs exited $?"; exit 1; }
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

# A validator that passes everything would make this test pass too.
printf '#version 420\nout vec4 o;\nvoid main() { o = undeclared; }\n' > broken.frag
validate broken.frag > /dev/null && fail "glslangValidator accepted a broken shader"
rm broken.frag

count=0
for file in *.frag; do
  count=$((count + 1))
  name=${file%.frag}
  said=$(validate "$file") || fail "${name/_/ }:"$'\n'"$said"
done
[ $count = 23 ] || fail "expected 22 programs and the loading bar, found $count sources"

[ $failures = 0 ] && echo "glslangValidator: all $count programs pass"

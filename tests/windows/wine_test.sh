#!/usr/bin/env bash
# The Windows build (tools/windows [--tests] writes it) under Wine, against
# the Linux binary: frames at three beats byte for byte, the track listing,
# the DLLs the exe imports, frames of production folders (one named by
# --production, one beside the exe, which plays without an option), and the
# GL tests when gl_tests.exe was built.
# Builds nothing. Wine's OpenGL goes through the X display, so this starts an
# Xvfb with GLX of its own, and a Wine prefix of its own in a temporary
# folder (removed at the end, as is the Xvfb).
#
#   tests/windows/wine_test.sh BUILD_WINDOWS_DIR LINUX_BEATMARCH
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_WINDOWS_DIR LINUX_BEATMARCH" >&2
  exit 2
fi
windows=$(realpath -- "$1")
linux=$(realpath -- "$2")
exe=$windows/beatmarch.exe
for tool in wine Xvfb x86_64-w64-mingw32-objdump; do
  command -v "$tool" > /dev/null || { echo "wine_test: $tool is missing" >&2; exit 2; }
done
[ -f "$exe" ] || { echo "wine_test: no $exe (run tools/windows)" >&2; exit 2; }

work=$(mktemp -d)
xvfb=""
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k 2> /dev/null
  [ -z "$xvfb" ] || kill "$xvfb" 2> /dev/null
  rm -rf -- "$work"
}
trap cleanup EXIT

# -displayfd picks a free display and says which.
Xvfb -displayfd 3 -screen 0 1280x720x24 +extension GLX -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "wine_test: Xvfb did not start: $(tail -1 "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No .NET or browser engine in the prefix: their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; }

# Runs the exe from the work folder, so that relative paths are the same
# files under both systems.
windows_run() { (cd "$work" && wine "$exe" "$@"); }

# Only DLLs that every Windows has: nothing of MinGW's runtime, SDL, libpng
# or zlib may be left to look for beside the exe.
system_dlls=" advapi32.dll cfgmgr32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll \
opengl32.dll setupapi.dll shell32.dll user32.dll version.dll winmm.dll dinput8.dll "
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}')
foreign=""
for dll in $imports; do
  [[ $system_dlls == *" $dll "* ]] || foreign+=" $dll"
done
if [ -n "$imports" ] && [ -z "$foreign" ]; then
  pass "imports only Windows' DLLs ($(echo $imports))"
else
  fail "imports DLLs that Windows lacks:${foreign:- none found at all}"
fi

# The first run also makes the prefix.
windows_run --tracks 150 > "$work/windows-tracks.txt" 2> "$work/windows-tracks.err"
"$linux" --tracks 150 > "$work/linux-tracks.txt"
# Windows ends text lines with CR LF.
if tr -d '\r' < "$work/windows-tracks.txt" | cmp -s - "$work/linux-tracks.txt" && [ -s "$work/linux-tracks.txt" ]; then
  pass "--tracks 150 as on Linux"
else
  fail "--tracks 150 differs from Linux: $(tr -d '\r' < "$work/windows-tracks.txt" | diff - "$work/linux-tracks.txt" | head -5; tail -1 "$work/windows-tracks.err")"
fi

# A frame that the exe wrote as work/windows-NAME.png, against Linux's
# work/linux-NAME.png.
compare_frame() {  # name, what it shows
  if [ ! -s "$work/windows-$1.png" ]; then
    fail "$2 wrote no PNG: $(tail -1 "$work/windows-$1.err")"
  elif cmp -s "$work/linux-$1.png" "$work/windows-$1.png"; then
    pass "$2 byte-identical to Linux"
  else
    # Another zlib may pack the same pixels differently: compare the pixels.
    difference=$(/usr/bin/python3 "$(dirname "$0")/png_difference.py" "$work/linux-$1.png" "$work/windows-$1.png")
    if [ "$difference" -le 1 ] 2> /dev/null; then
      pass "$2: every channel within $difference of Linux's (the files differ)"
    else
      fail "$2 differs from Linux's PNG (largest channel difference: $difference)"
    fi
  fi
}

for beat in 20 150 330; do
  "$linux" --frame "$beat" --size 160x90 --out "$work/linux-$beat.png"
  windows_run --frame "$beat" --size 160x90 --out "windows-$beat.png" 2> "$work/windows-$beat.err"
  compare_frame "$beat" "--frame $beat"
done

# Productions: lattice_tunnel named by --production, and --new's beside a
# copy of the exe, started from another folder with no option but the frame,
# as a packaged production starts.
cp -r -- "$(dirname "$0")/../../examples/lattice_tunnel" "$work/lattice"
"$linux" --production "$work/lattice" --frame 20 --size 160x90 --out "$work/linux-lattice.png"
windows_run --production lattice --frame 20 --size 160x90 --out windows-lattice.png 2> "$work/windows-lattice.err"
compare_frame lattice "--production lattice --frame 20"
"$linux" --new "$work/packaged" > /dev/null
cp -- "$exe" "$work/packaged/"
"$linux" --production "$work/packaged" --frame 6 --size 160x90 --out "$work/linux-packaged.png"
(cd "$work" && wine packaged/beatmarch.exe --frame 6 --size 160x90 --out windows-packaged.png 2> "$work/windows-packaged.err")
compare_frame packaged "a production beside the exe, --frame 6"

if [ -f "$windows/gl_tests.exe" ]; then
  if (cd "$work" && wine "$windows/gl_tests.exe" > "$work/gl_tests.log" 2>&1); then
    pass "GL tests: $(tr -d '\r' < "$work/gl_tests.log" | grep -E '^\[  PASSED  \]' | head -1)"
  else
    fail "GL tests under Wine:"
    tr -d '\r' < "$work/gl_tests.log" | grep -E '^\[  FAILED  \]|Failure|error' | head -20
  fi
else
  echo "skipped: GL tests (no gl_tests.exe; tools/windows --tests builds it)"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]

#!/usr/bin/env bash
# --frame's output file: a path that cannot take it is refused before any
# rendering (exit 2, one line); a write that fails (a full disk) leaves no
# file behind and an existing one untouched (exit 1, one line naming the
# cause); a size beyond the driver's limits is refused (exit 1, no file).
source "$(dirname "$0")/scratch.sh"

# Runs --frame at 16x9 (or `$5`) with `$2` as --out; expects exit code `$3`
# and one line on stderr containing `$4`. The environment of the call may
# hide OpenGL (see below).
expect() {
  local what=$1 out=$2 code=$3 cause=$4
  env $gl "$bin" --frame 100 --size "${5:-16x9}" --out "$out" > run.out 2> run.err
  local rc=$?
  [ $rc = "$code" ] || fail "$what: exit code $rc, expected $code: $(cat run.err)"
  [ "$(wc -l < run.err)" = 1 ] || fail "$what: expected one line, said: $(cat run.err)"
  grep -qF -- "$cause" run.err || fail "$what: expected \"$cause\", said: $(cat run.err)"
}

# A folder that cannot be written: a read-only mount as root (root may write
# anywhere else), a folder without write permission otherwise.
mkdir locked
if [ "$(id -u)" = 0 ]; then
  mount -t tmpfs -o ro,size=64k tmpfs locked 2>/dev/null && mounts+=("$work/locked")
else
  chmod a-w locked
fi
mkdir folder

# Bad paths are refused before anything is loaded: even with no OpenGL at
# all (no EGL vendor library) they say what is wrong with the path.
gl="__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json"
expect "an empty name" "" 2 "the file name is empty"
expect "a folder" folder 2 "folder is a folder"
expect "a missing folder" missing/frame.png 2 "the folder missing does not exist"
expect "a file as folder" run.out/frame.png 2 "run.out is not a folder"
if [ "$(id -u)" != 0 ] || [ ${#mounts[@]} = 1 ]; then
  expect "an unwritable folder" locked/frame.png 2 "cannot write in the folder locked"
else
  echo "skipped: no read-only mount for root here"
fi
expect "no OpenGL" frame.png 1 "no EGL surfaceless platform"
gl=""

expect "a full device" /dev/full 1 "No space left on device"

# A full disk: a tiny file system with an older frame on it.
mkdir small
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=8k tmpfs small 2>/dev/null; then
  mounts+=("$work/small")
  echo "older frame" > small/frame.png
  expect "a full disk" small/frame.png 1 "No space left on device" 160x90
  [ "$(cat small/frame.png)" = "older frame" ] || fail "a full disk changed the existing file"
  [ "$(ls small)" = frame.png ] || fail "a full disk left files behind: $(ls small)"
else
  echo "skipped: no tiny file system here"
fi

# A size the driver cannot hold: refused with no file written.
expect "a size beyond the driver" big.png 1 "is larger than this driver's largest" 16385x9
[ -e big.png ] && fail "a refused size left big.png"

# A good write replaces an existing file whole, keeps its permissions and
# leaves nothing else in the folder.
mkdir good
echo "older frame" > good/frame.png
chmod 640 good/frame.png
"$bin" --frame 100 --size 16x9 --out good/frame.png 2> good.err || fail "a good write exited $?: $(cat good.err)"
[ "$(head -c 4 good/frame.png | tail -c 3)" = PNG ] || fail "good/frame.png is not a PNG"
[ "$(stat -c %a good/frame.png)" = 640 ] || fail "the replaced file's mode is $(stat -c %a good/frame.png)"
[ "$(ls good)" = frame.png ] || fail "a good write left files behind: $(ls good)"

[ $failures = 0 ] && echo "output files: all passed"
exit $failures

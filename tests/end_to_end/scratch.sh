# Sourced by end-to-end scripts: the binary under test (the script's $1) as
# $bin, a scratch folder as the working folder, removed on exit together with
# any file system the script mounted in it and listed in `mounts`, no
# display, and fail() counting failures in $failures.
set -u
bin=$(realpath "$1")
work=$(mktemp -d)
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
unset DISPLAY WAYLAND_DISPLAY
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

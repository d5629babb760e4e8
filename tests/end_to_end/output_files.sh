#!/usr/bin/env bash
# --frame's output file: a path that cannot take it is refused before any
# rendering (exit 2, one line); a write that fails (a full disk) leaves no
# file behind and an existing one untouched (exit 1, one line naming the
# cause); a size beyond the driver's limits is refused (exit 1, no file).
# The scripts in tools/ write their files by the same rule.
tools=$(realpath "$(dirname "$0")/../../tools")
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

# The smallest run that writes `$2` through option `$1`, with any options
# after them added.
tiny=(--size 32x18 --fps 8 --from 198 --to 199)
write_through() {
  case $1 in
    --out) "$bin" --frame 100 --size 16x9 --out "$2" "${@:3}" ;;
    --profile-csv) "$bin" --frame 100 --size 16x9 --out frame.png --profile-csv "$2" "${@:3}" > /dev/null ;;
    --export) "$bin" --export "$2" "${tiny[@]}" "${@:3}" ;;
  esac
}
# What a written file holds: a picture's or video's sides, frames and
# format, or a CSV's first field names.
holds() {
  case $1 in
    *.csv) head -c 12 "$1" ;;
    *) ffprobe -v error -count_frames -select_streams v:0 -of csv=p=0 \
         -show_entries format=format_name:stream=width,height,nb_read_frames "$1" | tr '\n' ' ' ;;
  esac
}
declare -A holding=([png]="16,9,1 png_pipe " [csv]="group,scene," [mkv]='32,18,4 "matroska,webm" '
                    [mp4]='32,18,4 "mov,mp4,m4a,3gp,3g2,mj2" ')

# Devices and pipes are written in place and never replaced: a pipe's reader
# gets the whole file (an MP4 in fragments, as a pipe cannot be sought
# back in), and the node is the same node afterwards. As root a node made
# here stands in for /dev/null, which a fault would replace; otherwise a
# link to /dev/null, which only root could replace.
node_dev_null() {
  if [ "$(id -u)" = 0 ]; then mknod "$1" c 1 3; else ln -s /dev/null "$1"; fi
}
for row in --out:png --profile-csv:csv --export:mkv --export:mp4; do
  IFS=: read -r option extension <<< "$row"
  for kind in fifo device; do
    what="$option into a $kind"
    mkdir "$kind-$extension"
    node=$kind-$extension/out.$extension
    reader=""
    if [ $kind = fifo ]; then
      mkfifo "$node"
      # Bounded: should the pipe be replaced, nothing would ever end the read.
      timeout 60 cat "$node" > "got.$extension" &
      reader=$!
    else
      node_dev_null "$node"
    fi
    before=$(stat -c '%F %i %t %T' "$node")
    write_through "$option" "$node" 2> special.err || fail "$what: exit $?: $(cat special.err)"
    [ -n "$reader" ] && { wait $reader || fail "$what: the reader got no end of file"; }
    [ "$(stat -c '%F %i %t %T' "$node")" = "$before" ] || fail "$what: the node was replaced: $(ls -l "$node")"
    [ "$(ls -A "$kind-$extension")" = "out.$extension" ] || fail "$what: left $(ls -A "$kind-$extension")"
    if [ $kind = fifo ]; then
      [ "$(holds "got.$extension")" = "${holding[$extension]}" ] ||
        fail "$what: the reader got $(holds "got.$extension"), not ${holding[$extension]}"
    fi
  done
done
[ "$(stat -c '%F %t,%T' /dev/null)" = "character special file 1,3" ] || fail "/dev/null is now $(ls -l /dev/null)"

# Symbolic links are never replaced: one that leads to a device or pipe is
# written through in place, /dev/stdout and /proc/self/fd/1 included; any
# other has the file it leads to written whole, existing or not, a relative
# target read from its own link's folder. Links that run in a loop or lead
# into a missing folder are refused before any work (one line). The scripts
# in tools/ do the same through tools/output-file.bash: tools/export-join,
# and stand-ins for the others, whose file is made elsewhere and copied
# into place, or made beside the target and renamed.
# Each row: what; the nodes made first ("a>b" a link, "f=text" a file, "d/"
# a folder, "p@" a FIFO that a reader empties into p.got); the path written
# (a video's ends in EXT, the output's ending); the run's standard output,
# a file or a pipe (its bytes in stdout.got either way); where the whole
# file must land, "-" nowhere, or "!" and the refusal's words; and "slow"
# where --out renders a frame and --export a video through it too (each
# takes seconds; the others go through every row).
"$bin" --timeline-out reference.toml && "$bin" --frame 10 --size 16x9 --out reference.png &&
  "$bin" --export join-frames "${tiny[@]}" 2> /dev/null || fail "the reference outputs were not written"
link_rows=(
  "a link to a file|o.EXT>t.EXT t.EXT=old|o.EXT|file|t.EXT|slow"
  "a dangling link|o.EXT>new.EXT|o.EXT|file|new.EXT|slow"
  "a chain of links, each read from its folder|o.EXT>sub/b.lnk sub/ sub/b.lnk>c.lnk sub/c.lnk>../t.EXT|o.EXT|file|t.EXT|"
  "a link to a device|o.EXT>/dev/null|o.EXT|file|-|"
  "a link to a FIFO with a reader|o.EXT>p p@|o.EXT|file|p.got|slow"
  "/proc/self/fd/1 into a pipe||/proc/self/fd/1|pipe|stdout.got|"
  "a link to /proc/self/fd/1 into a pipe|o.EXT>/proc/self/fd/1|o.EXT|pipe|stdout.got|"
  "a link to /proc/self/fd/1 into a file|o.EXT>/proc/self/fd/1|o.EXT|file|stdout.got|"
  "/dev/stdout into a file||/dev/stdout|file|stdout.got|slow"
  "a loop of links|o.EXT>b.lnk b.lnk>o.EXT|o.EXT|file|!cannot write o.EXT: its symbolic links run in a loop|"
  "a dangling link into a missing folder|o.EXT>none/t.EXT|o.EXT|file|!o.EXT leads to none/t.EXT: the folder none does not exist|"
)
# The nodes of a row's second field, made in the working folder.
make_nodes() {
  local node
  for node in $1; do
    case $node in
      *\>*) ln -s "${node#*>}" "${node%%>*}" ;;
      */) mkdir "$node" ;;
      *=*) echo "${node#*=}" > "${node%%=*}" ;;
      *@) mkfifo "${node%@}" ;;
    esac
  done
}
# A script in tools/ writing `$3` from `$2`, its file made `$1` (elsewhere,
# or beside the target) as theirs are, under their shell options, exiting as
# they do.
tool_write() {
  bash -c '
    set -euo pipefail
    source "$1"
    output_check "$4" || { echo "tool: $output_problem" >&2; exit 2; }
    output_target "$4"
    if [ "$2" = beside ] && [ -n "$output_target" ]; then
      made=$(mktemp --tmpdir="$(output_folder "$output_target")" .made-XXXXXX)
    else
      made=$(mktemp)
    fi
    cp -- "$3" "$made" && output_place "$made" "$4" || { echo "tool: $output_problem" >&2; exit 1; }
  ' _ "$tools/output-file.bash" "$@"
}
# The row's links and /dev/stdout, each as `stat` shows it ("symbolic link
# 'o.lnk' -> 't.toml'"): unchanged after the run.
links_of() {
  local node
  for node in $1 /dev/stdout; do
    [[ $node = *\>* || $node = /dev/stdout ]] && stat -c '%F %N' "${node%%>*}"
  done
}
writers=(--timeline-out --out --export tools/export-join "a tool's file made elsewhere" "a tool's file made beside")
for row in "${link_rows[@]}"; do
  IFS='|' read -r what nodes path stdout landing options <<< "$row"
  for option in "${writers[@]}"; do
    [[ $option = --out || $option = --export ]] && [ "$options" != slow ] && continue
    # A video is known by its name's ending.
    [[ $option = --export || $option = *join ]] && [[ $path != *EXT ]] && continue
    after=() refused=2
    case $option in
      --timeline-out) ext=toml run=("$bin" --timeline-out) ;;
      --out) ext=png run=("$bin" --frame 10 --size 16x9 --out) ;;
      --export) ext=mkv run=("$bin" --export) after=("${tiny[@]}") ;;
      *join) ext=mkv run=("$tools/export-join" "$work/join-frames" 8) refused=1 ;;
      *elsewhere) ext=toml run=(tool_write elsewhere "$work/reference.toml") ;;
      *beside) ext=toml run=(tool_write beside "$work/reference.toml") ;;
    esac
    case_what="$option through $what"
    mkdir "links" && cd links || exit 1
    make_nodes "${nodes//EXT/$ext}"
    before=$(links_of "${nodes//EXT/$ext}")
    listed=$(ls -A)
    reader=""
    if [[ $nodes = *"p@"* ]]; then
      timeout 60 cat p > p.got &
      reader=$!
    fi
    if [ "$stdout" = pipe ]; then
      "${run[@]}" "${path//EXT/$ext}" "${after[@]}" 2> run.err | cat > stdout.got
      rc=${PIPESTATUS[0]}
    else
      "${run[@]}" "${path//EXT/$ext}" "${after[@]}" > stdout.got 2> run.err
      rc=$?
    fi
    [ -n "$reader" ] && { wait $reader || fail "$case_what: the reader got no end of file"; }
    # A fault here would have replaced the machine's /dev/stdout: put it back.
    if [ ! -L /dev/stdout ] && [ "$(id -u)" = 0 ]; then
      ln -sf /proc/self/fd/1 /dev/stdout
      fail "$case_what replaced /dev/stdout (put back)"
    fi
    [ "$(links_of "${nodes//EXT/$ext}")" = "$before" ] ||
      fail "$case_what: the links changed: $(links_of "${nodes//EXT/$ext}" | tr '\n' ' ')"
    lands=${landing//EXT/$ext}
    case $lands in
      !*)
        [ $rc = $refused ] && [ "$(wc -l < run.err)" = 1 ] && grep -qF -- "${lands#!}" run.err ||
          fail "$case_what: exit $rc, said: $(cat run.err)" ;;
      *)
        [ $rc = 0 ] || fail "$case_what: exit $rc: $(cat run.err)"
        # A video's bytes carry a random identifier: its frames are compared.
        if [ "$lands" = - ]; then
          :
        elif [ $ext = mkv ]; then
          [ "$(holds "$lands")" = "${holding[mkv]}" ] || fail "$case_what: $lands holds $(holds "$lands")"
        else
          cmp -s "$lands" "../reference.$ext" ||
            fail "$case_what: $lands does not hold the output ($(wc -c < "$lands" 2>&1))"
        fi ;;
    esac
    # Nothing else made: no temporary file left, no link's name taken.
    left=$(ls -A | grep -vxF -e run.err -e stdout.got -e p.got -e "$lands")
    [ "$left" = "$(grep -vxF -e "$lands" <<< "$listed")" ] || fail "$case_what: left $(ls -A | tr '\n' ' ')"
    cd .. && rm -rf links
  done
done
# An export's folder through a dangling link is made where the link leads.
ln -s made.d frames.lnk
"$bin" --export frames.lnk --fps 1 --size 8x8 --from 0 --to 1 2> frames.err ||
  fail "an export through a dangling link exited $?: $(cat frames.err)"
[ -L frames.lnk ] && [ -f made.d/000000.png ] || fail "an export through a dangling link made: $(ls -l frames.lnk made.d)"

# Long names: a name the folder takes has a temporary name that fits too
# (shortened inside), so 246 bytes go end to end; a name past the folder's
# 255 is refused before anything loads.
name242=$(printf 'n%.0s' {1..242})
name252=$(printf 'n%.0s' {1..252})
mkdir long
for row in "--profile-csv:$name242.csv:0" "--export:$name242.mkv:0" "--out:$name242.png:0" \
           "--profile-csv:$name252.csv:2" "--export:$name252.mp4:2" "--out:$name252.png:2"; do
  IFS=: read -r option name code <<< "$row"
  what="$option with a ${#name}-byte name"
  write_through "$option" "long/$name" > /dev/null 2> long.err
  rc=$?
  [ $rc = "$code" ] || fail "$what: exit $rc, expected $code: $(cat long.err)"
  if [ "$code" = 0 ]; then
    [ "$(holds "long/$name")" = "${holding[${name##*.}]}" ] || fail "$what: holds $(holds "long/$name")"
  else
    [ "$(wc -l < long.err)" = 1 ] && grep -qF "the file name is 256 bytes long" long.err ||
      fail "$what said: $(cat long.err)"
  fi
done
[ "$(ls -A long | wc -l)" = 3 ] || fail "long names left: $(ls -A long | cut -c 1-20,240- | tr '\n' ' ')"

# Two outputs on one path, however it is spelled, are refused before any
# work (exit 2, one line), and nothing is written. A dangling link names
# the file it leads to.
mkdir -p same/sub
echo "older frame" > same/old.png
ln -s ../x.png same/sub/x.lnk
for row in "--out:x.png:x.png" "--out:x.png:./x.png" "--out:old.png:sub/../old.png" "--export:v.mkv:v.mkv" \
           "--export:v.mp4:sub/../v.mp4" "--export:frames:./frames" "--out:sub/x.lnk:x.png"; do
  IFS=: read -r option first second <<< "$row"
  (cd same && write_through "$option" "$first" --profile-csv "$second") > /dev/null 2> same.err
  rc=$?
  [ $rc = 2 ] || fail "$option $first --profile-csv $second: exit $rc, expected 2: $(cat same.err)"
  [ "$(wc -l < same.err)" = 1 ] && grep -qF -- "$option and --profile-csv both name" same.err ||
    fail "$option $first --profile-csv $second said: $(cat same.err)"
done
[ "$(ls -A same | tr '\n' ' ')" = "old.png sub " ] || fail "refused runs wrote: $(ls -A same)"
[ "$(cat same/old.png)" = "older frame" ] || fail "a refused run changed old.png"

# The container follows the name's ending in any case.
for row in "up.MKV:matroska,webm" "up.Mp4:mov,mp4,m4a,3gp,3g2,mj2"; do
  IFS=: read -r name format <<< "$row"
  write_through --export "$name" 2> upper.err || fail "--export $name exited $?: $(cat upper.err)"
  probed=$(ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 "$name")
  [ "$probed" = "$format" ] || fail "--export $name wrote $probed, not $format"
done

# A closed terminal (SIGHUP) stops a video export as SIGTERM does: the
# stop said with its number, no temporary video and no encoder log left
# (the log goes to TMPDIR). Under nohup it stays ignored: the run goes on
# until a SIGTERM. (`env` gives each run the disposition it names, whatever
# this script inherited.)
mkdir -p hup/tmp
for row in "--default-signal=HUP:129:1" "--ignore-signal=HUP:143:15"; do
  IFS=: read -r disposition code number <<< "$row"
  TMPDIR=$work/hup/tmp env "$disposition" "$bin" --export hup/clip.mp4 --size 64x36 --fps 60 --from 0 --to 400 \
    2> hup.err &
  pid=$!
  for _ in $(seq 100); do [ -n "$(ls -A hup/tmp)" ] && grep -q "exporting" hup.err && break; sleep 0.1; done
  [ -n "$(find hup -name '.clip.mp4.partial-*')" ] || fail "$disposition: no temporary video while exporting"
  kill -HUP $pid
  # Time enough for a caught SIGHUP to end the run after its frame.
  [ "$number" = 15 ] && sleep 2 && kill -TERM $pid
  wait $pid
  rc=$?
  [ $rc = "$code" ] || fail "$disposition: SIGHUP gave exit $rc, expected $code: $(cat hup.err)"
  grep -q "stopped by signal $number after .* frames; no video was written" hup.err ||
    fail "$disposition: no line about the stop: $(cat hup.err)"
  left=$(find hup -mindepth 1 ! -path hup/tmp)
  [ -z "$left" ] || fail "$disposition: the stopped export left $left"
done

[ $failures = 0 ] && echo "output files: all passed"
exit $failures

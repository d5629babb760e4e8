# The options that tools/export-parallel and tools/export-slurm share, and
# what follows from them. Sourced, not run; the sourcing script defines
# `die CODE MESSAGE` first.
#
#   --shards N        split the frames into N shards (default 1)
#   --fps N           frames per second (required)
#   --size WxH        frame size (the binary's default when absent)
#   --from BEAT       first beat (inclusive) to render
#   --to BEAT         beat (exclusive) to stop at
#   --frames DIR      the PNG folder; every machine must reach it by this
#                     same path (default: the video's name without its
#                     extension, plus "-frames")
#   --out FILE        the joined video, .mp4 or .mkv in any case (omit it for
#                     frames only)
#   --music FILE      music for the video (default: marvolt4.mp3 in the
#                     current folder, when it is there)
#   --bin PATH        the beatmarch binary, by the same path everywhere
#                     (default: this repository's build/beatmarch)
#   --timeline FILE   a timeline file to render instead of the built-in
#                     timeline, by the same path everywhere

shards=1 fps="" size="" from="" to="" frames="" out="" music="" bin="" timeline=""

# Prints the top comment of `script` (the one that sources this) and the
# shared options above: its --help.
export_usage() {
  sed -n '1d; /^#/!q; s/^# \{0,1\}//p' "$1"
  echo
  echo "The options in tools/export-options.bash:"
  sed -n '/^[^#]/q; /^#   /s/^# //p' "${BASH_SOURCE[0]}"
}

# Takes one shared option and its value; fails for a name it does not know.
export_option() {
  case $1 in
    --shards) shards=$2 ;;
    --fps) fps=$2 ;;
    --size) size=$2 ;;
    --from) from=$2 ;;
    --to) to=$2 ;;
    --frames) frames=$2 ;;
    --out) out=$2 ;;
    --music) music=$2 ;;
    --bin) bin=$2 ;;
    --timeline) timeline=$2 ;;
    *) return 1 ;;
  esac
}

# Checks the shared options and fills in their defaults. Paths become
# absolute, since shards start in other folders and on other machines.
# Leaves `render_args`: the binary's options for every shard but --shard.
export_resolve() {
  [[ $shards =~ ^[1-9][0-9]{0,5}$ ]] || die 2 "--shards must be a whole number from 1, not '$shards'"
  [ -n "$fps" ] || die 2 "--fps is required"
  [ -n "$frames" ] || [ -n "$out" ] || die 2 "--frames or --out is required"
  case ${out,,} in
    "" | *.mp4 | *.mkv) ;;
    *) die 2 "--out must end in .mp4 or .mkv: '$out'" ;;
  esac
  [ -n "$frames" ] || frames="${out%.*}-frames"
  [ -n "$bin" ] || bin="$(dirname -- "${BASH_SOURCE[0]}")/../build/beatmarch"
  if [ -z "$music" ] && [ -f marvolt4.mp3 ]; then music=marvolt4.mp3; fi
  local value
  for value in "$fps" "$size" "$from" "$to" "$frames" "$out" "$music" "$bin" "$timeline"; do
    [[ $value != *$'\n'* ]] || die 2 "a value holds a line break: '$value'"
  done
  frames=$(realpath -m -- "$frames")
  bin=$(realpath -m -- "$bin")
  [ -z "$out" ] || out=$(realpath -m -- "$out")
  [ -z "$music" ] || music=$(realpath -m -- "$music")
  [ -z "$timeline" ] || timeline=$(realpath -m -- "$timeline")
  [ -f "$bin" ] && [ -x "$bin" ] || die 1 "no beatmarch binary at $bin (tools/setup builds it)"

  render_args=(--export "$frames" --fps "$fps")
  [ -z "$size" ] || render_args+=(--size "$size")
  [ -z "$from" ] || render_args+=(--from "$from")
  [ -z "$to" ] || render_args+=(--to "$to")
  [ -z "$timeline" ] || render_args+=(--timeline "$timeline")
}

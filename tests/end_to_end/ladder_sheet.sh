#!/usr/bin/env bash
# The dynamic-resolution ladder's cells (beatmarch_ladder, $1) checked against
# the demo (beatmarch, $2) at a tiny size: every level of each scene asked, a
# crop of a fifth of each side; at the full level the crop is the demo's own
# --frame at that place, to the byte, and the smallest level shows something
# else. Then tools/ladder_sheet tiles them into a PNG of the expected size, and
# refused command lines say so in one line and write nothing.
demo=$(realpath "$2")
sheet="$(dirname "$(realpath "$0")")/../../tools/ladder_sheet"
source "$(dirname "$0")/scratch.sh"

raw() { ffmpeg -nostdin -loglevel error -i "$1" ${2:+-vf "$2"} -f rawvideo -pix_fmt rgb24 - | md5sum; }
size() { ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$1"; }

mkdir cells
"$bin" --cells cells --size 160x90 --scenes 5,16 > cells.txt 2> cells.err || fail "cells exited $?: $(cat cells.err)"
[ ! -s cells.err ] || fail "cells said: $(cat cells.err)"
[ "$(wc -l < cells.txt)" = 24 ] || fail "$(wc -l < cells.txt) cells listed, not 12 levels of 2 scenes"
while read -r name scene beat level scale internal crop; do
  [ "$(size "cells/$name")" = 32x18 ] || fail "$name is $(size "cells/$name"), not 32x18"
  case "$level:$internal" in
    0:* | 11:*) [ "$internal" = "$([ "$level" = 0 ] && echo 160x90 || echo 24x14)" ] ||
      fail "$name: level $level renders at $internal" ;;
  esac
  if [ "$level" = 0 ]; then
    IFS=x+ read -r w h x y <<< "$crop"
    "$demo" --frame "$beat" --size 160x90 --out "frame$beat.png" || fail "--frame $beat exited $?"
    [ "$(raw "cells/$name")" = "$(raw "frame$beat.png" "crop=$w:$h:$x:$y")" ] ||
      fail "$name differs from --frame $beat cropped at $crop"
    full=$(raw "cells/$name")
  elif [ "$level" = 11 ]; then
    [ "$(raw "cells/$name")" != "$full" ] || fail "$name, the smallest level, equals the full one"
  fi
done < cells.txt

# Six levels a row, two rows a scene, 4 pixels between cells and around
# them, and a caption band of twice the smallest font (10) on top.
BEATMARCH_LADDER="$bin" "$sheet" --size 160x90 --scenes 5,16 --out sheet.png 2> sheet.err ||
  fail "ladder_sheet exited $?: $(cat sheet.err)"
[ "$(size sheet.png)" = "$((6 * 32 + 5 * 4 + 8))x$((4 * 18 + 3 * 4 + 8 + 20))" ] ||
  fail "the sheet is $(size sheet.png)"
# Its table beside it: a row for the smallest level of a beat of each world.
for world in A B C; do
  grep -q "^| [0-9.]* ([0-9]*, $world) | 0.15 | 24x14 |" sheet.md || fail "sheet.md has no row of world $world at 0.15"
done

echo kept > kept.png
for bad in "beatmarch_ladder: there is no scene 20:--scenes 5,20" "beatmarch_ladder: there is no scene -1:--scenes -1" \
  "beatmarch_ladder: --size \"160\" is not WxH:--size 160" "ladder_sheet: unknown argument \"--frame\":--frame 3"; do
  IFS=: read -r tool cause arguments <<< "$bad"
  # shellcheck disable=SC2086
  BEATMARCH_LADDER="$bin" "$sheet" $arguments --out kept.png > refused.out 2> refused.err
  rc=$?
  [ $rc = 2 ] || fail "$arguments: exit $rc"
  [[ "$(cat refused.err)" == "$tool:$cause"* && $(wc -l < refused.err) = 1 ]] ||
    fail "$arguments said: $(cat refused.err)"
  [ "$(cat kept.png)" = kept ] || fail "$arguments changed the sheet it was given"
  [ "$(ls kept.png*)" = kept.png ] || fail "$arguments left $(ls kept.png*)"
done

[ $failures = 0 ] && echo "ladder sheet: all passed"
exit $failures

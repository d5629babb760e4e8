#!/usr/bin/env bash
# Every command in tools/ answers --help and -h with its usage on stdout and
# exit 0, and builds, installs, renders or writes nothing for it: the
# programs a command would build or work with are stand-ins here that only
# note that they were started.
tools=$(realpath "$(dirname "$0")/../../tools")
source "$(dirname "$0")/scratch.sh"

mkdir stand-ins
for program in cmake ctest make apt-get sudo dpkg-query emcc emcmake ffmpeg ffprobe python3 parallel sbatch \
  scontrol x86_64-w64-mingw32-g++-posix wine; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/started"\nexit 1\n' "$program" "$work" > "stand-ins/$program"
  chmod +x "stand-ins/$program"
done

count=0
for tool in "$tools"/*; do
  [ -f "$tool" ] && [ -x "$tool" ] || continue
  name=${tool##*/}
  count=$((count + 1))
  for flag in --help -h; do
    PATH="$work/stand-ins:$PATH" BEATMARCH=/nonexistent BEATMARCH_BENCH=/nonexistent \
      "$tool" $flag > usage.out 2> usage.err < /dev/null
    rc=$?
    [ $rc = 0 ] || fail "$name $flag: exit $rc: $(cat usage.err)"
    [ ! -s usage.err ] || fail "$name $flag wrote to stderr: $(cat usage.err)"
    grep -q "tools/$name" usage.out || fail "$name $flag: no usage line naming tools/$name: $(head -n 3 usage.out)"
    [ ! -e started ] || fail "$name $flag started: $(cat started)"
    rm -f started
    made=$(ls -A | grep -vxE 'stand-ins|usage\.(out|err)')
    [ -z "$made" ] || fail "$name $flag made: $made"
    rm -rf -- $made
  done
done
[ $count -gt 0 ] || fail "no commands found in $tools"

[ $failures = 0 ] && echo "tools --help: all passed"
exit $failures

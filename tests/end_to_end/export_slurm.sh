#!/usr/bin/env bash
# tools/export-slurm on a one-node Slurm cluster that this test starts in a
# temporary folder (munged, slurmctld and slurmd, each with its own files
# there): three shards as a job array, then the join, make a video of every
# selected frame; shards that fail cancel the join instead of leaving it
# waiting for ever, and --wait names them and their logs; a join that fails
# is named with its log. Needs root (slurmd runs the jobs as their user); skipped
# without it or without Slurm, except in CI where the cluster must start.
set -u
bin=$(realpath "$1")
tools=$(realpath "$(dirname "$0")/../../tools")
unset DISPLAY WAYLAND_DISPLAY
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() {
  if [ "${CI-}" = true ]; then echo "FAIL: $*"; exit 1; fi
  echo "skipped: $*"
  exit 0
}

[ "$(id -u)" = 0 ] || skip "Slurm's daemons need root"
for tool in mungekey munged slurmctld slurmd sbatch sinfo ffprobe; do
  command -v $tool > /dev/null || skip "$tool is not installed"
done

# munged wants every folder above its socket open to all for lookup.
work=$(mktemp -d)
chmod 755 "$work"
cluster=$work/cluster
mkdir -p "$cluster/state" "$cluster/spool"

# Ends a daemon by its pid file and waits until it is gone (or a zombie of a
# parent that does not reap it), so that the folder can go.
stop() {
  local pid
  pid=$(cat "$cluster/$1.pid" 2> /dev/null) || return
  kill "$pid" 2> /dev/null
  for _ in $(seq 50); do
    ps -o stat= -p "$pid" 2> /dev/null | grep -qv Z || break
    sleep 0.1
  done
}
cleanup() {
  stop slurmd
  stop slurmctld
  stop munged
  rm -rf "$work"
}
trap cleanup EXIT

mungekey --create --keyfile="$cluster/munge.key" || skip "mungekey could not create a key"
munged --socket="$cluster/munge.socket" --key-file="$cluster/munge.key" --pid-file="$cluster/munged.pid" \
  --log-file="$cluster/munged.log" --seed-file="$cluster/munged.seed" ||
  skip "munged did not start: $(tail -n 1 "$cluster/munged.log" 2> /dev/null)"

# Two ports that nothing listens on.
free_port() {
  local port
  for _ in $(seq 20); do
    port=$((20000 + RANDOM % 20000))
    (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null || { echo $port; return; }
  done
  echo 0
}
ctld_port=$(free_port)
slurmd_port=$(free_port)
[ "$ctld_port" != 0 ] && [ "$slurmd_port" != 0 ] && [ "$ctld_port" != "$slurmd_port" ] ||
  skip "no free ports found"

node=$(hostname -s)
cat > "$cluster/slurm.conf" << EOF
ClusterName=exporttest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$cluster/munge.socket
CredType=cred/munge
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/slurmctld.log
SlurmdLogFile=$cluster/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=export Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$cluster/slurm.conf
slurmctld -f "$SLURM_CONF" || skip "slurmctld did not start: $(tail -n 1 "$cluster/slurmctld.log" 2> /dev/null)"
slurmd -f "$SLURM_CONF" -N "$node" || skip "slurmd did not start: $(tail -n 1 "$cluster/slurmd.log" 2> /dev/null)"
for _ in $(seq 100); do
  [ "$(sinfo -h -n "$node" -o %t 2> /dev/null)" = idle ] && break
  sleep 0.2
done
[ "$(sinfo -h -n "$node" -o %t 2> /dev/null)" = idle ] ||
  skip "the node is not idle: $(sinfo -h -o %t 2>&1); slurmd said: $(tail -n 1 "$cluster/slurmd.log")"

# The job logs go to the current folder; the export's paths hold a space.
cd "$work" || exit 1
mkdir "$work/out dir"
fps=4 from=0 to=6
expected=$(awk -v f=$from -v t=$to -v fps=$fps 'BEGIN {
  for (k = 0; k * 146 < t * 60 * fps; k++) if (k * 146 >= f * 60 * fps) printf "%06d.png\n", k }')

timeout 60 "$tools/export-slurm" --bin "$bin" --shards 3 --fps $fps --size 32x18 --from $from --to $to \
  --frames "$work/out dir/frames" --out "$work/out dir/demo.mp4" --wait > submit.out 2> submit.err ||
  fail "export-slurm exited $?: $(cat submit.err)"
[ "$(ls "$work/out dir/frames")" = "$(printf '%s\nbeatmarch-export.txt' "$expected")" ] ||
  fail "the frames folder holds: $(ls "$work/out dir/frames" | tr '\n' ' ')"
[ "$(ls beatmarch-shard-*.log 2> /dev/null | wc -l)" = 3 ] || fail "not three shard logs: $(ls)"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
  "$work/out dir/demo.mp4" 2>&1)
[ "$frames" = "$(wc -l <<< "$expected")" ] || fail "the video has $frames frames"

# A size the binary refuses fails every shard: the join is cancelled and
# --wait returns a failure rather than waiting for ever, naming each failed
# task and its log, and no log of the join, which never ran.
timeout 60 "$tools/export-slurm" --bin "$bin" --shards 3 --fps $fps --size 32xx --frames "$work/none" \
  --out "$work/none.mp4" --wait > failed.out 2> failed.err
rc=$?
array=$(sed -n 's/^shards: job \([0-9]*\) .*/\1/p' failed.out)
join=$(sed -n 's/^join: job \([0-9]*\)$/\1/p' failed.out)
[ $rc = 1 ] && [ "$(wc -l < failed.err)" = 1 ] && grep -qF "the join (job $join) does not run" failed.err ||
  fail "failing shards: exit code $rc, expected 1 and one line: $(cat failed.err)"
for task in 1 2 3; do
  log=beatmarch-shard-${array}_$task.log
  grep -qF "task $task FAILED (see $log)" failed.err || fail "failing shards: task $task is not named: $(cat failed.err)"
  [ -s "$log" ] || fail "failing shards: the named $log is not there"
done
grep -q "beatmarch-join" failed.err && fail "failing shards name the join's log: $(cat failed.err)"
[ -e "$work/none.mp4" ] && fail "failing shards made a video"

# A join that fails (its video's folder is gone) after the shards completed
# (every frame is there): named with its log, which holds the cause.
timeout 60 "$tools/export-slurm" --bin "$bin" --shards 3 --fps $fps --size 32x18 --from $from --to $to \
  --frames "$work/out dir/frames" --out "$work/gone/demo.mp4" --wait > joined.out 2> joined.err
rc=$?
join=$(sed -n 's/^join: job \([0-9]*\)$/\1/p' joined.out)
[ $rc = 1 ] && grep -qF "the join (job $join) ended FAILED: see $work/beatmarch-join-$join.log" joined.err ||
  fail "a failing join: exit code $rc, expected 1 and its log named: $(cat joined.err)"
grep -q "does not exist" "beatmarch-join-$join.log" || fail "the join's log says: $(cat "beatmarch-join-$join.log")"

if [ $failures != 0 ]; then
  for log in "$cluster"/slurm*.log beatmarch-*.log; do echo "--- $log" && tail -n 5 "$log"; done
fi
[ $failures = 0 ] && echo "export with Slurm: all passed"
exit $failures

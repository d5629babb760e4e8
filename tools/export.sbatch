#!/usr/bin/env bash
#SBATCH --job-name=beatmarch-export
# One shard of a beatmarch export per task of a Slurm job array:
#
#   sbatch --array=1-N tools/export.sbatch N BINARY OPTION...
#
# Task I runs `BINARY OPTION... --shard I/N`, where OPTION... are the
# binary's own (--export DIR --fps F, and --size, --from, --to as wanted).
# DIR and BINARY must be absolute paths that every node reaches (a shared
# file system). N is given rather than read from the array, so that a rerun
# of some tasks only (--array=2,5) still splits the frames N ways; a task
# skips the frames already written, so a rerun renders only what is missing.
# tools/export-slurm submits this array and the join after it.
set -u
if [ "${1-}" = --help ] || [ "${1-}" = -h ]; then
  sed -n '1d; /^#SBATCH/d; /^#/!q; s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
  exit 0
fi
if [ -z "${SLURM_ARRAY_TASK_ID-}" ]; then
  echo "export.sbatch: not a task of a job array (sbatch --array=1-N)" >&2
  exit 2
fi
if [ $# -lt 2 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]] || [ "$SLURM_ARRAY_TASK_ID" -gt "$1" ]; then
  echo "export.sbatch: usage: sbatch --array=1-N export.sbatch N BINARY OPTION... (task $SLURM_ARRAY_TASK_ID)" >&2
  exit 2
fi
shards=$1 bin=$2
shift 2
exec "$bin" "$@" --shard "$SLURM_ARRAY_TASK_ID/$shards"

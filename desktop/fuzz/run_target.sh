#!/bin/sh
# Fuzzes one target for SECONDS: new inputs go to WORK, the seeds are read only,
# a crashing input is written to WORK/crash-* and fails the run.
set -eu
target=$1 seconds=$2 work=$3 seeds=$4
mkdir -p "$work"
exec "$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work" "$seeds"

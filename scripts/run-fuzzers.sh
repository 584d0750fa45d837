#!/bin/sh
# Runs every fuzz target of a fuzz build for a bounded time over its seed
# corpus, all targets side by side. Each fuzzer's progress goes to
# <build>/fuzz/<target>.log; its closing statistics are printed, and the whole
# log's tail when a target fails.
# usage: run-fuzzers.sh <build-dir> <seconds>
set -e
build=$1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
pids=""
names=""
for f in "$build"/fuzz/fuzz_*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  name=$(basename "$f")
  work="$build/fuzz/corpus-$name"
  log="$build/fuzz/$name.log"
  mkdir -p "$work"
  seeds="$root/fuzz/corpus/$name"
  set -- "$work"
  [ -d "$seeds" ] && set -- "$work" "$seeds"
  echo "== $name for ${seconds}s (log: $log)"
  "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$@" > "$log" 2>&1 &
  pids="$pids $!"
  names="$names $name"
done
if [ -z "$names" ]; then
  echo "no fuzz targets built"
  exit 0
fi
failed=""
set -- $names
for pid in $pids; do
  name=$1
  shift
  log="$build/fuzz/$name.log"
  if wait "$pid"; then
    echo "== $name"
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' "$log" || true
  else
    tail -n 80 "$log"
    echo "$name FAILED" >&2
    failed="$failed $name"
  fi
done
[ -z "$failed" ] || exit 1

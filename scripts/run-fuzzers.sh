#!/bin/sh
# Runs every fuzz target of a fuzz build for a bounded time over its seed corpus.
# The fuzzer's own progress goes to <build>/fuzz/<target>.log; its closing
# statistics are printed, and the whole log's tail when a target fails.
# usage: run-fuzzers.sh <build-dir> <seconds>
set -e
build=$1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
found=0
for f in "$build"/fuzz/fuzz_*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  found=1
  name=$(basename "$f")
  work="$build/fuzz/corpus-$name"
  log="$build/fuzz/$name.log"
  mkdir -p "$work"
  seeds="$root/fuzz/corpus/$name"
  set -- "$work"
  [ -d "$seeds" ] && set -- "$work" "$seeds"
  echo "== $name for ${seconds}s (log: $log)"
  if "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       "$@" > "$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' "$log" || true
  else
    tail -n 80 "$log"
    echo "$name FAILED" >&2
    exit 1
  fi
done
[ $found = 1 ] || echo "no fuzz targets built"

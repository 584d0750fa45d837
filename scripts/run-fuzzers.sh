#!/bin/sh
# Runs every fuzz target of a fuzz build for a bounded time over its seed corpus.
# usage: run-fuzzers.sh <build-dir> <seconds>
set -e
build=$1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
found=0
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  found=1
  name=$(basename "$f")
  work="$build/fuzz/corpus-$name"
  mkdir -p "$work"
  seeds="$root/fuzz/corpus/$name"
  echo "== $name for ${seconds}s"
  if [ -d "$seeds" ]; then
    "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work" "$seeds"
  else
    "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work"
  fi
done
[ $found = 1 ] || echo "no fuzz targets built"

#!/bin/sh
# Rebuilds the seed corpus of the CSV fuzz targets from the tables in examples/.
# The first byte of a seed selects how the target reads the rest (see the targets).
set -e
cd "$(dirname "$0")"
reader=corpus/fuzz_csvreader
parser=corpus/fuzz_csvparser
mkdir -p "$reader" "$parser"
for csv in ../examples/*.csv; do
  name=$(basename "$csv" .csv)
  tbl="../examples/$name.tbl"
  { printf '\002'; cat "$csv"; } > "$reader/${name}_csv"
  { printf '\022'; cat "$tbl"; } > "$reader/${name}_tbl"
  { printf '\001'; cat "$csv"; } > "$reader/${name}_enclosed"
  { printf '\000'; cat "$csv"; } > "$parser/${name}_csv"
  { printf '\001'; cat "$tbl"; } > "$parser/${name}_tbl"
  { printf '\002'; cat "$csv"; } > "$parser/${name}_header"
done

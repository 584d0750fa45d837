#!/bin/sh
# Writes the scrambled twin <name>.tbl of every table <name>.csv in this
# folder: CR LF read as LF, then every byte plus the scramble addend 1
# (modulo 256), as the program writes them. Run it after editing a table.
set -e
cd "$(dirname "$0")"
for csv in *.csv; do
  tr -d '\r' < "$csv" | LC_ALL=C tr '\000-\377' '\001-\377\000' > "${csv%.csv}.tbl"
done

#!/bin/sh
# Rebuilds the seed corpora from the files in examples/. For the CSV targets
# the first byte of a seed selects how the target reads the rest (see the
# targets); the settings targets take whole files.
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
ini=corpus/fuzz_inifile
cfg=corpus/fuzz_cfgparser
mkdir -p "$ini" "$cfg"
cp ../examples/offlinetool.ini "$ini/offlinetool.ini"
cp ../examples/onlinetool.ini "$ini/onlinetool.ini"
printf 'top = 1\r\n; note: kept as a key\r\n[UpdateFw]\r\nCmd:run.sh\r\nUpdateFwCmd\r\n = Upd\r\n[FwType]\r\nMTU=1' > "$ini/edges.ini"
cp ../examples/settings.cfg "$cfg/settings.cfg"
printf 'a=0x\nb = -1\n = 5\nc=12 ; d=3\n#e=4\nf==0x7fffffff\r\ng' > "$cfg/edges.cfg"

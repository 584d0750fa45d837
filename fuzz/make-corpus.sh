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

# Acknowledgement seeds: byte 0 picks the command and acknowledgement pair
# (see fuzz_ackanalysis.cpp), byte 1 the final state (0: finished, 6: read
# unfinished), then the report as docs/wire-layout.md gives it.
ack=corpus/fuzz_ackanalysis
mkdir -p "$ack"
seed() { printf "$2" > "$ack/$1"; }
seed kez_usb_ok           '\000\000\012\006\303\000\000\276\357'
seed kez_usb_dead         '\000\000\012\006\157\000\000\336\255'
seed kez_usb_not_supported '\000\000\012\006\333\001\000\336\255'
seed kez_usb_status_eeee  '\000\000\012\006\103\356\356\276\357'
seed kez_usb_unfinished   '\001\006\012\006\303\000\000\276\357'
seed kez_i2c_ok           '\003\000\012\255\000\000\276\357'
seed vyl_usb_ok           '\006\000\041\000\010\231\000\000\357\276'
seed vyl_usb_dead         '\006\000\041\000\010\221\000\000\255\336'
seed vyl_usb_page_echo    '\026\000\045\000\012\076\000\000\357\276\000\100'
seed vyl_usb_pass_through '\012\000\041\000\010\231\000\000\357\276'
seed vyl_i2c_ok           '\044\000\012\255\000\000\276\357'
seed vyl_bridge_ok        '\046\000\012\000\007\303\000\000\276\357'

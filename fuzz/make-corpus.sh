#!/bin/sh
# Rebuilds the seed corpora: the CSV fuzz targets' from the tables in examples/
# (the first byte of a seed selects how the target reads the rest, see the
# targets), the settings targets' from the example settings files (whole
# files), and the report-descriptor and acknowledgement seeds.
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

# Report descriptors of the controllers (vendor byte arrays) and of a mouse.
mkdir -p corpus/fuzz_hid_descriptor
python3 - <<'PY'
def array(kind, rid, count):  # report id, 8-bit fields, usages 0..255, main item
    n = bytes([0x95, count]) if count < 256 else bytes([0x96, count & 0xFF, count >> 8])
    return bytes([0x85, rid, 0x75, 8]) + n + bytes([0x19, 0, 0x29, 0xFF, kind, 0])
head = bytes([0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x25, 0xFF])
IN, OUT, FEAT = 0x81, 0x91, 0xB1
seeds = {
    "kez_usb": [(IN, 0x0A, 63), (OUT, 0x09, 63)],
    "kez_i2c": [(IN, 0x0A, 57), (OUT, 0x09, 57)],
    "vyl_i2c": [(IN, 0x0A, 57), (IN, 0x0C, 57), (OUT, 0x09, 57)],
    "bridge": [(IN, 0x35, 63), (IN, 0x0A, 63), (OUT, 0x53, 63), (OUT, 0x09, 63)],
    "vyl_usb": [(FEAT, 0x21, 63), (FEAT, 0x25, 319), (FEAT, 0x29, 575), (FEAT, 0x2D, 831)],
}
for name, reports in seeds.items():
    body = head + b"".join(array(*r) for r in reports) + bytes([0xC0])
    open("corpus/fuzz_hid_descriptor/" + name, "wb").write(body)
mouse = bytes([0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x03, 0x05, 0x09, 0x19, 0x01, 0x29, 0x08,
               0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08,
               0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F,
               0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xA4, 0xB4, 0xFE, 0x01, 0x10, 0xAA, 0xC0])
open("corpus/fuzz_hid_descriptor/mouse", "wb").write(mouse)
# A HID-over-I2C controller's node: a touch digitizer collection (finger in a
# logical collection, contact count, a feature report) beside the vendor one.
touch = bytes([0x05, 0x0D, 0x09, 0x04, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x22, 0xA1, 0x02,
               0x09, 0x42, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02,
               0x95, 0x07, 0x81, 0x03, 0x09, 0x51, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02,
               0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x26, 0xFF, 0x0F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02,
               0xC0, 0x05, 0x0D, 0x09, 0x54, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02,
               0x85, 0x02, 0x09, 0x55, 0x25, 0x0A, 0xB1, 0x02, 0xC0])
vendor = head + b"".join(array(*r) for r in seeds["vyl_i2c"]) + bytes([0xC0])
open("corpus/fuzz_hid_descriptor/vyl_i2c_with_touch", "wb").write(touch + vendor)
PY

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

# Settings files for the INI module and key=value files for Ambrel.
ini=corpus/fuzz_inifile
cfg=corpus/fuzz_cfgparser
mkdir -p "$ini" "$cfg"
cp ../examples/offlinetool.ini "$ini/offlinetool.ini"
cp ../examples/onlinetool.ini "$ini/onlinetool.ini"
printf 'top = 1\r\n; note: kept as a key\r\n[UpdateFw]\r\nCmd:run.sh\r\nUpdateFwCmd\r\n = Upd\r\n[FwType]\r\nMTU=1' > "$ini/edges.ini"
cp ../examples/settings.cfg "$cfg/settings.cfg"
printf 'a=0x\nb = -1\n = 5\nc=12 ; d=3\n#e=4\nf==0x7fffffff\r\ng' > "$cfg/edges.cfg"

#!/bin/sh
# Draws every window of the program offscreen into PNGs in a folder, filled
# from examples/, on the same 1600 x 1000 screen as the README's picture.
#   scripts/window-shots.sh <out folder> [build folder, default build-shot]
set -e
if [ $# -lt 1 ]; then
  echo "usage: $0 <out folder> [build folder]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
build=${2:-$root/build-shot}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUNDRAX_TESTS=OFF -DLUNDRAX_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target lundrax_window_shots >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ini in offlinetool.ini onlinetool.ini; do
  if [ -f "$root/examples/$ini" ]; then cp "$root/examples/$ini" "$work/"; fi
done
cat > "$work/screen.json" <<'JSON'
{ "screens": [ { "name": "Shot", "x": 0, "y": 0, "width": 1600, "height": 1000,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }
JSON
QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" \
  "$build/bin/lundrax_window_shots" "$root/examples" "$work" "$out"
echo "pictures written to $out"

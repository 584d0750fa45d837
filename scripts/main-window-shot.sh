#!/bin/sh
# Takes the README's picture of the main window (docs/main-window.png):
# offscreen, on a 1600 x 1000 screen, with the example table and image
# loaded and the example settings files (when examples/ has them).
#   scripts/main-window-shot.sh [build folder, default build-shot]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-shot}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUNDRAX_TESTS=OFF -DLUNDRAX_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target lundrax_main_window_shot >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ini in offlinetool.ini onlinetool.ini; do
  if [ -f "$root/examples/$ini" ]; then cp "$root/examples/$ini" "$work/"; fi
done
cat > "$work/screen.json" <<'JSON'
{ "screens": [ { "name": "Shot", "x": 0, "y": 0, "width": 1600, "height": 1000,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }
JSON
mkdir -p "$root/docs"
QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" \
  "$build/bin/lundrax_main_window_shot" "$root/examples" "$work" "$root/docs/main-window.png"
echo "docs/main-window.png written"

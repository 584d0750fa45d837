#!/bin/sh
# Builds one of the picture tools and runs it offscreen on a 1600 x 1000
# screen (SCREEN=<width>x<height> for another size), with the examples and a
# scratch settings folder that holds the example settings files (when
# examples/ has them):
#   scripts/run-shot-tool.sh <build folder> <tool target> <picture or folder>
set -e
screen=${SCREEN:-1600x1000}
width=${screen%x*}
height=${screen#*x}
case "$width$height" in
  ''|*[!0-9]*) echo "SCREEN must read <width>x<height>, as 1024x768" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
tool=$2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUNDRAX_TESTS=OFF -DLUNDRAX_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target "$tool" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ini in offlinetool.ini onlinetool.ini; do
  if [ -f "$root/examples/$ini" ]; then cp "$root/examples/$ini" "$work/"; fi
done
cat > "$work/screen.json" <<JSON
{ "screens": [ { "name": "Shot", "x": 0, "y": 0, "width": $width, "height": $height,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }
JSON
QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" "$build/bin/$tool" "$root/examples" "$work" "$3"

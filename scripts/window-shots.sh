#!/bin/sh
# Draws every window of the program offscreen into PNGs in a folder, filled
# from examples/, on the same screen as the README's picture (1600 x 1000;
# SCREEN=1024x768 for a smaller one); prints each picture's window caption
# and size.
#   [SCREEN=<width>x<height>] scripts/window-shots.sh <out folder> [build folder, default build-shot]
set -e
if [ $# -lt 1 ]; then
  echo "usage: $0 <out folder> [build folder]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
"$root/scripts/run-shot-tool.sh" "${2:-$root/build-shot}" lundrax_window_shots "$out"
echo "pictures written to $out"

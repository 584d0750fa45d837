#!/bin/sh
# Takes the README's picture of the main window (docs/main-window.png):
# offscreen, on a 1600 x 1000 screen, with the example table and image
# loaded and the example settings files (when examples/ has them).
#   scripts/main-window-shot.sh [build folder, default build-shot]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/docs"
"$root/scripts/run-shot-tool.sh" "${1:-$root/build-shot}" lundrax_main_window_shot "$root/docs/main-window.png"
echo "docs/main-window.png written"

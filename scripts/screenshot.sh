#!/bin/sh
# Reproduces docs/screenshot.png: the tool window and the drawing window on
# the sample map of examples/sample-map at 1:500, with a legend line drawn
# along a compartment boundary with vertex snapping and one being picked,
# taken under a virtual X server (xvfb-run) by the program's own grab of its
# two windows.
#
# scripts/screenshot.sh [OUT.png]   (BUILD_DIR picks the build folder)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-$root/docs/screenshot.png}

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target quillane_gui_screenshot
mkdir -p "$(dirname "$out")"
# The definitions are a copy of data/ in a temporary folder, so the settings
# that a drawn legend saves do not touch the repository.
xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" \
    "$build/tests/quillane_gui_screenshot" "$out"
echo "wrote $out"

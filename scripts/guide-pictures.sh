#!/bin/sh
# Remakes the pictures of the Japanese guide in docs/ja/images: the desktop
# program's windows driven through each scene under a virtual X server
# (xvfb-run), the legend sheet, and every INI example of the guide drawn by
# the program itself (scripts/guide.py pictures, through rsvg-convert); the
# picture of QGIS is a copy of the one docs/qgis/screenshot.py makes.
#
# scripts/guide-pictures.sh   (BUILD_DIR picks the build folder)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$root/docs/ja/images

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target quillane quillane-gui quillane_guide_screenshots
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1400x900x24 -dpi 96" \
    "$build/tests/quillane_guide_screenshots" "$out" "$root/examples/sample-map"

# The legend sheet, as the README shows it.
"$root/scripts/catalogue.sh" "$build"
cp "$root/docs/catalogue.png" "$out/kinds-catalogue.png"
echo "wrote $out/kinds-catalogue.png"

# QGIS with the plugin: made by docs/qgis/screenshot.py, which needs QGIS.
cp "$root/docs/qgis/qgis-legend.png" "$out/qgis-legend.png"
echo "wrote $out/qgis-legend.png"

python3 "$root/scripts/guide.py" pictures --source "$root" --build "$build" --out "$out"

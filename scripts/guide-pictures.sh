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

# QGIS with the plugin, and without it: made by scripts/qgis-pictures.sh
# (docs/qgis/screenshot.py and without-plugin.py), which needs QGIS.
for picture in qgis-legend qgis-edit-before qgis-edit-after qgis-processing-dialog qgis-processing-result \
    qgis-without-plugin; do
    cp "$root/docs/qgis/$picture.png" "$out/$picture.png"
    echo "wrote $out/$picture.png"
done

# The QuillaneLegend symbol layer through QGIS's renderer, a layer styled
# by 保安林凡例で分類 (the offscreen test of the categorised renderer).
cmake --build "$build" --target qgis_host_test
QT_QPA_PLATFORM=offscreen QUILLANE_TEST_PICTURE="$out/qgis-kinds.png" \
    "$build/tests/qgis_host_test" --gtest_filter='KindRenderer.*' >/dev/null
echo "wrote $out/qgis-kinds.png"

python3 "$root/scripts/guide.py" pictures --source "$root" --build "$build" --out "$out"

# The finished map sheet of the printing page (09-print.md): the sample
# map's legends printed on A3 at 1:2000, drawn by pdftoppm.
sheet=$(mktemp -d)
cp -r "$root/examples/sample-map/." "$sheet/"
# A program folder of its own, so that the settings the replay saves stay there.
mkdir "$sheet/definitions"
cp "$root/data/"*.ini "$sheet/definitions/"
(cd "$sheet" &&
    "$build/quillane" replay --definitions definitions protection-forest.replay --out legend.json >/dev/null &&
    "$build/quillane" print --definitions definitions legend.json --paper A3 --landscape \
        --title 保安林位置図 --out sheet.pdf &&
    pdftoppm -r 60 -png -singlefile sheet.pdf "$out/print-sheet")
rm -rf "$sheet"
echo "wrote $out/print-sheet.png"

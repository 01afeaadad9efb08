#!/bin/sh
# Uses the plugin in a real QGIS (the build's plugin, QGIS in Japanese, under
# a virtual X server) through docs/qgis/screenshot.py: draws a legend line
# with the tool, moves a corner of it with QGIS's vertex tool, runs
# quillane:legendalong from its dialog and through processing.run, opens the
# saved project in a QGIS without the plugin (docs/qgis/without-plugin.py),
# and saves a picture of the screen at each step into docs/qgis. Says each
# check it made and fails when one failed.
#
# scripts/qgis-pictures.sh [FOLDER]   (BUILD_DIR picks the build folder;
#                                      FOLDER keeps the project and pictures)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
shots=${1:-$(mktemp -d)}

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target quillane quillane_qgis
mkdir -p "$shots"
# What an earlier run left there: the legend layer would be opened again.
rm -f "$shots/checks.txt" "$shots/steps.txt" "$shots/sample.qgz" "$shots/保安林凡例.gpkg" \
    "$shots/凡例.gpkg" "$shots/run.gpkg" "$shots"/qgis-*.png
# A copy of the build's profile: what QGIS saves on quitting stays there.
profiles=$(mktemp -d)
cp -r "$build/qgis-profile/." "$profiles/"
SAMPLE_MAP="$root/examples/sample-map" SHOT_FOLDER="$shots" \
    timeout 300 xvfb-run -a -s "-screen 0 1400x900x24 -dpi 96" \
    qgis --profiles-path "$profiles" --lang ja --nologo --noversioncheck \
    --code "$root/docs/qgis/screenshot.py" >"$shots/qgis.log" 2>&1 || true
# The saved project once more, in a QGIS without the plugin.
sed -i 's/^libquillaneplugin=true/libquillaneplugin=false/' "$profiles/profiles/default/QGIS/QGIS3.ini"
SHOT_FOLDER="$shots" timeout 120 xvfb-run -a -s "-screen 0 1400x900x24 -dpi 96" \
    qgis --profiles-path "$profiles" --lang ja --nologo --noversioncheck \
    --code "$root/docs/qgis/without-plugin.py" >>"$shots/qgis.log" 2>&1 || true
rm -rf "$profiles"
if [ ! -s "$shots/checks.txt" ]; then
    echo "QGIS made no checks (see $shots/qgis.log and $shots/steps.txt)" >&2
    exit 1
fi
cat "$shots/checks.txt"
if grep -q '^fail' "$shots/checks.txt"; then
    echo "see $shots/steps.txt" >&2
    exit 1
fi
for picture in qgis-legend qgis-edit-before qgis-edit-after qgis-processing-dialog qgis-processing-result \
    qgis-without-plugin; do
    cp "$shots/$picture.png" "$root/docs/qgis/$picture.png"
    echo "wrote docs/qgis/$picture.png"
done

#!/bin/sh
# Draws the legend sheet of the shipped library (data/) and renders it to
# docs/catalogue.png for the README. Needs a built quillane and rsvg-convert
# (Debian: librsvg2-bin); ./dev.sh catalogue installs it, builds and runs this.
#   scripts/catalogue.sh [BUILD_DIR]     (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the library: drawing the sheet reads and writes the settings of
# the folder it draws from.
cp "$root"/data/*.ini "$work"/
"$build/quillane" catalogue --definitions "$work" --scale 1:1 --mag 100 \
    --out "$work/catalogue.svg"
rsvg-convert --width 1200 --background-color white \
    "$work/catalogue.svg" --output "$root/docs/catalogue.png"

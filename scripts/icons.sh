#!/usr/bin/env bash
# Renders the program's icon (packaging/icons/quillane.svg) to the PNG sizes
# that the package installs beside it.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" quillane.svg -o "quillane-$size.png"
done

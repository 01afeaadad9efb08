#!/usr/bin/python3
"""Draws a file with one horizontal line in a user's reader and counts the
pieces of ink along it: its dashes and dots as the reader shows them.

Usage: line_ink.py FILE.svg|FILE.pdf|FILE.dxf

The SVG is drawn by rsvg-convert, the PDF by poppler (pdftoppm), the DXF by
ezdxf's own drawing of its line types (its drawing add-on, on matplotlib).
Prints the number of pieces on the row of the picture with the most ink.
"""
import os
import subprocess
import sys
import tempfile

# Pixels a paper millimetre: a dot of the thin pen (0.13 mm) covers a few.
PIXELS_PER_MM = 40


def grey_pixels(path):
    from PIL import Image

    image = Image.open(path).convert("L")
    width, height = image.size
    return width, height, image.tobytes()


def picture(path, folder):
    lower = path.lower()
    dpi = str(PIXELS_PER_MM * 25.4)
    if lower.endswith(".svg"):
        png = os.path.join(folder, "page.png")
        subprocess.run(["rsvg-convert", "--dpi-x", dpi, "--dpi-y", dpi, "--background-color",
                        "white", path, "--output", png], check=True)
        return grey_pixels(png)
    if lower.endswith(".pdf"):
        subprocess.run(["pdftoppm", "-gray", "-r", dpi, path, os.path.join(folder, "page")],
                       check=True)
        name = [f for f in os.listdir(folder) if f.endswith(".pgm")][0]
        return grey_pixels(os.path.join(folder, name))
    if lower.endswith(".dxf"):
        import ezdxf
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        from ezdxf.addons.drawing import Frontend, RenderContext
        from ezdxf.addons.drawing.config import Configuration, LinePolicy
        from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
        from ezdxf.addons.drawing.properties import LayoutProperties

        doc = ezdxf.readfile(path)
        figure = plt.figure(figsize=(20, 2), dpi=200)
        axes = figure.add_axes([0, 0, 1, 1])
        # On white, as on paper (the model space is black by default).
        paper = LayoutProperties.from_layout(doc.modelspace())
        paper.set_colors("#ffffff")
        config = Configuration.defaults().with_changes(line_policy=LinePolicy.ACCURATE)
        Frontend(RenderContext(doc), MatplotlibBackend(axes), config=config).draw_layout(
            doc.modelspace(), finalize=True, layout_properties=paper)
        png = os.path.join(folder, "page.png")
        figure.savefig(png, facecolor="white")
        return grey_pixels(png)
    raise SystemExit(f"{path}: no reader for it")


def main():
    with tempfile.TemporaryDirectory() as folder:
        width, height, pixels = picture(sys.argv[1], folder)
    best = 0
    for y in range(height):
        row = pixels[y * width:(y + 1) * width]
        pieces, inked = 0, False
        for value in row:
            dark = value < 160
            if dark and not inked:
                pieces += 1
            inked = dark
        best = max(best, pieces)
    print(best)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Compares the letters of a PDF as poppler draws them with the same text
drawn from the font file by FreeType (through PIL): a PDF whose embedded
font is broken shows boxes, blanks or other letters on paper while its
text still reads back.

Usage: pdf_text_ink.py FILE.pdf FONT.ttf TEXT

The PDF holds TEXT on one line and nothing else. Both pictures are cut to
their ink and brought to one size; prints the share of their ink that they
have in common (intersection over union, 1 for the same picture) and the
ratio of their amounts of ink.
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw, ImageFont


def ink_box(image):
    # Dark pixels on white: the box of what is not white.
    return ImageChops.invert(image).point(lambda v: 255 if v > 96 else 0).getbbox()


def dark(image):
    return image.point(lambda v: 255 if v < 128 else 0)


def count(image):
    return sum(image.getdata()) // 255


def main():
    pdf, font_path, text = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["pdftoppm", "-gray", "-r", "300", pdf, os.path.join(folder, "page")],
                       check=True)
        name = [f for f in os.listdir(folder) if f.endswith(".pgm")][0]
        page = Image.open(os.path.join(folder, name)).convert("L")
    box = ink_box(page)
    if box is None:
        print("0 0")
        return
    drawn = page.crop(box)

    font = ImageFont.truetype(font_path, 120)
    left, top, right, bottom = font.getbbox(text)
    reference = Image.new("L", (right - left + 40, bottom - top + 40), 255)
    ImageDraw.Draw(reference).text((20 - left, 20 - top), text, font=font, fill=0)
    reference = reference.crop(ink_box(reference))

    # The PDF's letters brought to the reference's size.
    drawn = drawn.resize(reference.size, Image.LANCZOS)
    a, b = dark(drawn), dark(reference)
    both = count(ImageChops.multiply(a, b))
    either = count(ImageChops.lighter(a, b))
    amount_a, amount_b = count(a), count(b)
    print(f"{both / either if either else 0:.3f} {amount_a / amount_b if amount_b else 0:.3f}")


if __name__ == "__main__":
    main()

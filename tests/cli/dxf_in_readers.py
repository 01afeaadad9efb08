#!/usr/bin/python3
"""Checks a DXF of legend lines the way CAD and GIS users meet it.

Usage:
  dxf_in_readers.py unit FILE.dxf          what a CAD user editing it relies on
  dxf_in_readers.py pictures FILE.dxf      how LibreCAD and ezdxf draw it
  dxf_in_readers.py scaled A.dxf B.dxf F   B holds A's coordinates times F

`unit`: ezdxf audits it without errors; it has no POINT; model space holds
the legends' INSERTs and nothing of the legends besides; every block is
inserted once and its name is unique; moving an INSERT in ezdxf moves every
entity of its legend; GDAL (its Python module and ogrinfo, with their
defaults) reads no geometry collection, each legend as one feature.

`pictures`: LibreCAD's dxf2pdf (monochrome, as a plot is) and ezdxf's
renderer (matplotlib) each draw every mark as a cross of its size, not a
dot, and the legend's lines of lineweight 25 with clearly more ink across
them than the pattern lines of lineweight 13. Where each thing is comes
from the file itself: the marks are the pairs of LINEs that cross at their
middles, the legend's lines the POLYLINEs of flag 128 and the pattern's the
other LINEs; ink is measured in a
box at the middle of each, so the drawing must keep other things 1.5 mm
(paper, at 1:1) away from those middles.

`scaled`: A and B read by ezdxf hold the same entities, every coordinate
and length of B the one of A times F exactly (the same product in Python),
and $INSUNITS says B's unit.

Prints one line per failure and exits 1 when there is one.
"""
import math
import os
import subprocess
import sys
import tempfile

import ezdxf

failures = []


def fail(message):
    failures.append(message)


def xy(v):
    return (v[0], v[1])


def blocks_of(doc):
    return [b for b in doc.blocks if not b.name.startswith(("*", "$"))]


def crosses(entities):
    """The marks: consecutive LINE pairs whose middles meet and whose
    directions are the two diagonals; (centre, half width) each."""
    lines = [e for e in entities if e.dxftype() == "LINE"]
    found = []
    for a, b in zip(lines, lines[1:]):
        (ax0, ay0), (ax1, ay1) = xy(a.dxf.start), xy(a.dxf.end)
        (bx0, by0), (bx1, by1) = xy(b.dxf.start), xy(b.dxf.end)
        ma = ((ax0 + ax1) / 2, (ay0 + ay1) / 2)
        mb = ((bx0 + bx1) / 2, (by0 + by1) / 2)
        half = abs(ax1 - ax0) / 2
        if half > 0 and math.hypot(ma[0] - mb[0], ma[1] - mb[1]) < 1e-9 * max(1, half) and \
                abs(abs(ay1 - ay0) / 2 - half) < 1e-9 * half and \
                (ax1 - ax0) * (ay1 - ay0) < 0 < (bx1 - bx0) * (by1 - by0):
            found.append((ma, half))
    return found


def check_unit(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    if auditor.has_errors:
        fail(f"{path}: ezdxf audit errors: {[e.message for e in auditor.errors]}")
    msp = doc.modelspace()
    for block in blocks_of(doc):
        for e in block:
            if e.dxftype() == "POINT":
                fail(f"{path}: block {block.name} holds a POINT, a dot in most readers")
                break
    inserts = list(msp.query("INSERT"))
    names = [i.dxf.name for i in inserts]
    if len(set(n.upper() for n in names)) != len(names):
        fail(f"{path}: blocks inserted more than once, or names alike: {names}")
    for e in msp:
        if e.dxftype() == "POINT":
            fail(f"{path}: a POINT in model space, left out of its legend's block")
            break
    for insert in inserts:
        block = doc.blocks.get(insert.dxf.name)
        if block is None:
            fail(f"{path}: INSERT of missing block {insert.dxf.name}")
            continue
        before = [virtual_points(e) for e in insert.virtual_entities()]
        insert.dxf.insert = (insert.dxf.insert[0] + 1234.5, insert.dxf.insert[1] - 678.25, 0)
        after = [virtual_points(e) for e in insert.virtual_entities()]
        count = sum(1 for _ in block)
        if len(after) != count or len(before) != count:
            fail(f"{path}: {insert.dxf.name}: {len(after)} entities move with the insert, "
                 f"the block holds {count}")
        for b, a in zip(before, after):
            if len(a) != len(b) or any(abs(q[0] - p[0] - 1234.5) > 1e-6 * max(1, abs(p[0])) or
                                       abs(q[1] - p[1] + 678.25) > 1e-6 * max(1, abs(p[1]))
                                       for p, q in zip(b, a)):
                fail(f"{path}: {insert.dxf.name}: an entity does not move with the insert")
                break
    check_gdal(path, len(inserts))


def virtual_points(e):
    kind = e.dxftype()
    if kind == "LINE":
        return [e.dxf.start, e.dxf.end]
    if kind in ("CIRCLE", "ARC"):
        return [e.dxf.center]
    if kind == "POLYLINE":
        return [v.dxf.location for v in e.vertices]
    if kind == "TEXT":
        return [e.dxf.insert]
    return []


def check_gdal(path, legends):
    from osgeo import gdal, ogr

    gdal.UseExceptions()
    source = ogr.Open(path)
    layer = source.GetLayer(0)
    kinds = []
    for feature in layer:
        geometry = feature.GetGeometryRef()
        kinds.append(geometry.GetGeometryName() if geometry else "NONE")
    if any("COLLECTION" in k for k in kinds):
        fail(f"{path}: GDAL reads geometry collections: {sorted(set(kinds))}")
    if kinds.count("MULTILINESTRING") < legends:
        fail(f"{path}: GDAL reads {kinds.count('MULTILINESTRING')} multi-lines for {legends} "
             f"legends: {sorted(set(kinds))}")
    listing = subprocess.run(["ogrinfo", "-al", "-q", path], capture_output=True, text=True)
    if listing.returncode != 0 or "GEOMETRYCOLLECTION" in listing.stdout:
        fail(f"{path}: ogrinfo -al shows a GEOMETRYCOLLECTION or fails: "
             f"{listing.stderr.strip()[-200:]}")


# ---- pictures ------------------------------------------------------------------


def framed_copy(path, folder, box):
    """The file with four lines round `box` at the end of ENTITIES, so that
    a picture's outermost ink tells where the drawing lies on it."""
    with open(path, "rb") as f:
        data = f.read()
    x0, y0, x1, y1 = box
    frame = b""
    for a, b in (((x0, y0), (x1, y0)), ((x1, y0), (x1, y1)), ((x1, y1), (x0, y1)),
                 ((x0, y1), (x0, y0))):
        frame += (b"  0\r\nLINE\r\n  8\r\n0\r\n 62\r\n7\r\n370\r\n13\r\n 10\r\n%r\r\n 20\r\n%r\r\n"
                  b" 30\r\n0\r\n 11\r\n%r\r\n 21\r\n%r\r\n 31\r\n0\r\n" % (a[0], a[1], b[0], b[1]))
    end = data.rindex(b"  0\r\nENDSEC\r\n")
    copy = os.path.join(folder, "framed.dxf")
    with open(copy, "wb") as f:
        f.write(data[:end] + frame + data[end:])
    return copy


class Picture:
    """Darkness (0 white .. 255 black) of a picture whose frame is `box`."""

    def __init__(self, darkness, box):
        import numpy

        self.dark = darkness
        rows = numpy.nonzero((darkness > 128).any(axis=1))[0]
        cols = numpy.nonzero((darkness > 128).any(axis=0))[0]
        self.top, self.bottom, self.left, self.right = rows[0], rows[-1], cols[0], cols[-1]
        self.box = box
        self.per_unit = (self.right - self.left) / (box[2] - box[0])

    def pixel(self, x, y):
        x0, y0, x1, y1 = self.box
        return (self.left + (x - x0) * self.per_unit, self.top + (y1 - y) * self.per_unit)

    def ink(self, x, y, half_w, half_h):
        """Summed darkness in a box of half sizes in drawing units, per pixel
        of its width."""
        cx, cy = self.pixel(x, y)
        w, h = half_w * self.per_unit, half_h * self.per_unit
        c0, c1 = int(round(cx - w)), int(round(cx + w)) + 1
        r0, r1 = int(round(cy - h)), int(round(cy + h)) + 1
        return float(self.dark[r0:r1, c0:c1].sum()) / (c1 - c0), float(
            self.dark[r0:r1, c0:c1].sum()) / (r1 - r0)


def librecad_picture(framed, folder, box):
    import numpy

    out = os.path.join(folder, "librecad")
    os.mkdir(out)
    # A sheet as large as the frame, so that the plot is about 1:1.
    paper = "%dx%d" % (math.ceil(box[2] - box[0]) + 2, math.ceil(box[3] - box[1]) + 2)
    subprocess.run(["librecad", "dxf2pdf", "-a", "-m", "-p", paper, "-f", "1,1,1,1", "-t", out,
                    framed], capture_output=True, timeout=120,
                   env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    pdf = os.path.join(out, "framed.pdf")
    if not os.path.exists(pdf):
        return None
    subprocess.run(["pdftoppm", "-gray", "-r", "1200", pdf, os.path.join(out, "page")], check=True)
    image = [f for f in os.listdir(out) if f.endswith(".pgm")][0]
    with open(os.path.join(out, image), "rb") as f:
        data = f.read()
    # Binary PGM: "P5 W H 255" and the pixels.
    fields = data.split(maxsplit=4)
    w, h = int(fields[1]), int(fields[2])
    pixels = numpy.frombuffer(data[len(data) - w * h:], dtype=numpy.uint8).reshape(h, w)
    return Picture(255 - pixels.astype(numpy.int32), box)


def ezdxf_picture(framed, box):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties

    doc = ezdxf.readfile(framed)
    # The picture at its size on paper (1:1), white, at 1200 pixels an inch.
    width, height = (box[2] - box[0]) / 25.4, (box[3] - box[1]) / 25.4
    figure = plt.figure(figsize=(width * 1.1, height * 1.1), dpi=1200)
    axes = figure.add_axes([0, 0, 1, 1])
    context = RenderContext(doc)
    context.set_current_layout(doc.modelspace())
    properties = LayoutProperties.from_layout(doc.modelspace())
    properties.set_colors("#ffffff")
    Frontend(context, MatplotlibBackend(axes)).draw_layout(
        doc.modelspace(), finalize=True, layout_properties=properties)
    figure.canvas.draw()
    rgba = numpy.asarray(figure.canvas.buffer_rgba())
    plt.close(figure)
    # Ink is whatever is not white, in any colour (a plot in black).
    return Picture(255 - rgba[:, :, :3].min(axis=2).astype(numpy.int32), box)


def check_pictures(path):
    doc = ezdxf.readfile(path)
    entities = [e for insert in doc.modelspace().query("INSERT")
                for e in insert.virtual_entities()]
    marks = crosses(entities)
    mark_lines = set()
    lines = [e for e in entities if e.dxftype() == "LINE"]
    for a, b in zip(lines, lines[1:]):
        if any(abs((a.dxf.start[0] + a.dxf.end[0]) / 2 - c[0][0]) < 1e-9 for c in marks):
            mark_lines.update((id(a), id(b)))
    # The accompanying lines are the polylines whose line type runs along
    # the whole of them; the pattern's lines are the lines of no mark.
    thick = [e for e in entities if e.dxftype() == "POLYLINE" and e.dxf.flags & 128]
    thin = [e for e in lines if id(e) not in mark_lines]
    if not marks or not thick or not thin:
        fail(f"{path}: the drawing needs marks ({len(marks)}), accompanying lines "
             f"({len(thick)}) and pattern lines ({len(thin)})")
        return
    xs = [p[0] for e in entities for p in virtual_points(e)]
    ys = [p[1] for e in entities for p in virtual_points(e)]
    box = (min(xs) - 5, min(ys) - 5, max(xs) + 5, max(ys) + 5)
    with tempfile.TemporaryDirectory() as folder:
        framed = framed_copy(path, folder, box)
        pictures = [("LibreCAD", librecad_picture(framed, folder, box)),
                    ("ezdxf", ezdxf_picture(framed, box))]
        for reader, picture in pictures:
            if picture is None:
                fail(f"{path}: LibreCAD's dxf2pdf printed nothing")
                continue
            check_picture(path, reader, picture, marks, thick, thin)


def check_picture(path, reader, picture, marks, thick, thin):
    for (cx, cy), half in marks:
        # A cross has ink along both diagonals, well off its middle.
        r = 0.6 * half
        spots = [picture.ink(cx + dx * r, cy + dy * r, 0.15, 0.15)[0]
                 for dx, dy in ((1, 1), (-1, -1), (1, -1), (-1, 1))]
        if min(spots) <= 0:
            fail(f"{path}: {reader} draws the mark at ({cx:g}, {cy:g}) without its cross "
                 f"(ink {spots} along its diagonals)")
            return
    # Ink across a line, per unit of its length, at its middle.
    def across(e):
        points = virtual_points(e)
        (x0, y0), (x1, y1) = xy(points[0]), xy(points[-1])
        mx, my = (x0 + x1) / 2, (y0 + y1) / 2
        if abs(y1 - y0) < 1e-9:
            return picture.ink(mx, my, 2.0, 1.0)[0]
        if abs(x1 - x0) < 1e-9:
            return picture.ink(mx, my, 1.0, 2.0)[1]
        return None

    bold = sorted(v for v in map(across, thick) if v is not None)
    fine = sorted(v for v in map(across, thin) if v is not None)
    if not bold or not fine:
        fail(f"{path}: no straight, level or upright lines to measure the pens by")
        return
    ratio = bold[len(bold) // 2] / fine[len(fine) // 2]
    # 0.25 mm against 0.13 mm: about 1.9 times the ink.
    if not 1.45 <= ratio <= 2.6:
        fail(f"{path}: {reader} draws the 0.25 mm lines with {ratio:.2f} times the ink of the "
             f"0.13 mm ones, not two pens")


# ---- coordinates in another unit --------------------------------------------------


def numbers_of(doc):
    values = []
    entities = list(doc.modelspace())
    for block in blocks_of(doc):
        entities += list(block)
    for e in entities:
        kind = e.dxftype()
        if kind in ("LINE",):
            values += list(xy(e.dxf.start)) + list(xy(e.dxf.end))
        elif kind in ("CIRCLE", "ARC"):
            values += list(xy(e.dxf.center)) + [e.dxf.radius]
        elif kind == "POLYLINE":
            for v in e.vertices:
                values += list(xy(v.dxf.location))
        elif kind == "TEXT":
            values += list(xy(e.dxf.insert)) + [e.dxf.height]
        elif kind == "INSERT":
            values += list(xy(e.dxf.insert))
    return [(e.dxftype()) for e in entities], values


def check_scaled(a_path, b_path, factor_text):
    multiply, divide = (float(v) for v in factor_text.split("/"))
    a, b = ezdxf.readfile(a_path), ezdxf.readfile(b_path)
    kinds_a, values_a = numbers_of(a)
    kinds_b, values_b = numbers_of(b)
    if kinds_a != kinds_b:
        fail(f"{b_path}: not the same entities as {a_path}")
        return
    wrong = [(x, y) for x, y in zip(values_a, values_b) if x * multiply / divide != y]
    if wrong:
        fail(f"{b_path}: {len(wrong)} of {len(values_a)} values are not those of {a_path} "
             f"times {multiply:g}/{divide:g}, e.g. {wrong[0]}")
    units = {1.0: 4, 1000.0: 6}
    want = units.get(divide)
    if want is not None and b.header.get("$INSUNITS") != want:
        fail(f"{b_path}: $INSUNITS {b.header.get('$INSUNITS')}, not {want}")


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    if sys.argv[1] == "unit":
        check_unit(sys.argv[2])
    elif sys.argv[1] == "pictures":
        check_pictures(sys.argv[2])
    elif sys.argv[1] == "scaled":
        check_scaled(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for message in failures:
        print(message)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

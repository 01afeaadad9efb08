#!/usr/bin/python3
"""Reads the outputs of one drawing back with readers of other makers and
compares what they hold with the drawing's JSON.

Usage: read_back.py DRAWING.json OUTPUT...

OUTPUT is a .dxf (read with ezdxf; its marks are the crosses of two lines,
its coordinates in the unit of its $INSUNITS), .gpkg/.shp/.geojson (GDAL/OGR), .svg
(xml.etree) or .pdf (poppler: pdfinfo, pdftotext, pdftoppm). For each it
checks that the vertices of the drawing's lines and polylines, the centres
of its circles and arcs and the positions of its marks are where the JSON
has them (the PDF: that its page measures the drawing at its scale plus the
margins, its text is the drawing's, and a dark pixel lies on every line's
middle). A DXF with Japanese text is also printed by LibreCAD (librecad
dxf2pdf, when installed), which must draw its letters and not the lozenge
it puts for a letter that its font lacks. Prints one line per failure and
exits 1 when there is one.
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

failures = []


def fail(message):
    failures.append(message)


def leaves(primitive, legend=0, kind=""):
    if primitive["type"] == "group":
        for member in primitive["members"]:
            yield from leaves(member, legend, kind)
    else:
        yield primitive


def load(path):
    with open(path, encoding="utf-8") as f:
        document = json.load(f)["documents"][0]
    items = list(leaves({"type": "group", "members": document["primitives"]}))
    return document, items


class PointSet:
    """Points compared within a tolerance, by a grid of cells."""

    def __init__(self, tolerance):
        self.tolerance = tolerance
        self.cells = {}

    def key(self, p):
        return (round(p[0] / self.tolerance), round(p[1] / self.tolerance))

    def add(self, p):
        self.cells.setdefault(self.key(p), []).append(p)

    def has(self, p):
        kx, ky = self.key(p)
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for q in self.cells.get((kx + dx, ky + dy), []):
                    if math.hypot(p[0] - q[0], p[1] - q[1]) <= self.tolerance:
                        return True
        return False


def expected_points(items):
    """Line and polyline vertices, circle and arc centres, mark positions."""
    vertices, centres, marks = [], [], []
    for item in items:
        kind = item["type"]
        if kind == "line":
            vertices += [item["start"], item["end"]]
        elif kind == "polyline":
            vertices += item["points"]
        elif kind in ("circle", "arc"):
            centres.append(item["center"])
        elif kind == "mark":
            marks.append(item["position"])
    return vertices, centres, marks


def compare(name, what, expected, found, tolerance):
    have = PointSet(tolerance)
    for p in found:
        have.add(p)
    missing = [p for p in expected if not have.has(p)]
    if missing:
        fail(f"{name}: {len(missing)} of {len(expected)} {what} missing, e.g. {missing[0]}")
    want = PointSet(tolerance)
    for p in expected:
        want.add(p)
    extra = [p for p in found if not want.has(p)]
    if extra:
        fail(f"{name}: {len(extra)} {what} that the drawing does not have, e.g. {extra[0]}")


def dxf_crosses(lines):
    """The marks of a DXF: the pairs of consecutive LINEs that cross at
    their middles along the two diagonals, as every reader draws a mark.
    Their centres, and the lines that are not of a mark."""
    marks, others = [], []
    i = 0
    while i < len(lines):
        a = lines[i]
        b = lines[i + 1] if i + 1 < len(lines) else None
        if b is not None:
            (ax0, ay0), (ax1, ay1) = a
            (bx0, by0), (bx1, by1) = b
            half = abs(ax1 - ax0) / 2
            middle = ((ax0 + ax1) / 2, (ay0 + ay1) / 2)
            if half > 0 and abs(abs(ay1 - ay0) / 2 - half) <= 1e-9 * half and \
                    math.hypot(middle[0] - (bx0 + bx1) / 2, middle[1] - (by0 + by1) / 2) <= \
                    1e-9 * max(1.0, abs(middle[0]), abs(middle[1])) and \
                    (ax1 - ax0) * (ay1 - ay0) < 0 < (bx1 - bx0) * (by1 - by0):
                marks.append(list(middle))
                i += 2
                continue
        others.append(a)
        i += 1
    return marks, others


def read_dxf(path, tolerance, expected, unit_mm):
    import ezdxf

    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    if auditor.has_errors:
        fail(f"{path}: ezdxf audit finds errors")
    # A file written in another unit (--dxf-unit) has the drawing's
    # coordinates times the factor between the units.
    file_mm = {4: 1.0, 6: 1000.0, 2: 304.8}.get(doc.header.get("$INSUNITS", 4), 1.0)
    vertices, centres, marks = [], [], []
    entities = list(doc.modelspace())
    for block in doc.blocks:
        if block.name.startswith("QL_"):
            entities += list(block)
    lines = []
    for e in entities:
        kind = e.dxftype()
        if kind == "LINE":
            lines.append((list(e.dxf.start)[:2], list(e.dxf.end)[:2]))
        elif kind == "POLYLINE":
            vertices += [list(v.dxf.location)[:2] for v in e.vertices]
        elif kind in ("CIRCLE", "ARC"):
            centres.append(list(e.dxf.center)[:2])
        elif kind == "POINT":
            fail(f"{path}: a POINT, which most readers draw as a dot")
    crossing, lines = dxf_crosses(lines)
    marks += crossing
    for start, end in lines:
        vertices += [start, end]
    scale = unit_mm / file_mm
    expected = [[[p[0] * unit_mm / file_mm, p[1] * unit_mm / file_mm] for p in points]
                for points in expected]
    tolerance *= max(1.0, scale)
    compare(path, "vertices", expected[0], vertices, tolerance)
    compare(path, "centres", expected[1], centres, tolerance)
    compare(path, "marks", expected[2], marks, tolerance)
    texts = [e for e in doc.modelspace() if e.dxftype() == "TEXT"
             and any(ord(c) > 0x7F for c in e.dxf.text)]
    if texts and shutil.which("librecad"):
        check_librecad_text(path, texts, entities)


def dxf_pairs(data):
    lines = data.split(b"\r\n") if b"\r\n" in data else data.split(b"\n")
    return [(lines[i].strip(), lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def dxf_bytes(pairs):
    return b"".join(b"%3s\r\n%s\r\n" % (code, value) for code, value in pairs)


def check_librecad_text(path, texts, entities):
    """Prints the DXF with LibreCAD twice: as it is, and with every letter
    of its texts replaced by one that no font has, which LibreCAD draws as a
    lozenge. Each Japanese text must leave clearly more ink than its row of
    lozenges. A frame around everything fixes where the drawing lands on the
    page in both prints."""
    xs, ys = [], []
    for e in entities:
        for key in ("start", "end", "center", "location", "insert"):
            if e.dxf.hasattr(key):
                xs.append(e.dxf.get(key)[0])
                ys.append(e.dxf.get(key)[1])
    for t in texts:
        xs.append(t.dxf.insert[0] + 2 * t.dxf.height * len(t.dxf.text))
        ys.append(t.dxf.insert[1] + 2 * t.dxf.height)
    span = max(max(xs) - min(xs), max(ys) - min(ys))
    frame = (min(xs) - 0.1 * span, min(ys) - 0.1 * span, max(xs) + 0.1 * span,
             max(ys) + 0.1 * span)
    x0, y0, x1, y1 = frame
    frame_pairs = []
    for a, b in (((x0, y0), (x1, y0)), ((x1, y0), (x1, y1)), ((x1, y1), (x0, y1)),
                 ((x0, y1), (x0, y0))):
        frame_pairs += [(b"0", b"LINE"), (b"8", b"0"), (b"10", b"%r" % a[0]),
                        (b"20", b"%r" % a[1]), (b"30", b"0"), (b"11", b"%r" % b[0]),
                        (b"21", b"%r" % b[1]), (b"31", b"0")]
    with open(path, "rb") as f:
        pairs = dxf_pairs(f.read())
    # The frame goes at the end of ENTITIES, the last section.
    end = max(i for i, p in enumerate(pairs) if p == (b"0", b"ENDSEC"))
    framed = pairs[:end] + frame_pairs + pairs[end:]
    lozenges, in_text = [], False
    for code, value in framed:
        if code == b"0":
            in_text = value == b"TEXT"
        if in_text and code == b"1":
            letters = len(value.decode("cp932", errors="replace"))
            value = b"\\U+E000" * letters
        lozenges.append((code, value))
    inks = []
    with tempfile.TemporaryDirectory() as folder:
        for name, content in (("as-written", framed), ("lozenges", lozenges)):
            os.mkdir(os.path.join(folder, name))
            source = os.path.join(folder, name, "sheet.dxf")
            with open(source, "wb") as f:
                f.write(dxf_bytes(content))
            environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            subprocess.run(["librecad", "dxf2pdf", "-a", "-t", os.path.join(folder, name),
                            source], capture_output=True, env=environment, timeout=120)
            pdf = os.path.join(folder, name, "sheet.pdf")
            if not os.path.exists(pdf):
                fail(f"{path}: LibreCAD's dxf2pdf printed nothing")
                return
            subprocess.run(["pdftoppm", "-gray", "-r", "150", pdf,
                            os.path.join(folder, name, "page")], check=True)
            image = [f for f in os.listdir(os.path.join(folder, name)) if f.endswith(".pgm")][0]
            with open(os.path.join(folder, name, image), "rb") as f:
                (w, h), pixels = parse_pgm(f.read())
            inks.append(text_inks(texts, frame, w, h, pixels))
    for text, drawn, lozenge in zip(texts, inks[0], inks[1]):
        if drawn is None or drawn <= 1.3 * lozenge:
            fail(f"{path}: LibreCAD draws {text.dxf.text} as lozenges "
                 f"(ink {drawn} against {lozenge} for lozenges)")


def text_inks(texts, frame, w, h, pixels):
    """Dark pixels in the box of each text, the page's frame found as the
    outermost dark pixels."""
    dark = [i for i in range(len(pixels)) if pixels[i] < 128]
    if not dark:
        return [None] * len(texts)
    rows = [i // w for i in dark]
    columns = [i % w for i in dark]
    left, right, top, bottom = min(columns), max(columns), min(rows), max(rows)
    x0, y0, x1, y1 = frame
    sx = (right - left) / (x1 - x0)
    sy = (bottom - top) / (y1 - y0)
    inks = []
    for t in texts:
        x, y, height = t.dxf.insert[0], t.dxf.insert[1], t.dxf.height
        c0 = int(left + (x - x0) * sx)
        c1 = int(left + (x + 1.4 * height * len(t.dxf.text) - x0) * sx)
        r0 = int(top + (y1 - (y + 1.1 * height)) * sy)
        r1 = int(top + (y1 - (y - 0.3 * height)) * sy)
        inks.append(sum(1 for r in range(max(r0, 0), min(r1, h))
                        for c in range(max(c0, 0), min(c1, w)) if pixels[r * w + c] < 128))
    return inks


def legend_sources(document):
    """The source of each legend line, by its number (groups from 1 in drawing order)."""
    groups = [p for p in document["primitives"] if p["type"] == "group"]
    return {i + 1: g.get("legend") for i, g in enumerate(groups)}


def read_gis(path, tolerance, expected, document_items, paper_per_unit, legends):
    from osgeo import ogr

    ogr.UseExceptions()
    source = ogr.Open(path)
    if source is None:
        fail(f"{path}: GDAL cannot open it")
        return
    # The datasets stay referenced while their layers are read.
    sources = [source]
    if path.endswith(".shp"):
        stem = path[:-4]
        for extra in ("_marks.shp", "_texts.shp"):
            if os.path.exists(stem + extra):
                sources.append(ogr.Open(stem + extra))
    layers = [s.GetLayer(i) for s in sources for i in range(s.GetLayerCount())]
    if path.endswith(".gpkg"):
        check_styles(path, source)
        check_qgis_layers(path, [layer.GetName() for layer in layers], paper_per_unit)
        check_spatial_index(path, layers)
    if path.endswith(".shp"):
        with open(path[:-4] + ".cpg") as f:
            if f.read().strip() != "UTF-8":
                fail(f"{path}: its .cpg does not say UTF-8")
    vertices, arcs, marks = [], [], []
    for layer in layers:
        if layer.GetName() == "layer_styles":
            continue
        for feature in layer:
            geometry = feature.GetGeometryRef()
            if geometry is None:
                fail(f"{path}: a feature of {layer.GetName()} has no geometry")
                continue
            name = geometry.GetGeometryName()
            if name == "COMPOUNDCURVE":
                # A GeoPackage's lines and arcs, each the one piece of one.
                if geometry.GetGeometryCount() != 1:
                    fail(f"{path}: a compound curve of {geometry.GetGeometryCount()} pieces")
                    continue
                geometry = geometry.GetGeometryRef(0)
                name = geometry.GetGeometryName()
            check_attributes(path, layer.GetName(), feature, legends)
            if name == "POINT":
                if feature.GetFieldIndex("text") >= 0 and feature.GetField("text"):
                    continue
                marks.append([geometry.GetX(), geometry.GetY()])
            elif name == "LINESTRING" and feature.GetField("part") in (
                "centre line", "offset line 1", "offset line 2", "pattern", ""):
                points = geometry.GetPoints()
                if is_arc_like(points, document_items):
                    arcs.append(points)
                else:
                    vertices += [list(p[:2]) for p in points]
            elif name == "CIRCULARSTRING":
                arcs.append(geometry.GetPoints())
            else:
                fail(f"{path}: unexpected geometry {name}")
    compare(path, "vertices", expected[0], vertices, tolerance)
    compare(path, "marks", expected[2], marks, tolerance)
    if len(arcs) != len(expected[1]):
        fail(f"{path}: {len(arcs)} arcs and circles, the drawing has {len(expected[1])}")


PARTS = ("pattern", "centre line", "offset line 1", "offset line 2")

# Half the smallest cross that PDF, SVG and DXF draw for a mark, paper mm.
SMALLEST_MARK_HALF_MM = 0.5


def check_spatial_index(path, layers):
    """Every geometry layer of a GeoPackage has its R-tree, sound by SQLite's
    own check, kept by the GeoPackage's triggers, with one box for each
    feature that holds the feature."""
    import sqlite3

    db = sqlite3.connect(path)
    try:
        for layer in layers:
            name = layer.GetName()
            if name == "layer_styles":
                continue
            column = layer.GetGeometryColumn()
            rtree = f"rtree_{name}_{column}"
            extension = db.execute(
                "SELECT scope FROM gpkg_extensions WHERE table_name = ? AND column_name = ? "
                "AND extension_name = 'gpkg_rtree_index'", (name, column)).fetchall()
            if extension != [("write-only",)]:
                fail(f"{path}: layer {name} does not declare its spatial index")
                continue
            check = db.execute(f"SELECT rtreecheck('{rtree}')").fetchone()[0]
            if check != "ok":
                fail(f"{path}: the spatial index of {name} is not sound: {check}")
            triggers = {row[0] for row in db.execute(
                "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?", (name,))}
            for suffix in ("insert", "update1", "update2", "update3", "update4", "delete"):
                if f"{rtree}_{suffix}" not in triggers:
                    fail(f"{path}: layer {name} lacks the trigger {rtree}_{suffix}")
            boxes = {row[0]: row[1:] for row in db.execute(
                f'SELECT id, minx, maxx, miny, maxy FROM "{rtree}"')}
            count = 0
            layer.ResetReading()
            for feature in layer:
                count += 1
                minx, maxx, miny, maxy = feature.GetGeometryRef().GetEnvelope()
                box = boxes.get(feature.GetFID())
                slack = 1e-6 * max(1.0, abs(minx), abs(maxx), abs(miny), abs(maxy))
                if box is None or not (box[0] <= minx + slack and box[1] >= maxx - slack and
                                       box[2] <= miny + slack and box[3] >= maxy - slack):
                    fail(f"{path}: feature {feature.GetFID()} of {name} is not in its spatial "
                         f"index as it lies")
                    break
            if len(boxes) != count:
                fail(f"{path}: the spatial index of {name} holds {len(boxes)} boxes for "
                     f"{count} features")
    finally:
        db.close()


def check_attributes(path, layer, feature, legends):
    fields = ("legend", "kind", "curve", "mag", "part", "pattern", "style1", "style2", "layer",
              "layer_name")
    missing = [f for f in fields if feature.GetFieldIndex(f) < 0]
    if missing:
        fail(f"{path}: layer {layer} has no field {', '.join(missing)}")
        return
    if feature.GetField("legend") and feature.GetField("legend") > 0:
        part = feature.GetField("part")
        if not feature.GetField("kind") or part not in PARTS:
            fail(f"{path}: a feature of legend {feature.GetField('legend')} names no kind or "
                 f"part: {feature.GetField('kind')!r} {part!r}")
        elif (part == "pattern") != bool(feature.GetField("pattern")):
            fail(f"{path}: part {part} with pattern {feature.GetField('pattern')!r}")
    # The curve type and magnification of the legend's source; null without one.
    source = legends.get(feature.GetField("legend")) if feature.GetField("legend") else None
    for field in ("curve", "mag"):
        want = source[field] if source else None
        if feature.GetField(field) != want:
            fail(f"{path}: legend {feature.GetField('legend')} has {field} "
                 f"{feature.GetField(field)!r}, its source {want!r}")
    if feature.GetField("layer") == 300 and feature.GetField("layer_name") != "保安林凡例":
        fail(f"{path}: layer 300 named {feature.GetField('layer_name')!r}")


def check_styles(path, source):
    styles = source.GetLayerByName("layer_styles")
    if styles is None:
        fail(f"{path}: no layer_styles table")
        return
    tables = {row.GetField("f_table_name"): row for row in styles}
    row = tables.get("lines")
    if row is None or row.GetField("useAsDefault") != 1 or "customdash" not in row.GetField(
            "styleQML"):
        fail(f"{path}: no default style with dashes for the lines layer")


QGIS_CHECK = """
import os, sys
os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
from qgis.core import (QgsApplication, QgsMapRendererSequentialJob, QgsMapSettings,
                       QgsRectangle, QgsVectorLayer)
from qgis.PyQt.QtCore import QSize
from qgis.PyQt.QtGui import QColor
application = QgsApplication([], False)
application.initQgis()
path, paper_per_unit = sys.argv[1], float(sys.argv[2])


def mark_width(layer):
    # One mark drawn alone by the layer's default style, four times as wide
    # as the cross the other outputs draw round it: the width of its ink in
    # paper millimetres, and that of the others' cross.
    feature = next(layer.getFeatures())
    layer.setSubsetString(f"fid = {feature.id()}")
    at = feature.geometry().asPoint()
    want = max(abs(feature["size"]) * paper_per_unit, 2 * SMALLEST_HALF)
    side = 4 * want / paper_per_unit
    pixels = 400
    settings = QgsMapSettings()
    settings.setLayers([layer])
    settings.setDestinationCrs(layer.crs())
    settings.setExtent(QgsRectangle(at.x() - side / 2, at.y() - side / 2,
                                    at.x() + side / 2, at.y() + side / 2))
    settings.setOutputSize(QSize(pixels, pixels))
    settings.setBackgroundColor(QColor(255, 255, 255))
    job = QgsMapRendererSequentialJob(settings)
    job.start()
    job.waitForFinished()
    image = job.renderedImage()
    columns = [x for x in range(pixels) for y in range(pixels)
               if QColor(image.pixel(x, y)).lightness() < 128]
    layer.setSubsetString("")
    drawn = (max(columns) - min(columns) + 1) * side / pixels * paper_per_unit if columns else 0
    return drawn, want


for name in sys.argv[3:]:
    layer = QgsVectorLayer(path + "|layername=" + name, name, "ogr")
    if not layer.isValid() or not layer.isSpatial() or layer.featureCount() == 0:
        print(f"{path}: QGIS does not draw layer {name} (valid {layer.isValid()}, "
              f"spatial {layer.isSpatial()}, {layer.featureCount()} features)")
    # Texts show as labels by the layer's default style.
    layer.loadDefaultStyle()
    if name == "texts" and not layer.labelsEnabled():
        print(f"{path}: QGIS shows no labels for layer {name}")
    if name == "marks" and layer.featureCount() > 0:
        drawn, want = mark_width(layer)
        # The pen's width and its ends come on top of the cross.
        if abs(drawn - want) > 0.25:
            print(f"{path}: QGIS draws a mark {drawn:.2f} mm wide, the other outputs "
                  f"{want:.2f} mm")
    del layer
"""


def check_qgis_layers(path, names, paper_per_unit):
    """QGIS (its Python module, when installed) opens every layer as one it
    draws, its texts as labels and its marks as crosses as wide as the other
    outputs draw them: a layer whose geometry type it does not know
    it takes for a table without geometry and draws nothing of. In a process of its own: QGIS and
    GDAL's Python module do not share one."""
    probe = subprocess.run([sys.executable, "-c", "import qgis.core"], capture_output=True)
    if probe.returncode != 0:
        return
    names = [n for n in names if n != "layer_styles"]
    script = f"SMALLEST_HALF = {SMALLEST_MARK_HALF_MM}\n" + QGIS_CHECK
    result = subprocess.run([sys.executable, "-c", script, path, repr(paper_per_unit)] + names,
                            capture_output=True, text=True, timeout=120)
    for line in result.stdout.splitlines():
        fail(line)
    if result.returncode != 0 and not result.stdout:
        fail(f"{path}: the QGIS check failed: {result.stderr.strip()[-300:]}")


def is_arc_like(points, items):
    # A line that linearises an arc: each of its points at the radius of one
    # of the drawing's circles or arcs from its centre.
    if len(points) < 3:
        return False
    for item in items:
        if item["type"] in ("circle", "arc"):
            c, r = item["center"], item["radius"]
            if all(abs(math.hypot(p[0] - c[0], p[1] - c[1]) - r) <= 1e-6 * max(1.0, r)
                   for p in points):
                return True
    return False


def read_svg(path, tolerance, expected, document):
    ns = {"s": "http://www.w3.org/2000/svg"}
    root = ET.parse(path).getroot()
    width, height = root.get("width"), root.get("height")
    if not (width.endswith("mm") and height.endswith("mm")):
        fail(f"{path}: width and height are not in millimetres: {width} x {height}")
    vertices, centres, marks = [], [], []
    for element in root.iter():
        tag = element.tag.split("}")[-1]
        if tag == "line":
            vertices += [[float(element.get("x1")), -float(element.get("y1"))],
                         [float(element.get("x2")), -float(element.get("y2"))]]
        elif tag == "polyline":
            for pair in element.get("points").split():
                x, y = pair.split(",")
                vertices.append([float(x), -float(y)])
        elif tag == "circle":
            centres.append([float(element.get("cx")), -float(element.get("cy"))])
        elif tag == "path" and element.get("class") == "mark":
            # The cross's two strokes meet at the mark.
            numbers = [float(v) for v in
                       element.get("d").replace("M", " ").replace("L", " ").split()]
            xs, ys = numbers[0::2], numbers[1::2]
            marks.append([(min(xs) + max(xs)) / 2, -(min(ys) + max(ys)) / 2])
        elif tag == "path" and element.get("data-center"):
            x, y = element.get("data-center").split(",")
            centres.append([float(x), float(y)])
    compare(path, "vertices", expected[0], vertices, tolerance)
    compare(path, "marks", expected[2], marks, tolerance)


def read_pdf(path, document, items, paper_per_unit, margin):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    size = [line for line in info.splitlines() if line.startswith("Page size:")][0].split()
    page_w, page_h = float(size[2]) * 25.4 / 72, float(size[4]) * 25.4 / 72
    xs, ys = [], []
    for item in items:
        for key in ("start", "end", "position", "center"):
            if key in item:
                r = item.get("radius", 0.0) if key == "center" else 0.0
                if item["type"] == "mark":
                    r = item["size"] / 2
                xs += [item[key][0] - r, item[key][0] + r]
                ys += [item[key][1] - r, item[key][1] + r]
        for p in item.get("points", []):
            xs.append(p[0])
            ys.append(p[1])
        if item["type"] == "text":
            # Its letters as the readers draw them: capitals as tall as the
            # height, in IPA Gothic (2048 units to the em, capitals 1538,
            # kanji from -143 to 1704), kana and kanji an em wide, others half.
            x, y = item["position"]
            em = item["height"] * 2048 / 1538
            ems = sum(0.5 if ord(c) < 0x370 or 0xFF61 <= ord(c) <= 0xFFDC else 1.0
                      for c in item["text"])
            xs.append(x + ems * em)
            ys += [y - 143 / 2048 * em, y + 1704 / 2048 * em]
    want_w = (max(xs) - min(xs)) * paper_per_unit + 2 * margin
    want_h = (max(ys) - min(ys)) * paper_per_unit + 2 * margin
    if abs(page_w - want_w) > 0.05 or abs(page_h - want_h) > 0.05:
        fail(f"{path}: page {page_w:.2f} x {page_h:.2f} mm, the drawing at its scale "
             f"with margins is {want_w:.2f} x {want_h:.2f} mm")
    text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                          check=True).stdout
    for item in items:
        if item["type"] == "text" and item["text"] not in text:
            fail(f"{path}: the text {item['text']} is not in the PDF's text")
    # A dark pixel on the middle of every line, at 8 pixels a millimetre.
    dpi = 8 * 25.4
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["pdftoppm", "-gray", "-r", str(dpi), path, folder + "/page"],
                       check=True)
        image = [f for f in os.listdir(folder) if f.endswith(".pgm")][0]
        with open(os.path.join(folder, image), "rb") as f:
            data = f.read()
    header, rest = parse_pgm(data)
    w, h = header
    left = min(xs)
    bottom = min(ys)
    missed = 0
    lines = [i for i in items if i["type"] == "line"]
    for item in lines:
        mx = (item["start"][0] + item["end"][0]) / 2
        my = (item["start"][1] + item["end"][1]) / 2
        px = ((mx - left) * paper_per_unit + margin) * 8
        py = h - ((my - bottom) * paper_per_unit + margin) * 8
        dark = False
        for dx in range(-2, 3):
            for dy in range(-2, 3):
                x, y = int(round(px)) + dx, int(round(py)) + dy
                if 0 <= x < w and 0 <= y < h and rest[y * w + x] < 128:
                    dark = True
        # Gaps of a dashed line may fall on a middle.
        if not dark and item.get("style2", 0) == 0:
            missed += 1
    if missed:
        fail(f"{path}: {missed} of {len(lines)} solid lines not drawn where the drawing has them")


def parse_pgm(data):
    parts = []
    index = 0
    while len(parts) < 4:
        while data[index:index + 1].isspace():
            index += 1
        if data[index:index + 1] == b"#":
            while data[index:index + 1] != b"\n":
                index += 1
            continue
        start = index
        while not data[index:index + 1].isspace():
            index += 1
        parts.append(data[start:index])
    index += 1
    return (int(parts[1]), int(parts[2])), data[index:]


def main():
    drawing, outputs = sys.argv[1], sys.argv[2:]
    document, items = load(drawing)
    numerator, denominator = document.get("scale", [1, 1])
    unit_mm = {"mm": 1.0, "m": 1000.0, "ft": 304.8}[document.get("units", "mm")]
    paper_per_unit = numerator / denominator * unit_mm
    expected = expected_points(items)
    xs = [p[0] for p in expected[0]] or [0.0]
    tolerance = max(1e-6, 1e-9 * (max(xs) - min(xs)))
    for output in outputs:
        lower = output.lower()
        if lower.endswith(".dxf"):
            read_dxf(output, tolerance, expected, unit_mm)
        elif lower.endswith((".gpkg", ".shp", ".geojson")):
            read_gis(output, tolerance, expected, items, paper_per_unit, legend_sources(document))
        elif lower.endswith(".svg"):
            read_svg(output, tolerance, expected, document)
        elif lower.endswith(".pdf"):
            read_pdf(output, document, items, paper_per_unit, 10.0)
        else:
            fail(f"{output}: no reader for it")
    for message in failures:
        print(message)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Makes the sample map of examples/sample-map from nothing: three forest
compartments, a road, a pond and a triangulation point, in JGD2011 / plane
rectangular system IX (EPSG:6677, metres), as

  compartments.dxf   LWPOLYLINE boundaries, a road of a POLYLINE, a LINE and
                     an ARC, a CIRCLE, TEXT and MTEXT names, an INSERT
  compartments.gpkg  the same compartments as polygons, the road as a line
  orthophoto.tif     a small GeoTIFF picture of the area with overviews

Usage: make_sample_map.py [FOLDER]   (default: examples/sample-map)
"""
import os
import sys

import ezdxf
import numpy
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
ogr.UseExceptions()

EPSG = 6677

# Each compartment's boundary, counter-clockwise; shared edges use the same
# vertices exactly.
COMPARTMENTS = {
    "1林班": [(-12000.00, -38000.00), (-11820.50, -38000.00), (-11805.25, -37860.75),
             (-11990.40, -37845.10)],
    "2林班": [(-11820.50, -38000.00), (-11640.80, -38010.30), (-11630.15, -37870.45),
             (-11805.25, -37860.75)],
    "3林班": [(-11990.40, -37845.10), (-11805.25, -37860.75), (-11630.15, -37870.45),
             (-11645.60, -37720.90), (-11980.70, -37705.35)],
}
ROAD = [(-12040.00, -37930.50), (-11900.00, -37925.25), (-11760.00, -37932.00)]
ROAD_LINE = ((-11700.00, -37940.00), (-11590.00, -37955.80))
# The bend between the two: an arc round (-11730, -37900) of radius 40 from
# 270 - 48.59 to 270 + 48.59 degrees joins (-11760, -37926.5) to (-11700, -37926.5).
ROAD_ARC = ((-11730.00, -37900.00), 40.0, 221.41, 318.59)
POND = ((-11720.00, -37790.00), 15.5)
TRIG = (-11900.00, -37780.00)


def centroid(points):
    return (sum(p[0] for p in points) / len(points), sum(p[1] for p in points) / len(points))


def write_dxf(path):
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = 6  # metres
    doc.layers.add("林班界", color=3)
    doc.layers.add("道路", color=1)
    doc.layers.add("林班名", color=7)
    doc.layers.add("地物", color=5)
    trig = doc.blocks.new("TRIG")
    trig.add_line((-1, -0.6), (1, -0.6))
    trig.add_line((1, -0.6), (0, 1.1))
    trig.add_line((0, 1.1), (-1, -0.6))
    trig.add_circle((0, 0), 0.3)
    msp = doc.modelspace()
    for name, points in COMPARTMENTS.items():
        msp.add_lwpolyline(points, close=True, dxfattribs={"layer": "林班界"})
        msp.add_text(name, dxfattribs={"layer": "林班名", "height": 8,
                                      "insert": centroid(points)})
    msp.add_polyline2d(ROAD, dxfattribs={"layer": "道路"})
    centre, radius, start, end = ROAD_ARC
    msp.add_arc(centre, radius, start, end, dxfattribs={"layer": "道路"})
    msp.add_line(*ROAD_LINE, dxfattribs={"layer": "道路"})
    msp.add_circle(*POND, dxfattribs={"layer": "地物", "color": 4})
    msp.add_blockref("TRIG", TRIG, dxfattribs={"layer": "地物", "xscale": 4, "yscale": 4})
    msp.add_mtext("保安林区域 参考図", dxfattribs={"layer": "林班名", "char_height": 10,
                                            "insert": (-11990.0, -37680.0)})
    doc.saveas(path)


def write_gpkg(path):
    if os.path.exists(path):
        os.remove(path)
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(EPSG)
    dataset = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    layer = dataset.CreateLayer("compartments", srs, ogr.wkbPolygon)
    layer.CreateField(ogr.FieldDefn("name", ogr.OFTString))
    for name, points in COMPARTMENTS.items():
        ring = ogr.Geometry(ogr.wkbLinearRing)
        for x, y in points + [points[0]]:
            ring.AddPoint_2D(x, y)
        polygon = ogr.Geometry(ogr.wkbPolygon)
        polygon.AddGeometry(ring)
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField("name", name)
        feature.SetGeometry(polygon)
        layer.CreateFeature(feature)
    roads = dataset.CreateLayer("road", srs, ogr.wkbLineString)
    line = ogr.Geometry(ogr.wkbLineString)
    for x, y in ROAD + list(ROAD_LINE):
        line.AddPoint_2D(x, y)
    feature = ogr.Feature(roads.GetLayerDefn())
    feature.SetGeometry(line)
    roads.CreateFeature(feature)
    dataset = None


def write_tiff(path):
    # 2 m pixels over the area, north up.
    left, top, size = -12060.0, -37660.0, 2.0
    width, height = 240, 190
    cols, rows = numpy.meshgrid(numpy.arange(width), numpy.arange(height))
    x = left + (cols + 0.5) * size
    y = top - (rows + 0.5) * size
    rng = numpy.random.default_rng(11)
    green = 110 + 30 * numpy.sin(x / 23.0) * numpy.cos(y / 17.0) + rng.integers(-12, 12, x.shape)
    red = 60 + 0.3 * (green - 110)
    blue = 50 + 0.2 * (green - 110)
    # The road as a pale band, the pond as water.
    road_y = numpy.interp(x, [p[0] for p in ROAD + list(ROAD_LINE)],
                          [p[1] for p in ROAD + list(ROAD_LINE)])
    on_road = numpy.abs(y - road_y) < 4
    (px, py), radius = POND
    in_pond = (x - px) ** 2 + (y - py) ** 2 < radius ** 2
    for band, road_value, pond_value in ((red, 200, 40), (green, 190, 90), (blue, 160, 170)):
        band[on_road] = road_value
        band[in_pond] = pond_value
    driver = gdal.GetDriverByName("GTiff")
    dataset = driver.Create(path, width, height, 3, gdal.GDT_Byte,
                            options=["COMPRESS=DEFLATE", "PHOTOMETRIC=RGB"])
    dataset.SetGeoTransform((left, size, 0, top, 0, -size))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(EPSG)
    dataset.SetProjection(srs.ExportToWkt())
    for i, band in enumerate((red, green, blue), start=1):
        dataset.GetRasterBand(i).WriteArray(numpy.clip(band, 0, 255).astype(numpy.uint8))
    dataset.BuildOverviews("AVERAGE", [2, 4])
    dataset = None


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "examples", "sample-map")
    os.makedirs(folder, exist_ok=True)
    write_dxf(os.path.join(folder, "compartments.dxf"))
    write_gpkg(os.path.join(folder, "compartments.gpkg"))
    write_tiff(os.path.join(folder, "orthophoto.tif"))


if __name__ == "__main__":
    main()

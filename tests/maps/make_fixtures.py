#!/usr/bin/python3
"""Small map files for the map reader's tests, written with GDAL's own
Python bindings into the folder given."""
import os
import sys

import numpy
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
ogr.UseExceptions()
folder = sys.argv[1]


def path(name):
    return os.path.join(folder, name)


# A PNG placed by its world file (10 m pixels from (1000, 2000) down), and
# the same picture without one.
picture = numpy.zeros((20, 30), dtype=numpy.uint8)
picture[5, 7] = 200
for name in ("placed.png", "bare.png"):
    memory = gdal.GetDriverByName("MEM").Create("", 30, 20, 1, gdal.GDT_Byte)
    memory.GetRasterBand(1).WriteArray(picture)
    gdal.GetDriverByName("PNG").CreateCopy(path(name), memory)
    memory = None
    if os.path.exists(path(name) + ".aux.xml"):
        os.remove(path(name) + ".aux.xml")
with open(path("placed.pgw"), "w") as world:
    # x size, rotation, rotation, y size, centre of the top left pixel.
    world.write("10\n0\n0\n-10\n1005\n1995\n")

# A vertex of the sample map in longitude and latitude, to be read back in
# the plane system.
plane = osr.SpatialReference()
plane.ImportFromEPSG(6677)
geographic = osr.SpatialReference()
geographic.ImportFromEPSG(4326)
for srs in (plane, geographic):
    srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
to_geographic = osr.CoordinateTransformation(plane, geographic)
a = to_geographic.TransformPoint(-12000.0, -38000.0)
b = to_geographic.TransformPoint(-11820.5, -38000.0)
with open(path("lonlat.geojson"), "w") as out:
    out.write('{"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {},'
              ' "geometry": {"type": "LineString", "coordinates": [[%.12f, %.12f], [%.12f, %.12f]]}}]}'
              % (a[0], a[1], b[0], b[1]))

# A GeoPackage in a local grid that no transformation reaches.
local = osr.SpatialReference()
local.SetLocalCS("site grid")
local.SetLinearUnits("metre", 1.0)
dataset = ogr.GetDriverByName("GPKG").CreateDataSource(path("local.gpkg"))
layer = dataset.CreateLayer("site", local, ogr.wkbLineString)
feature = ogr.Feature(layer.GetLayerDefn())
feature.SetGeometry(ogr.CreateGeometryFromWkt("LINESTRING (0 0, 10 0)"))
layer.CreateFeature(feature)
dataset = None

# A line in a system that PROJ does not know (GDAL's driver would take it
# for WGS 84), and a GeoTIFF in the plane system broken off after its header
# and the first part of its picture.
with open(path("unknown_crs.geojson"), "w") as out:
    out.write('{"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name": "EPSG:999999"}},'
              ' "features": [{"type": "Feature", "properties": {},'
              ' "geometry": {"type": "LineString", "coordinates": [[-12000, -38000], [-11820.5, -38000]]}}]}')
sheet = gdal.GetDriverByName("GTiff").Create(path("whole.tif"), 64, 64, 1, gdal.GDT_Byte)
sheet.SetGeoTransform((1000, 1, 0, 2000, 0, -1))
sheet.SetProjection(plane.ExportToWkt())
sheet.GetRasterBand(1).WriteArray(numpy.full((64, 64), 200, dtype=numpy.uint8))
sheet = None
with open(path("whole.tif"), "rb") as whole:
    data = whole.read()
with open(path("cut.tif"), "wb") as out:
    out.write(data[: len(data) - 3000])

# No features at all; a file of another reader's lines that names a URL.
with open(path("empty.geojson"), "w") as out:
    out.write('{"type": "FeatureCollection", "features": []}')
with open(path("remote.vrt"), "w") as out:
    out.write('<OGRVRTDataSource><OGRVRTLayer name="remote">'
              '<SrcDataSource>/vsicurl/http://127.0.0.1:9/lines.geojson</SrcDataSource>'
              '</OGRVRTLayer></OGRVRTDataSource>\n')
with open(path("garbage.dxf"), "w") as out:
    out.write("this is not a drawing\n")

# A DXF of a version before 2007, whose Japanese names ezdxf writes as
# \U+XXXX escapes.
import ezdxf

old = ezdxf.new("R2000")
old.layers.add("林班界")
old.modelspace().add_lwpolyline([(0, 0), (10, 0)], dxfattribs={"layer": "林班界"})
old.modelspace().add_text("1林班", dxfattribs={"layer": "林班界", "insert": (5, 5)})
old.saveas(path("escaped.dxf"))

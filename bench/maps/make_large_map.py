#!/usr/bin/python3
"""A large vector map for the map benchmarks: 100,000 polygons of 50
vertices each (5 million vertices) in a GeoPackage, in rows of cells 100
units wide, each ring a wobbly circle inside its cell.

Usage: make_large_map.py FILE"""
import math
import sys

from osgeo import ogr, osr

ogr.UseExceptions()
POLYGONS = 100_000
VERTICES = 50  # the ring closes on its first vertex again: 50 in all

srs = osr.SpatialReference()
srs.ImportFromEPSG(6677)
dataset = ogr.GetDriverByName("GPKG").CreateDataSource(sys.argv[1])
layer = dataset.CreateLayer("parcels", srs, ogr.wkbPolygon, ["SPATIAL_INDEX=NO"])
definition = layer.GetLayerDefn()
angles = [2 * math.pi * i / (VERTICES - 1) for i in range(VERTICES - 1)]
layer.StartTransaction()
for n in range(POLYGONS):
    cx = (n % 316) * 100.0 + 50.0
    cy = (n // 316) * 100.0 + 50.0
    ring = ", ".join("%.3f %.3f" % (cx + (40 + 5 * math.sin(3 * a + n)) * math.cos(a),
                                      cy + (40 + 5 * math.sin(3 * a + n)) * math.sin(a))
                     for a in angles)
    first = ring.split(", ")[0]
    feature = ogr.Feature(definition)
    feature.SetGeometry(ogr.CreateGeometryFromWkt("POLYGON ((%s, %s))" % (ring, first)))
    layer.CreateFeature(feature)
layer.CommitTransaction()
dataset = None

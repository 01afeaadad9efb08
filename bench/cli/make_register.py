#!/usr/bin/python3
# A prefecture's register of protection forests, generated: 50,000
# compartments in a grid of 250 x 200, each a polygon whose edges it shares
# with its neighbours vertex for vertex (a shared edge wavers the same way
# in both, as digitised boundaries do), every seventh with a hole, and the
# kind (保安林種, codes 1 to 17) constant over blocks of 10 x 10
# compartments, so that most edges lie inside one forest. EPSG:6677.
import sys
from osgeo import ogr, osr

COLUMNS, ROWS, SIZE, KINDS = 250, 200, 100.0, 17


def wobble(x, y):
    # The same small offset for the same point, whichever polygon asks.
    h = (int(x * 7) * 73856093) ^ (int(y * 7) * 19349663)
    return ((h % 1000) / 1000.0 - 0.5) * 6.0


def edge(x0, y0, x1, y1):
    # The vertices from (x0, y0) towards (x1, y1), the last one left out;
    # the three inner ones moved across the edge.
    points = []
    for i in range(4):
        t = i / 4.0
        x = x0 + (x1 - x0) * t
        y = y0 + (y1 - y0) * t
        if i > 0:
            w = wobble(x, y)
            if y0 == y1:
                y += w
            else:
                x += w
        points.append((x, y))
    return points


def main(path):
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(6677)
    data = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    layer = data.CreateLayer("register", srs, ogr.wkbPolygon)
    layer.CreateField(ogr.FieldDefn("保安林種", ogr.OFTInteger))
    layer.StartTransaction()
    for row in range(ROWS):
        for column in range(COLUMNS):
            x, y = column * SIZE, row * SIZE
            ring = ogr.Geometry(ogr.wkbLinearRing)
            corners = [(x, y), (x + SIZE, y), (x + SIZE, y + SIZE), (x, y + SIZE)]
            for k in range(4):
                (ax, ay), (bx, by) = corners[k], corners[(k + 1) % 4]
                for px, py in edge(ax, ay, bx, by):
                    ring.AddPoint_2D(px, py)
            ring.AddPoint_2D(x, y)
            polygon = ogr.Geometry(ogr.wkbPolygon)
            polygon.AddGeometry(ring)
            if (row * COLUMNS + column) % 7 == 0:
                hole = ogr.Geometry(ogr.wkbLinearRing)
                for hx, hy in [(30, 30), (30, 60), (60, 60), (60, 30), (30, 30)]:
                    hole.AddPoint_2D(x + hx, y + hy)
                polygon.AddGeometry(hole)
            feature = ogr.Feature(layer.GetLayerDefn())
            feature.SetGeometry(polygon)
            feature.SetField("保安林種", (column // 10 + (row // 10) * 7) % KINDS + 1)
            layer.CreateFeature(feature)
    layer.CommitTransaction()
    data = None


if __name__ == "__main__":
    main(sys.argv[1])

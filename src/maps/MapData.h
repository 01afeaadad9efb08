// What a map file holds, as plain values: vector layers of polylines,
// points and texts with their colours, or a raster to read windows of.
// Nothing here depends on the library that reads the files.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillane::maps {

struct MapPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

// An axis-aligned rectangle in map coordinates; empty until a point is added.
struct MapBounds {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    bool Empty() const { return !(minX <= maxX && minY <= maxY); }
    void Add(const MapPoint& p)
    {
        minX = p.x < minX ? p.x : minX;
        minY = p.y < minY ? p.y : minY;
        maxX = p.x > maxX ? p.x : maxX;
        maxY = p.y > maxY ? p.y : maxY;
    }
    void Add(const MapBounds& other)
    {
        if (!other.Empty()) {
            Add(MapPoint{other.minX, other.minY});
            Add(MapPoint{other.maxX, other.maxY});
        }
    }
};

// A colour as 0xRRGGBB; none where the file gives no colour of its own (a
// front end then draws the layer in a pen of its choice).
using MapColour = std::optional<std::uint32_t>;

// What a line is of a polygon: an area's boundary is walked by the side
// the area lies on, a line string as it is.
enum class MapRing : std::uint8_t {
    None,  // a line string, or a part of a collection that is one
    Outer, // the outer ring of a polygon; its holes follow it
    Hole,  // a hole of the polygon whose outer ring came last
};

// One line string, ring of a polygon or part of a collection, flattened to
// straight pieces (arcs and circles included). A ring ends on its first
// vertex again.
struct MapPolyline {
    std::vector<MapPoint> points;
    MapColour colour;
    // Where it came from, for messages: "feature 12", "feature 3, ring 2",
    // "layer roads, feature 4" (in a file of several layers).
    std::string source;
    // Which feature of the file gave it: 0, 1, 2, ... in reading order.
    std::int64_t feature = 0;
    // The feature's own id in its file (its FID).
    std::int64_t fid = 0;
    MapRing ring = MapRing::None;
};

// An area: an outer ring and its holes, each ending on its first vertex.
struct MapArea {
    std::vector<std::vector<MapPoint>> rings;
};

// One polygon of a union of areas, with the areas (their indexes in what
// was merged) that lie in it.
struct MergedArea {
    MapArea area;
    std::vector<std::size_t> members;
};

struct MapMarker {
    MapPoint position;
    MapColour colour;
};

// A DXF TEXT or MTEXT, or a GIS label: the text at its insertion point.
struct MapText {
    MapPoint position;
    double height = 0.0; // map units; 0 when the file gives none
    double angle = 0.0;  // degrees, counter-clockwise
    std::string text;    // UTF-8
    MapColour colour;
};

// A layer: for a DXF the CAD layer of the entities, for a GIS format one of
// the dataset's layers.
struct MapLayer {
    std::string name;
    std::vector<MapPolyline> lines;
    std::vector<MapMarker> markers;
    std::vector<MapText> texts;
    MapBounds bounds;
    // Features read on this layer, drawable or not.
    std::int64_t features = 0;

    std::size_t VertexCount() const
    {
        std::size_t n = markers.size();
        for (const auto& line : lines) {
            n += line.points.size();
        }
        return n;
    }
};

// A coordinate reference system as the file gives it.
struct MapCrs {
    // "EPSG:6677" where an authority code is known, else the WKT; empty when
    // the file has none.
    std::string name;
    std::string wkt; // empty when the file has none
    // Coordinates in degrees of longitude and latitude.
    bool geographic = false;
    // Metres per coordinate unit of a projected (or local) system: 1 for
    // metres, 0.3048 for feet; 0 for a geographic system or none.
    double metresPerUnit = 0.0;

    bool Empty() const { return name.empty() && wkt.empty(); }
};

// Six numbers of a raster's georeferencing: map x = t[0] + col * t[1] +
// row * t[2], map y = t[3] + col * t[4] + row * t[5] (pixel corners).
using GeoTransform = std::array<double, 6>;

struct RasterInfo {
    int width = 0;  // pixels
    int height = 0; // pixels
    int bands = 0;
    GeoTransform geoTransform{0, 1, 0, 0, 0, -1};
    int overviews = 0; // reduced copies the file holds for fast display
    MapBounds bounds;  // map area the raster covers
};

// Pixels for display, 0xAARRGGBB row by row from the top; transparent where
// the raster has no data.
struct RasterImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    MapBounds bounds; // map area of the image: the window that was read
};

// An open raster. Reading may be done from any one thread at a time.
class RasterSource {
public:
    virtual ~RasterSource() = default;
    virtual const RasterInfo& Info() const = 0;
    // The pixels of the window (column, row, width, height, in the raster's
    // pixels; clipped to the raster) at `outWidth` x `outHeight`, read from
    // the overview that suits that size. Empty image when the window is
    // outside the raster or the sizes are not positive.
    virtual RasterImage ReadWindow(int column, int row, int width, int height, int outWidth,
                                   int outHeight) const = 0;

    // The pixels of a map area at the given size: the window of the raster
    // that covers it (a north-up raster; for a rotated one, its bounding
    // window). The image's bounds say which map area it holds.
    RasterImage ReadArea(const MapBounds& area, int outWidth, int outHeight) const;
};

enum class MapKind { Vector, Raster };

// One map file, read.
struct MapFile {
    std::string path;   // as opened
    std::string driver; // the reader's name for the format: "DXF", "GPKG", "GTiff"
    MapKind kind = MapKind::Vector;
    // The file's own reference system (empty when it has none).
    MapCrs crs;
    // Where the coordinates were turned into another system on reading, that
    // system; else empty, and the coordinates are the file's own.
    MapCrs transformedTo;
    // Vector maps: the layers in the file's order (a DXF's CAD layers in the
    // order their first entity comes); at least one has something drawable.
    std::vector<MapLayer> layers;
    // Features that gave nothing drawable (no geometry, empty geometry).
    int passedOver = 0;
    // Raster maps.
    std::shared_ptr<RasterSource> raster;
    MapBounds bounds;

    const MapLayer* FindLayer(const std::string& name) const
    {
        for (const auto& layer : layers) {
            if (layer.name == name) {
                return &layer;
            }
        }
        return nullptr;
    }
};

} // namespace quillane::maps

// The module's own streaming parser of GeoJSON FeatureCollections: a
// file read in bounded pieces, checked whole or read feature by feature.
#pragma once

#include "maps/MapData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillane::maps::gdal {

// A file the parser is not sure of (in the check) or that it cannot read
// (while the features are read).
struct NotTaken {
    std::string reason;
};

[[noreturn]] void Refuse(std::string reason);

class FileCursor;

enum class GeometryType {
    Point,
    LineString,
    Polygon,
    MultiPoint,
    MultiLineString,
    MultiPolygon,
    GeometryCollection
};

// A kind of geometry: its type, and whether a position of it has a
// height.
struct Shape {
    GeometryType type;
    bool z;
    friend bool operator==(const Shape&, const Shape&) = default;
};

// What GDAL needs to know of the file's head: its name and system as
// written, each empty when the file has none.
struct Head {
    std::string name;
    std::string crs;
    std::vector<Shape> shapes;
};

// A point or a line (a line string or ring) of a feature's geometry: its
// vertices in the feature's coordinate arrays and what the source adds.
struct Piece {
    bool point = false;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::string suffix;
    MapRing ring = MapRing::None;
};

// The parser of both passes: the check (`convert` false) goes through the
// whole file and refuses whatever it is not sure of; the reading parses it
// again, turning the numbers into coordinates, feature by feature.
class GeoJsonParser {
public:
    using FeatureDone = std::function<bool(std::int64_t fid)>;

    GeoJsonParser(FileCursor& in, bool convert);
    ~GeoJsonParser();
    GeoJsonParser(const GeoJsonParser&) = delete;
    GeoJsonParser& operator=(const GeoJsonParser&) = delete;

    // The whole file; `done` after each feature, with its number as GDAL
    // gives it and its geometry in Pieces() and X()/Y()/Z(). False when
    // `done` stopped it. Throws NotTaken.
    bool File(Head& head, const FeatureDone& done);

    const std::vector<Piece>& Pieces() const;
    // The kinds of geometry the features have, each once in the order
    // they first come: GDAL gives the layer a system by them.
    const std::vector<Shape>& Shapes() const;
    std::vector<double>& X();
    std::vector<double>& Y();
    std::vector<double>& Z();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillane::maps::gdal

// Writing GIS layers (GeoPackage, Shapefile, GeoJSON) from plain features:
// the one place where the program writes maps; the library that writes
// them stays behind maps/MapBackend.h.
#pragma once

#include "maps/MapData.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillane::maps {

enum class GisFormat { GeoPackage, Shapefile, GeoJson };

// What every feature of one source says about itself: its attributes.
struct FeatureAttributes {
    std::int32_t legend = 0; // the legend line's number, 1, 2, ...; 0 outside any
    std::string kind;        // the legend kind's name (UTF-8); empty outside any
    std::string part;        // "pattern", "centre line", "offset line 1", "offset line 2"
    std::string pattern;     // the pattern's name, for a part of a pattern
    std::int32_t style1 = 0;
    std::int32_t style2 = 0;
    std::int32_t layer = 0;
    std::string layerName; // empty when the layer has no name
    std::int32_t curve = -1; // the curve type the legend was drawn with; -1 where not known
    std::int32_t mag = 0;    // its magnification in percent; 0 where not known
    // Where a legend drawn along a GIS feature came from: the file, its
    // layer, the feature ids (comma-separated) and the value of the kind's
    // attribute; empty for a legend picked by hand.
    std::string sourceFile = {};
    std::string sourceLayer = {};
    std::string sourceFeatures = {};
    std::string kindValue = {};
    friend bool operator==(const FeatureAttributes&, const FeatureAttributes&) = default;
};

enum class FeatureShape {
    Line,  // `points`, two or more
    Arc,   // `center`, `radius`, `startAngle`, `sweep` (radians, counter-clockwise)
    Point, // `points[0]`, with `size` (the mark's size in map units)
    Text,  // `points[0]`, `size` the text height, `text`
};

struct Feature {
    FeatureShape shape = FeatureShape::Line;
    std::vector<MapPoint> points;
    MapPoint center;
    double radius = 0.0;
    double startAngle = 0.0;
    double sweep = 0.0;
    double size = 0.0;
    std::string text;
    std::size_t attributes = 0; // index into FeatureSet::attributes
};

// A style that a GIS applies to a layer when it opens it: QGIS's own
// (QML) and the open standard's (SLD).
struct LayerStyle {
    std::string name;
    std::string qml;
    std::string sld;
};

// Everything one GIS file holds. Lines and arcs go to the layer "lines",
// points to "marks", texts to "texts" (a Shapefile holds one layer: the
// marks and texts go to FILE_marks.shp and FILE_texts.shp beside it; a
// GeoJSON file holds every feature in one collection).
struct FeatureSet {
    std::vector<Feature> features;
    std::vector<FeatureAttributes> attributes;
    MapCrs crs; // empty: none stated
    // Arcs in formats without curves become lines that stay within this
    // distance (map units) of the arc.
    double arcTolerance = 0.0;
    // Styles of "lines", "marks" and "texts", for formats that keep styles
    // (GeoPackage).
    LayerStyle lineStyle;
    LayerStyle markStyle;
    LayerStyle textStyle;
};

// The files a GIS file at `path` consists of: the file itself and, for a
// Shapefile, its companions (.shx, .dbf, .prj, .cpg and those of the marks
// and texts layers).
std::vector<std::string> GisFilesOf(const std::string& path, GisFormat format);

// Writes `layers` to `path` whole or not at all: into a temporary name in
// the same folder, renamed over `path` (and its companions) once complete.
// Throws MapError (NotAvailable without GDAL; WriteFailed with the library's
// reason when the file cannot be written); a GeoJSON file, which the
// program writes itself in any build, throws as maps::GeoJsonStream.
void WriteGisLayers(const std::string& path, GisFormat format, const FeatureSet& layers);

struct BackendStatus;
class GeoJsonStream;

// GIS layers written as their features come, in pieces (a batch of legend
// lines), so that what is held does not grow with them; whatever is known
// only at the end (the layers' names, the arcs' tolerance and the styles at
// the drawing's scale) is put on at Finish. Whole or not at all as
// WriteGisLayers: until Finish has put the file in place, and after any
// failure, `path` is as it was. A GeoPackage takes the features straight
// away; a GeoJSON file's text is made as they come (maps/GeoJsonWriter.h);
// a Shapefile's features are kept aside in a file of the scratch folder
// until the layers' names, which every feature carries, are known.
// Throws MapError, or for a GeoJSON file std::runtime_error as
// GeoJsonStream.
class GisLayersStream {
public:
    GisLayersStream(std::string path, GisFormat format, MapCrs crs);
    ~GisLayersStream();
    GisLayersStream(const GisLayersStream&) = delete;
    GisLayersStream& operator=(const GisLayersStream&) = delete;

    // The next features, in order; `piece`'s attribute indexes are into its
    // own attributes, whose layer names are left empty.
    void Add(const FeatureSet& piece);
    // The layers' names (number to name), and `head`'s arc tolerance and
    // styles; writes the file whole.
    void Finish(const std::vector<std::pair<std::int32_t, std::string>>& layerNames,
                const FeatureSet& head);

private:
    struct State;
    void Open(State& state);
    void Check(const BackendStatus& status) const;

    std::string path_;
    GisFormat format_;
    MapCrs crs_;
    std::unique_ptr<State> state_;
    std::unique_ptr<GeoJsonStream> geoJson_;
};

// The points of an arc as straight pieces that stay within `tolerance` of
// it (and span at most 45 degrees each), from its start to its end, both
// included.
inline std::vector<MapPoint> ArcPoints(const MapPoint& center, double radius, double startAngle,
                                       double sweep, double tolerance)
{
    const double r = std::abs(radius);
    const double turn = std::abs(sweep);
    // A piece of angle a strays r(1 - cos(a/2)) from the arc.
    double step = std::numbers::pi / 4.0;
    if (tolerance > 0.0 && tolerance < r) {
        step = std::min(step, 2.0 * std::acos(1.0 - tolerance / r));
    }
    const auto pieces = static_cast<std::size_t>(std::max(1.0, std::ceil(turn / step)));
    std::vector<MapPoint> points;
    points.reserve(pieces + 1);
    for (std::size_t i = 0; i <= pieces; ++i) {
        const double angle = startAngle + sweep * static_cast<double>(i) / pieces;
        points.push_back({center.x + r * std::cos(angle), center.y + r * std::sin(angle)});
    }
    return points;
}

} // namespace quillane::maps

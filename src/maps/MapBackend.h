// The narrow interface between the map reader and the library that does
// the reading (GDAL). It holds no library type and throws nothing, so the
// library can sit in a module of its own that is loaded only when a map is
// first opened.
#pragma once

#include "maps/MapBudget.h"
#include "maps/MapData.h"
#include "maps/MapError.h"
#include "maps/MapWriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillane::maps {

struct BackendRequest {
    std::string path;
    bool vector = true;
    bool raster = true;
    // Refuse formats that name other sources (VRT, WMS, ...): set for
    // every name that is a local file only.
    bool localOnly = true;
    MapCrs target;
    // How much of the map is read at most (maps/MapBudget.h): past it the
    // reading stops with MapProblem::TooLarge, the limit as its detail.
    MapBudget budget;
    // Told the features read so far at every kProgressStep of them.
    std::function<void(std::uint64_t features)> progress;
    // Lines: the attribute of every feature that LineSink::Value is told
    // (empty: none is read). A layer without the field is refused.
    std::string field;
};

inline constexpr std::uint64_t kProgressStep = 10000;

struct BackendStatus {
    BackendStatus() = default;
    BackendStatus(MapProblem problem_, std::string detail_ = {}, MapLimit limit_ = {})
        : problem(problem_), detail(std::move(detail_)), limit(limit_)
    {
    }

    MapProblem problem = MapProblem::None;
    std::string detail; // the library's own reason, where it gave one
    MapLimit limit;     // TooLarge: the limit passed, the detail
};

// Takes a vector map's lines feature by feature as they are read, so that
// a long map need not be held whole. A false return stops the reading.
class LineSink {
public:
    virtual ~LineSink() = default;
    // Before the first feature: the file's system (that of its first layer
    // with one) and, where coordinates are transformed, the target; and
    // whether each layer's features come together (a GIS format) or the
    // layers are mixed (a DXF's CAD layers).
    virtual bool Begin(const MapCrs& crs, const MapCrs& transformedTo, bool layersTogether) = 0;
    // Every feature, with the lines it gave (none for one without geometry
    // or with only points and texts) and where all it holds lies (its
    // lines, points and texts; empty for none).
    virtual bool Feature(const std::string& layer, std::vector<MapPolyline>& lines,
                         const MapBounds& drawn) = 0;
    // Just before Feature, where BackendRequest::field names an attribute:
    // the feature's value of it as text (UTF-8), `null` when it has none.
    virtual void Value(const std::string& /*value*/, bool /*null*/) {}
};

// A vector map held open for its lines: its system is known, and every
// transformation its layers need is made, before the first feature is
// read, so that a run can settle what it needs of the system and refuse a
// map before it reads on.
class LineReading {
public:
    virtual ~LineReading() = default;
    // The file's system: that of its first layer with one.
    virtual const MapCrs& Crs() const = 0;
    // The lines into `sink` as they are read; once. May run on another
    // thread than the opening did.
    virtual BackendStatus Read(LineSink& sink) = 0;
};

// A GIS file written as its features come, in pieces, kept open between
// them; nothing of it is complete until Finish. Features are written in
// the order they come, each piece's attribute indexes into its own list.
class LayerWriting {
public:
    virtual ~LayerWriting() = default;
    // `piece`'s features, arcs that the format cannot keep within
    // `piece.arcTolerance`.
    virtual BackendStatus Write(const FeatureSet& piece) = 0;
    // Puts on the names of the features' layers (numbers to names; only a
    // GeoPackage takes them now, the other formats are given none), the
    // styles of `head`, and completes the file.
    virtual BackendStatus Finish(const std::vector<std::pair<std::int32_t, std::string>>& layerNames,
                                 const FeatureSet& head) = 0;
};

class MapBackend {
public:
    virtual ~MapBackend() = default;
    // Fills `map`; on a problem, `map` is to be left as it came.
    virtual BackendStatus Open(const BackendRequest& request, MapFile& map) = 0;
    // Opens a vector map for its lines; on a problem, `reading` is left as
    // it came.
    virtual BackendStatus OpenLines(const BackendRequest& request,
                                    std::unique_ptr<LineReading>& reading) = 0;
    // `crs` from a text that names a reference system.
    virtual BackendStatus ParseCrs(const std::string& text, MapCrs& crs) = 0;
    // The angle from grid north to true north at (x, y) of the projected
    // system `crs`, in degrees, clockwise positive (the meridian
    // convergence, as a map's 真北方向角 states it).
    virtual BackendStatus TrueNorth(const MapCrs& crs, double x, double y, double& degrees)
    {
        (void)crs, (void)x, (void)y, (void)degrees;
        return {MapProblem::NotAvailable, {}};
    }
    // Writes `layers` as a new file at `path` (and its companions), which
    // do not exist yet.
    virtual BackendStatus Write(const std::string& path, GisFormat format,
                                const FeatureSet& layers) = 0;
    // Opens a new file at `path` (and its companions, which do not exist
    // yet) stating `crs`, for features that come in pieces.
    virtual BackendStatus OpenWriting(const std::string& path, GisFormat format, const MapCrs& crs,
                                      std::unique_ptr<LayerWriting>& writing) = 0;
    // The union of `areas` as the polygons it makes, each with the areas
    // that lie in it, in the order of their first member; a ring of a
    // result ends on its first vertex, its orientation is not said.
    virtual BackendStatus UnionAreas(const std::vector<MapArea>& areas,
                                     std::vector<MergedArea>& merged) = 0;
    // The attribute fields of the GIS layer `layer` of the map at
    // `request.path`, in order.
    virtual BackendStatus ReadFieldNames(const BackendRequest& request, const std::string& layer,
                                         std::vector<std::string>& names) = 0;
    // The value of `field` (as text, UTF-8) of the feature `fid` of that
    // layer; `null` when the feature has none.
    virtual BackendStatus ReadFieldValue(const BackendRequest& request, const std::string& layer,
                                         std::int64_t fid, const std::string& field,
                                         std::string& value, bool& null) = 0;
};

// The backend the program was built with; none without GDAL.
MapBackend* LinkedMapBackend();

} // namespace quillane::maps

// Opening map files: vector maps (DXF and every vector format GDAL/OGR
// reads) and georeferenced rasters (GeoTIFF; JPEG, PNG, TIFF with a world
// file). The one place where the program reads maps; the reading library
// itself stays behind maps/MapBackend.h.
#pragma once

#include "maps/MapBackend.h"
#include "maps/MapData.h"
#include "maps/MapError.h"
#include "maps/MapSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillane::maps {

struct OpenOptions {
    bool vector = true; // accept vector maps
    bool raster = true; // accept raster maps
    MapSource source = MapSource::LocalFile;
    // When not empty and the file has a reference system other than this
    // one, the map is transformed into it as it is read (vector
    // coordinates; a raster through a warped view), or refused with
    // MapProblem::CannotTransform. A file without a system is taken as is.
    MapCrs target;
    // Told the features of a vector map read so far, at every
    // kProgressStep of them, while it is read whole (OpenMap).
    std::function<void(std::uint64_t features)> progress;
    // Lines: the attribute whose value each feature's LineSink::Value is
    // told; empty for none. A layer without it is refused (NoField).
    std::string field;
};

// True when the build can read maps (it has GDAL).
bool MapReadingAvailable();

// Reads the map at `path`. Vector maps are read whole into layers; a raster
// stays open behind MapFile::raster for reading windows of it. Throws
// MapError: the name is not allowed as a source, the file is missing,
// cannot be read, holds nothing to draw, is a raster without
// georeferencing, or cannot be transformed into `options.target`.
MapFile OpenMap(const std::string& path, const OpenOptions& options = {});

// A vector map opened for its lines: its system known, and every
// transformation into the target made, before the first line is read.
class MapLines {
public:
    MapLines(std::string path, std::unique_ptr<LineReading> reading);
    ~MapLines();
    MapLines(MapLines&&) noexcept;
    MapLines& operator=(MapLines&&) noexcept;

    const std::string& Path() const { return path_; }
    const MapCrs& Crs() const { return crs_; }
    // The lines into `sink` feature by feature, once; on any thread, one at
    // a time. Throws MapError naming the file when the reading fails.
    void Read(LineSink& sink);

private:
    std::string path_;
    MapCrs crs_;
    std::unique_ptr<LineReading> reading_;
};

// Opens the vector map at `path` for its lines (options.raster is not
// used). Throws MapError as OpenMap does; a file with no line at all is
// left for the caller to judge.
MapLines OpenMapLines(const std::string& path, const OpenOptions& options);

// The reference system named by `text` ("EPSG:6677", a WKT or a PROJ
// string) with its name in the form MapCrs uses. Throws MapError
// (Unreadable, with the text as path) when it names none.
MapCrs CrsFromText(const std::string& text);

// The angle from grid north to true north at (x, y) of the projected system
// `crs`, degrees clockwise; none without map reading, for a system that is
// not projected, or where the point cannot be transformed.
std::optional<double> TrueNorthAngle(const MapCrs& crs, double x, double y);

// The union of `areas` (GEOS's, through the reader's library) as the
// polygons it makes, each with the indexes of the areas inside it, in the
// order of their first member. Throws MapError (NotAvailable without the
// library, ReadFailed when the union fails; `what` names what was merged).
std::vector<MergedArea> UnionAreas(const std::vector<MapArea>& areas, const std::string& what);

// The attribute fields of the GIS layer `layer` of the map at `path` (a
// plain local file), in order. Throws MapError.
std::vector<std::string> FieldNamesOf(const std::string& path, const std::string& layer);
// The value of `field` of feature `fid` (its FID) of that layer, as text;
// none when the feature has no value. Throws MapError (NoField for a
// field or feature the layer lacks).
std::optional<std::string> FieldValueOf(const std::string& path, const std::string& layer,
                                        std::int64_t fid, const std::string& field);

} // namespace quillane::maps

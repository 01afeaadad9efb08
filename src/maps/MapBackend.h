// The narrow interface between the map reader and the library that does
// the reading (GDAL). It holds no library type and throws nothing, so the
// library can sit in a module of its own that is loaded only when a map is
// first opened.
#pragma once

#include "maps/MapData.h"
#include "maps/MapError.h"

#include <string>

namespace quillane::maps {

struct BackendRequest {
    std::string path;
    bool vector = true;
    bool raster = true;
    // Refuse formats that name other sources (VRT, WMS, ...): set for
    // every name that is a local file only.
    bool localOnly = true;
    MapCrs target;
};

struct BackendStatus {
    MapProblem problem = MapProblem::None;
    std::string detail; // the library's own reason, where it gave one
};

class MapBackend {
public:
    virtual ~MapBackend() = default;
    // Fills `map`; on a problem, `map` is to be left as it came.
    virtual BackendStatus Open(const BackendRequest& request, MapFile& map) = 0;
    // `crs` from a text that names a reference system.
    virtual BackendStatus ParseCrs(const std::string& text, MapCrs& crs) = 0;
};

// The backend the program was built with; none without GDAL.
MapBackend* LinkedMapBackend();

} // namespace quillane::maps

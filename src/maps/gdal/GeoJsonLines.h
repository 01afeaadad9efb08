// The lines of a local GeoJSON FeatureCollection by the module's own
// streaming reader, where it is sure to give what GDAL's reading gives.
#pragma once

#include "maps/gdal/GdalSupport.h"

#include <memory>
#include <string>

namespace quillane::maps::gdal {

enum class GeoJsonOutcome {
    Taken,    // `reading` is set
    NotTaken, // a file the reader is not sure of, `why` says how; GDAL is to read it
    Refused,  // the file is sure, but `status` refuses it (a transformation that cannot be made)
};

// Checks the whole file (its every member and geometry, in bounded pieces)
// before it gives the first line; GDAL gives its system and layer name
// from its head members, and every transformation.
GeoJsonOutcome OpenGeoJsonLines(const BackendRequest& request,
                                std::unique_ptr<LineReading>& reading, BackendStatus& status,
                                std::string& why);

// A GeoJSON file whose "crs" member names a system PROJ does not know is
// refused (CannotTransform, naming it) before GDAL's reading takes it for
// WGS 84; any other file passes.
BackendStatus CheckGeoJsonCrs(const std::string& path, const MapCrs& target);

} // namespace quillane::maps::gdal

// Writing GIS files with GDAL/OGR, for the map backend.
#pragma once

#include "maps/MapBackend.h"

#include <memory>

class OGRSpatialReference;

namespace quillane::maps::gdal {

// Writes `layers` to a new file at `path` in `srs` (none: no system
// stated). GDAL must be registered and its messages kept quiet by the caller.
BackendStatus WriteGdalLayers(const std::string& path, GisFormat format, const FeatureSet& layers,
                              const OGRSpatialReference* srs);

// Opens a new file at `path` for features that come in pieces (MapBackend.h).
BackendStatus OpenGdalLayerWriting(const std::string& path, GisFormat format,
                                   const OGRSpatialReference* srs,
                                   std::unique_ptr<LayerWriting>& writing);

} // namespace quillane::maps::gdal

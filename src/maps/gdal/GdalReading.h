// The GDAL module's readers of an open dataset: a vector map whole or
// held open for its lines, and a raster map.
#pragma once

#include "maps/gdal/GdalSupport.h"

namespace quillane::maps::gdal {

// Every layer's lines, marks and texts into `map` (left as it came on a
// problem).
BackendStatus ReadVector(GDALDataset& dataset, const BackendRequest& request, MapFile& map);

// A vector map held open for its lines (maps/MapBackend.h): its system
// taken and every transformation into the request's target made now, its
// lines read later, with the same lines, sources and feature numbers as
// ReadVector gives, in reading order. `utf8Dxf`: the dataset is a DXF
// whose text is UTF-8 whatever it says.
BackendStatus OpenLineReading(DatasetPtr dataset, const BackendRequest& request, bool utf8Dxf,
                              std::unique_ptr<LineReading>& reading);

// A georeferenced raster into `map`, warped into the request's target
// where it has another system; the dataset is kept by the map.
BackendStatus ReadRaster(DatasetPtr dataset, const BackendRequest& request, MapFile& map);

// MapBackend::UnionAreas.
BackendStatus UnionGdalAreas(const std::vector<MapArea>& areas, std::vector<MergedArea>& merged);

} // namespace quillane::maps::gdal

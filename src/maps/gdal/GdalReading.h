// The GDAL module's readers of an open dataset: a vector map whole or
// feature by feature, and a raster map.
#pragma once

#include "maps/gdal/GdalSupport.h"

namespace quillane::maps::gdal {

// Every layer's lines, marks and texts into `map` (left as it came on a
// problem).
BackendStatus ReadVector(GDALDataset& dataset, const BackendRequest& request, MapFile& map);

// The lines of a vector map handed to `sink` feature by feature: the
// same lines, sources and feature numbers as ReadVector gives, in reading
// order.
BackendStatus StreamLines(GDALDataset& dataset, const BackendRequest& request, LineSink& sink);

// A georeferenced raster into `map`, warped into the request's target
// where it has another system; the dataset is kept by the map.
BackendStatus ReadRaster(DatasetPtr dataset, const BackendRequest& request, MapFile& map);

} // namespace quillane::maps::gdal

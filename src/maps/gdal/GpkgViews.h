// Feature tables of a GeoPackage that are views, counted before GDAL opens
// the file: a view may give rows without end (a recursive one), and GDAL
// asks such a view for its rows while it opens the layer, before any count
// of the features read sees one.
#pragma once

#include "maps/MapBudget.h"

#include <string>

namespace quillane::maps::gdal {

// Empty when every view among the feature tables of the GeoPackage at
// `path` gives at most `budget.features` rows, counted within a bounded
// amount of work; else the limit ("more than 10000000 features"). A file
// that SQLite cannot read as a GeoPackage is left to GDAL.
MapLimit GpkgViewsPast(const std::string& path, const MapBudget& budget);

} // namespace quillane::maps::gdal

// A GeoPackage layer's spatial index built in one go once its features are
// written, rather than one entry at a time as each is inserted: the R-tree
// is packed from the features' boxes (sort-tile-recursive) and written
// straight into the tables SQLite's R-tree keeps it in, with the
// GeoPackage's triggers that keep it up to date and its extension row, as
// GDAL itself would have made them.
#pragma once

#include <gdal_priv.h>
#include <ogr_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillane::maps::gdal {

// One feature's box, rounded outwards to the R-tree's single precision.
struct RTreeEntry {
    std::int64_t id = 0;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// `value` between `mark`s, a mark in it doubled: an SQL name ("...") or
// text ('...').
std::string SqlQuote(const std::string& value, char mark);

RTreeEntry RTreeEntryOf(std::int64_t id, const OGREnvelope& envelope);

// Writes the spatial index of the layer `table` (made without one) whose
// features' boxes are `entries`, in the dataset's open transaction. False
// on failure, with GDAL's message.
bool WriteGpkgRTree(GDALDataset& dataset, const std::string& table, const std::string& column,
                    const std::string& fidColumn, std::vector<RTreeEntry> entries);

} // namespace quillane::maps::gdal

// What the inserts of a DXF unfold to, counted from the file's text before
// GDAL reads it: GDAL's DXF reader places every row and column of an
// insert, and every block in a block, before it gives the first of them,
// so a small file could fill the memory before any count of the features
// read sees one. Needs no GDAL.
#pragma once

#include "maps/MapBudget.h"

#include <string>

namespace quillane::maps::gdal {

// Empty when the DXF at `path` stays within `budget` once its inserts are
// unfolded; else the limit it passes ("more than 1000000 block inserts",
// "more than 10000000 features"). A file that cannot be read as DXF text
// is left to GDAL.
MapLimit DxfInsertsPast(const std::string& path, const MapBudget& budget);

} // namespace quillane::maps::gdal

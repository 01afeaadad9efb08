// Reading existing lines from a CAD or GIS file (DXF, GeoJSON, GeoPackage,
// Shapefile and whatever else the map reader reads) as lines to pick, so
// that a legend can be drawn along boundaries that are already drawn.
#pragma once

#include "app/cli/LegendDrawing.h"
#include "maps/MapData.h"
#include "maps/MapSource.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quillane::cli {

struct AlongLines {
    // One line per line string, ring of a polygon or part of a collection,
    // its vertices in order (a ring ends on its first vertex again), 2-D.
    std::vector<LineToPick> lines;
    // Features that gave no line: points, texts, and lines whose vertices
    // are all one position.
    int passedOver = 0;
    // The file's reference system; empty when it names none.
    maps::MapCrs crs;
    // Where the file's drawable content lies, in its own coordinates (those
    // of `target` when it was transformed).
    maps::MapBounds bounds;
};

// True when the build can read such files (it was built with GDAL).
bool AlongReadingAvailable();

// Reads every line of the file at `path`. With `layers` not empty, only the
// features of those layers are read: for a DXF the entity's layer, for a
// GIS format the name of the dataset's layer. `source` says whether `path`
// must be a plain local file (the default) or may be any source the reader
// opens. With `target` not empty, coordinates in another system are
// transformed into it as they are read. Throws CommandError naming the file
// when it cannot be read or transformed, holds no line (on those layers),
// holds a line with more vertices than one legend line takes, or when the
// build has no GDAL.
AlongLines ReadAlongFile(const std::string& path, const std::vector<std::string>& layers,
                         maps::MapSource source = maps::MapSource::LocalFile,
                         const maps::MapCrs& target = {});

// The reference system of the file at `path`, read without its features:
// what a run must know before the first line is drawn. Throws as
// ReadAlongFile does when the file cannot be opened.
maps::MapCrs ReadAlongSystem(const std::string& path,
                             maps::MapSource source = maps::MapSource::LocalFile,
                             const maps::MapCrs& target = {});

// How many lines a file gave and how many of its features gave none.
struct AlongCount {
    std::size_t lines = 0;
    std::size_t passedOver = 0;
};

// The lines ReadAlongFile reads, in the same order, handed to `take` one
// by one as they are read, so that they can be drawn while the rest of the
// file is read. `take` returns false to stop the reading (the count is
// then of what was read). Throws as ReadAlongFile does, a line with too
// many vertices at its place among the lines.
AlongCount StreamAlongFile(const std::string& path, const std::vector<std::string>& layers,
                           maps::MapSource source, const maps::MapCrs& target,
                           const std::function<bool(LineToPick&& line)>& take);

} // namespace quillane::cli

// Opening map files: vector maps (DXF and every vector format GDAL/OGR
// reads) and georeferenced rasters (GeoTIFF; JPEG, PNG, TIFF with a world
// file). The one place where the program reads maps; the reading library
// itself stays behind maps/MapBackend.h.
#pragma once

#include "maps/MapBackend.h"
#include "maps/MapData.h"
#include "maps/MapError.h"
#include "maps/MapSource.h"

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
};

// True when the build can read maps (it has GDAL).
bool MapReadingAvailable();

// Reads the map at `path`. Vector maps are read whole into layers; a raster
// stays open behind MapFile::raster for reading windows of it. Throws
// MapError: the name is not allowed as a source, the file is missing,
// cannot be read, holds nothing to draw, is a raster without
// georeferencing, or cannot be transformed into `options.target`.
MapFile OpenMap(const std::string& path, const OpenOptions& options = {});

// Reads the lines of the vector map at `path` into `sink` feature by
// feature (options.raster is not used). Throws MapError as OpenMap does;
// a file with no line at all is left for the caller to judge.
void ReadMapLines(const std::string& path, const OpenOptions& options, LineSink& sink);

// The reference system named by `text` ("EPSG:6677", a WKT or a PROJ
// string) with its name in the form MapCrs uses. Throws MapError
// (Unreadable, with the text as path) when it names none.
MapCrs CrsFromText(const std::string& text);

} // namespace quillane::maps

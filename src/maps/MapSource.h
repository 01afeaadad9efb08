// Which names may be opened as maps. A drawing passed on from someone else
// names its maps; opening it must not make the program fetch a URL, read a
// device or follow a data source name. Such names are refused before any
// reader sees them.
#pragma once

#include "maps/MapError.h"

#include <string>

namespace quillane::maps {

enum class MapSource {
    // A plain regular file on this computer (a symbolic link to one is
    // followed): what a drawing, a replay script and the command line's
    // names may be by default.
    LocalFile,
    // Whatever the reader opens: URLs, GDAL virtual file names, connection
    // strings, folders of Shapefiles. Only for a name the user typed on the
    // command line with the option that asks for it.
    Any,
};

// The problem with the name alone, without looking at the file system:
// a GDAL virtual file name, a URL or a data source name, or an empty name.
MapProblem CheckMapName(const std::string& path);

// The problem with `path` as a source of the given kind, or
// MapProblem::None when it may be opened. Looks at the file system (a
// stat), never opens the file.
MapProblem CheckMapSource(const std::string& path, MapSource source);

} // namespace quillane::maps

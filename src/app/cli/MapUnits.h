// The drawing unit that the maps of a run give: a map in a projected
// system is drawn in that system's unit, so that its legends come out at
// their paper size; a map in degrees cannot be drawn without reprojecting.
#pragma once

#include "cad/units/DrawingUnits.h"
#include "maps/MapData.h"

#include <optional>
#include <string>
#include <vector>

namespace quillane::cli {

// A map that was read, by its path, with its own reference system and
// where its content lies.
struct MapOfRun {
    std::string path;
    maps::MapCrs crs;
    maps::MapBounds bounds;
};

struct UnitOfMaps {
    cad::DrawingUnit unit = cad::DrawingUnit::Millimetre;
    // What a user is told on stderr: a map whose system says degrees while
    // its coordinates cannot be (a GeoJSON file without "crs" is in degrees
    // by its standard, whatever its coordinates are).
    std::vector<std::string> notes;
};

// The reference system named by a --crs value ("EPSG:6677"); a UsageError
// when it names none or names a system in degrees.
maps::MapCrs ParseCrsOption(const std::string& text);

// The unit of the drawing: `chosen` (--units) when given; else that of
// `target` (--crs) when given; else the one the maps' systems agree on;
// millimetres when no map names a system. A map in a geographic system
// whose coordinates lie beyond ±180° or ±90° is not in degrees whatever it
// says, and counts as a map without a system (with a note). Throws
// CommandError naming the file for a map in degrees, for a system in a unit
// the program cannot draw in, and for two maps in different units.
UnitOfMaps UnitOfRun(std::optional<cad::DrawingUnit> chosen,
                     const std::optional<maps::MapCrs>& target, const std::vector<MapOfRun>& maps);

} // namespace quillane::cli

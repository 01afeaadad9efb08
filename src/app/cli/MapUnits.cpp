/*
 * Reads the reference system named by --crs and settles the one drawing unit that a run's maps
 * share. ParseCrsOption lets through only projected systems whose unit can be drawn in, so a
 * target that comes from it gives UnitOfRun its unit directly. With neither a unit nor a target,
 * UnitOfRun goes through the maps in order and throws at the first one it cannot reconcile.
 */
#include "app/cli/MapUnits.h"

#include "app/cli/Commands.h"
#include "base/NumberFormat.h"
#include "maps/MapError.h"
#include "maps/MapReader.h"

namespace quillane::cli {

namespace {

// Coordinates that can be longitudes and latitudes.
bool InDegrees(const maps::MapBounds& bounds)
{
    // Empty bounds count as degrees, so a geographic map without content is refused by UnitOfRun,
    // not noted. The upper limit of 360 admits longitudes counted eastward from 0 as well as those
    // from -180 to 180.
    return bounds.Empty() || (bounds.minX >= -180.0 && bounds.maxX <= 360.0 &&
                              bounds.minY >= -90.0 && bounds.maxY <= 90.0);
}

} // namespace

maps::MapCrs ParseCrsOption(const std::string& text)
{
    maps::MapCrs crs;
    try {
        crs = maps::CrsFromText(text);
    } catch (const maps::MapError& error) {
        // This problem lies in the build and not in what the user typed, hence a CommandError;
        // other map errors are put down to the option's text.
        if (error.Problem() == maps::MapProblem::NotAvailable) {
            throw CommandError("--crs " + text +
                               ": reference systems are not available in this build of "
                               "quillane (it was built without GDAL)");
        }
        throw UsageError("--crs " + text + ": names no reference system; write EPSG:N");
    }
    // Tested before the unit, so that a system in degrees is refused with the advice to choose a
    // projected one.
    if (crs.geographic) {
        throw UsageError("--crs " + text +
                         ": a geographic system (degrees); legends are drawn in a projected "
                         "one, such as a plane rectangular zone (EPSG:6669 to EPSG:6687)");
    }
    if (!cad::UnitOfCrs(crs)) {
        throw UsageError("--crs " + text + ": its unit (" + FormatNumber(crs.metresPerUnit) +
                         " m) is none of mm, m and ft");
    }
    return crs;
}

UnitOfMaps UnitOfRun(std::optional<cad::DrawingUnit> chosen,
                     const std::optional<maps::MapCrs>& target, const std::vector<MapOfRun>& maps)
{
    UnitOfMaps result;
    // A chosen unit, or else a target, settles the matter before the maps are looked at, so no
    // note or refusal from the loop below can arise.
    if (chosen) {
        result.unit = *chosen;
        return result;
    }
    if (target) {
        result.unit = cad::UnitOfCrs(*target).value_or(cad::DrawingUnit::Millimetre);
        return result;
    }
    std::optional<cad::DrawingUnit> found;
    // Points into `maps`, which stays unchanged during the loop; it is kept only to name a map in
    // the message about differing units.
    const MapOfRun* first = nullptr;
    for (const auto& map : maps) {
        if (map.crs.Empty()) {
            continue;
        }
        // Has to stand before the next test, which would refuse the map: with a maxX of 35000 it
        // is noted and skipped, with bounds around 139 and 35 it goes on and is refused.
        if (map.crs.geographic && !InDegrees(map.bounds)) {
            result.notes.push_back(map.path + ": its system (" + map.crs.name +
                                   ") is in degrees, its coordinates are not; taken as a map "
                                   "without a system");
            continue;
        }
        if (map.crs.geographic) {
            throw CommandError(map.path + ": its coordinates are degrees (" + map.crs.name +
                               "); reproject it to a projected system, or draw it in one with "
                               "--crs EPSG:N (a plane rectangular zone, UTM); --units says the "
                               "unit of coordinates that are not degrees");
        }
        const auto unit = cad::UnitOfCrs(map.crs);
        if (!unit) {
            throw CommandError(map.path + ": its system (" + map.crs.name + ") is in units of " +
                               FormatNumber(map.crs.metresPerUnit) +
                               " m, none of mm, m and ft; reproject it, or draw it in another "
                               "system with --crs EPSG:N");
        }
        // `found` and `first` are set together, so `first` is not null here. For maps in m, m and
        // mm the third throws, and the message names it and the first.
        if (found && *found != *unit) {
            throw CommandError(map.path + ": its coordinates are in " +
                               std::string(cad::UnitName(*unit)) + ", those of " + first->path +
                               " in " + std::string(cad::UnitName(*found)) +
                               "; draw them in one system with --crs EPSG:N");
        }
        found = unit;
        first = first != nullptr ? first : &map;
    }
    result.unit = found.value_or(cad::DrawingUnit::Millimetre);
    return result;
}

} // namespace quillane::cli

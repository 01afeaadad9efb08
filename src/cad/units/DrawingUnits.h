// The unit of a drawing's coordinates, and how it meets the drawing's scale.
//
// A drawing's scale is the map's (1:25000 says 1 mm of paper is 25 m of
// ground), whatever the unit its coordinates are in. The tool sizes a legend
// by the ratio the host reports (a paper millimetre is dScale drawing units),
// so the built-in host reports the scale with the unit taken into account:
// 1:25000 in a metre drawing is reported as 1:25, in a millimetre drawing as
// 1:25000. Either way 10 mm of paper is 250 m of ground.
#pragma once

#include "maps/MapData.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillane::cad {

enum class DrawingUnit {
    Millimetre, // the default: a CAD drawing's
    Metre,      // a map in a projected system such as a plane rectangular zone or UTM
    Foot,       // the international foot (0.3048 m); a survey foot is taken as one
};

// Every unit, in the order a user is offered them.
inline constexpr DrawingUnit kDrawingUnits[] = {DrawingUnit::Millimetre, DrawingUnit::Metre,
                                                DrawingUnit::Foot};

// The unit's name in files and on the command line: "mm", "m", "ft".
std::string_view UnitName(DrawingUnit unit);
// The unit named `name` ("mm", "m", "ft"); none for anything else.
std::optional<DrawingUnit> ParseUnitName(std::string_view name);
// The unit's name in the desktop program's Japanese texts: "ミリメートル"...
std::string_view UnitCaption(DrawingUnit unit);

// How many millimetres one drawing unit is: 1, 1000, 304.8.
double MillimetresPerUnit(DrawingUnit unit);

// The drawing unit of a coordinate system's linear unit, given as metres per
// unit (as PROJ and OGR report it): 0.001 mm, 1 m, 0.3048 ft (and the survey
// foot, 0.3048006). None for any other unit, which the program cannot draw in.
std::optional<DrawingUnit> UnitOfLinearUnit(double metresPerUnit);
// The drawing unit of a projected system; none for a system in degrees, in
// another unit, or no system.
std::optional<DrawingUnit> UnitOfCrs(const maps::MapCrs& crs);

struct ScaleRatio {
    std::int32_t numerator = 1;
    std::int32_t denominator = 1;
    friend bool operator==(const ScaleRatio&, const ScaleRatio&) = default;
};

// The ratio the host reports for a drawing at `scale` in `unit`: paper
// millimetres to drawing units, in lowest terms for a unit other than the
// millimetre (1:25000 in metres is 1:25), `scale` itself in millimetres.
// None when it does not fit 32-bit whole numbers (a numerator above two
// million in metres, say).
std::optional<ScaleRatio> ReportedScale(ScaleRatio scale, DrawingUnit unit);

// Paper millimetres that one drawing unit takes at `scale`: 1/500 for a
// millimetre drawing at 1:500, 1/25 for a metre drawing at 1:25000. What
// every writer of a drawing at its physical size goes by.
double PaperMillimetresPerUnit(ScaleRatio scale, DrawingUnit unit);

} // namespace quillane::cad

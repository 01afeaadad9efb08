// Points typed while picking, as CAD programs take them: "X,Y" absolute,
// "@dx,dy" from the last point, "@dist<angle" at a distance and angle from
// it; and which way round the users of a reference system write X and Y.
#pragma once

#include "host/HostGeometry.h"
#include "maps/MapData.h"

#include <optional>
#include <string_view>

namespace quillane::cad {

// EastNorth: X is the easting (the drawing's x), Y the northing. NorthEast:
// the Japanese plane rectangular systems, whose X is the northing and Y the
// easting, as their definitions and every survey list write them.
enum class AxisOrder { EastNorth, NorthEast };

// NorthEast for EPSG:6669-6687 and EPSG:2443-2461 (JGD2011 and JGD2000
// plane rectangular zones I-XIX), EastNorth for every other system or none.
AxisOrder AxisOrderOf(const maps::MapCrs& crs);

enum class TypedPointProblem {
    Empty,
    Malformed,       // not one of the three forms, or not decimal numbers
    NoPreviousPoint, // "@..." before any point was picked
};

struct TypedPoint {
    std::optional<host::HostPoint> point;
    TypedPointProblem problem = TypedPointProblem::Malformed; // when no point
};

// Reads `text` (blanks allowed around the numbers; ASCII, as after
// full-width forms are folded) in the axis order of the drawing: in
// NorthEast "X,Y" is northing first, and a polar angle is the surveyor's
// direction angle, clockwise from north; in EastNorth it is counter-clockwise
// from east. Both are degrees from the first axis toward the second. The
// result is in the drawing's own x (east) and y (north).
TypedPoint ParseTypedPoint(std::string_view text, const std::optional<host::HostPoint>& previous,
                           AxisOrder order);

} // namespace quillane::cad

// Measuring by clicks: the length of a path and the area of a ring of
// drawing points, on paper and on the ground. A drawing's unit gives the
// ground (a metre drawing's coordinates are ground metres, a millimetre
// drawing's ground millimetres) and its scale gives the paper.
#pragma once

#include "cad/units/DrawingUnits.h"
#include "host/HostGeometry.h"

#include <vector>

namespace quillane::cad {

// Drawing units along the path through `points` in order (0 for fewer
// than two).
double PathLength(const std::vector<host::HostPoint>& points);
// Square drawing units inside the ring through `points`, closed back to the
// first (the shoelace formula, whichever way the ring runs; 0 for fewer
// than three).
double RingArea(const std::vector<host::HostPoint>& points);

struct Measured {
    double ground = 0; // metres, or square metres
    double paper = 0;  // millimetres, or square millimetres
};

// A length or an area in drawing units at `scale` in `unit`.
Measured MeasuredLength(double length, ScaleRatio scale, DrawingUnit unit);
Measured MeasuredArea(double area, ScaleRatio scale, DrawingUnit unit);

} // namespace quillane::cad

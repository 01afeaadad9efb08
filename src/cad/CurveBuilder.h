// Curve building of the built-in host: the vertices of a polyline built
// from picked points with one of the three curve types.
#pragma once

#include "host/HostGeometry.h"

#include <cstdint>

namespace quillane::cad {

// Segments drawn for each span of a spline curve (between two knots for type
// 1, between two picked points for type 2). Picked points of a legend line lie
// some way apart on the screen, so sixteen straight pieces per span turn by a
// few degrees each even at a sharp bend, which reads as smooth at map scale.
inline constexpr int kSegmentsPerSpan = 16;

// 0: exactly the given points.
// 1: a clamped cubic B-spline with the points as its control polygon
//    (uniform knots); it starts at the first point, ends at the last and
//    passes near the others.
// 2: an interpolating cubic spline through every point, parameterised by
//    chord length, with knots by averaging.
// For fewer than four points types 1 and 2 lower the degree to count − 1,
// so two points give their straight segment. Repeated consecutive points are
// dropped first (they add nothing to the shape and make type 2's system
// singular). The result of types 1 and 2 starts exactly at the first point
// and ends exactly at the last, type 2 holds every point exactly, and no two
// consecutive vertices are equal.
//
// Throws host::HostError for another curve type, for a point that is not a
// finite number, and when the spline cannot be computed (overflow).
host::HostPointList BuildCurve(std::int32_t curveType, const host::HostPointList& points);

} // namespace quillane::cad

// Curve building of the built-in host: the vertices of a polyline built
// from picked points with one of the three curve types.
#pragma once

#include "host/HostGeometry.h"

#include <cstdint>

namespace quillane::cad {

// 0: exactly the given points. 1: a clamped cubic B-spline whose control
// polygon is the points. 2: an interpolating cubic spline through every
// point. The result is a dense polyline from the first to the last point
// with no two equal consecutive points (types 1 and 2).
host::HostPointList BuildCurve(std::int32_t curveType, const host::HostPointList& points);

} // namespace quillane::cad

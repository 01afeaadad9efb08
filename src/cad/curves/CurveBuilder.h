// Curve building of the built-in host: the vertices of a polyline built
// from picked points with one of the three curve types.
#pragma once

#include "host/HostGeometry.h"

#include <cstdint>

namespace quillane::cad {

// How finely a spline curve is drawn. Each span (between two knots for type
// 1, between two picked points for type 2) is cut into equal parameter steps,
// as few as keep every straight piece within the tolerance of the curve it
// stands for: a nearly straight span is one or two pieces, a sharp bend many.
// The count comes from an exact bound on the second derivative of the spline
// over the span (a piece of parameter length h strays by at most that bound
// times h² / 8), so it needs no trial sampling.
// The tolerance of a span is relative to the size of the picks that shape it
// (the diagonal of their bounding box: for type 1 the control points of the
// knot span, for type 2 the span's two points and one neighbour on either
// side), so the drawn shape depends neither on the units, the position or the
// scale of the drawing nor on how long the pick goes on: a stretch of a long
// pick is drawn as that stretch picked alone. A bend as wide as the picks
// around it turns by about 2.3 degrees per piece (a tighter one turns more
// per piece, its pieces being shorter, but strays no further).
inline constexpr double kCurveTolerance = 1e-4;
// A span is never cut into more pieces than this, however sharp the bend (a
// near-cusp of a badly parameterised curve would otherwise ask for thousands).
inline constexpr int kMaxSegmentsPerSpan = 64;

// Two consecutive points that stand closer together than this fraction of
// the longer stretch beside them (the distance between the points before
// them, or after) are one point for the curves of types 1 and 2, as the
// same point given twice is: a vertex doubled by a snap, a double-click or a
// map's digitising would otherwise make the curve through the points swing
// off them by a third of a stretch, however small the gap, and pull the
// curve near them into that corner. The curves still pass within that gap
// of the point left out.
inline constexpr double kNearPointFraction = 0.005;

// The absolute tolerance BuildCurve works to for a span shaped by these
// points: kCurveTolerance times the diagonal of their bounding box.
double CurveTolerance(const host::HostPointList& points);

// 0: exactly the given points.
// 1: a clamped cubic B-spline with the points as its control polygon
//    (uniform knots); it starts at the first point, ends at the last and
//    passes near the others.
// 2: an interpolating cubic spline through every point, parameterised by
//    chord length, with knots by averaging.
// For fewer than four points types 1 and 2 lower the degree to count − 1,
// so two points give their straight segment. Repeated consecutive points are
// dropped first (they add nothing to the shape and make type 2's system
// singular), and so are points nearer together than kNearPointFraction of
// the stretches beside them. The result of types 1 and 2 starts exactly at
// the first point and ends exactly at the last, type 2 holds every point
// it kept exactly, and no two
// consecutive vertices are equal. Between the points, every vertex lies on
// the spline and every straight piece stays within the CurveTolerance of its
// span's shaping points of the stretch of spline it replaces (unless the span reached
// kMaxSegmentsPerSpan). The result depends on the points only, never on earlier calls.
//
// Throws host::HostError for another curve type, for a point that is not a
// finite number, and when the spline cannot be computed (overflow).
host::HostPointList BuildCurve(std::int32_t curveType, const host::HostPointList& points);

} // namespace quillane::cad

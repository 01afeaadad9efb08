// Snapping in a drawing of the built-in host, as the drawing window does
// it: to the vertices of the drawing's own primitives and of its visible
// reference maps' visible vector layers, or to the nearest point on one of
// their lines.
#pragma once

#include "cad/snap/SnapIndex.h"
#include "host/HostDocument.h"
#include "host/HostGeometry.h"
#include "host/HostPrimitive.h"

#include <cstdint>
#include <optional>
#include <set>

namespace quillane::cad {

class BuiltinDocument;

enum class SnapTarget {
    Vertex, // end points and polyline vertices, marks and map points
    Line,   // the nearest point on a line, a polyline's piece or a map line
};

// The point that `point` snaps to within `tolerance` (drawing units), or
// none when nothing is that near. Hidden maps and hidden map layers take no
// part. Vertices come back exactly as the drawing or the map holds them.
std::optional<host::HostPoint> SnapInDrawing(const BuiltinDocument& document, SnapTarget target,
                                             const host::HostPoint& point, double tolerance);

// The object snaps of a combined snap, one bit each, several on at once.
// A point snap (end, intersection, midpoint, vertex) within the tolerance
// wins over the nearest point on a line; among point snaps the nearest to
// the pointer, and on a tie the first in this order.
enum ObjectSnap : unsigned {
    kSnapEnd = 1,          // an end of a line, arc or polyline of the drawing
    kSnapIntersection = 2, // where two pieces of the drawing or its maps cross
    kSnapMidpoint = 4,     // the middle of a straight piece
    kSnapVertex = 8,       // a vertex of the drawing or its maps
    kSnapNearest = 16,     // the nearest point on a line
};
struct SnapHit {
    host::HostPoint point;
    ObjectSnap kind;
};
// The combined snap of `point` with the snaps of `objects` on; none when
// nothing is within `tolerance`.
std::optional<SnapHit> SnapToObjects(const BuiltinDocument& document, unsigned objects,
                                     const host::HostPoint& point, double tolerance);

// The snapping index of a drawing's primitives: line and arc ends, the
// curve points of polylines, marks; the members of groups. Primitives on a
// layer of `hidden` are left out.
SnapIndex IndexPrimitives(const host::HostPrimitives& primitives,
                          const std::set<std::int32_t>* hidden = nullptr);

} // namespace quillane::cad

// Parallel offsets of a path: every segment moved along its normal, the
// neighbours joined at the crossing of their lines (a mitre), or by a bevel
// where that crossing would lie more than 4 offset distances from the
// vertex.
#pragma once

#include "host/HostGeometry.h"

namespace quillane::geometry {

// Appends to `result` the points of the line parallel to `source` at
// `distance`: `side` false puts it on the left of the direction of travel
// (the direction turned a quarter turn towards +Y), true on the right.
// Nothing in `result` is removed first. A path of n >= 2 points appends one
// point per point, and one more for each bevelled corner (whose two ends are
// the ends of the offset segments that meet there); a path of 0 or 1 points
// none. Equal consecutive points
// are passed over: the line is that of the path without its zero-length
// segments, so it has one point for each point that differs from the one
// before it.
void OffsetPolyline(double distance, bool side, const host::HostPointList& source,
                    host::HostPointList& result);

// The segment (ax, ay)–(bx, by): (x1, y1)–(x2, y2) moved by `distance`
// along its normal, to the left for side false, to the right for true.
void OffsetSegment(double distance, bool side, double x1, double y1, double x2, double y2,
                   double& ax, double& ay, double& bx, double& by);

// The crossing (px, py) of the unbounded lines through the two segments.
// False, with px and py untouched, when the second line turned into the
// first one's frame runs exactly parallel to it (no tolerance).
bool IntersectOffsets(double ax1, double ay1, double bx1, double by1, double ax2, double ay2,
                      double bx2, double by2, double& px, double& py);

} // namespace quillane::geometry

// Cutting the path at the pitch lengths of a legend sequence, measured as
// straight distances from the previous cut.
#pragma once

#include "host/HostGeometry.h"
#include "host/RapidTool.h"

#include <vector>

namespace quillane::geometry {

// Walks `path` and appends to `cutPoints` its first vertex and then every
// point whose straight distance from the previous cut equals the next pitch
// of `colWidth`, taken in turn and cyclically; a last stretch longer than a
// third of its pitch ends at the path's last vertex as a final cut.
//
// The path is changed in place: when a cut falls inside a segment, the
// vertex that begins the segment is overwritten with the cut, so that
// later cuts on the same segment are measured from it. Every pass of the
// walk shows its progress in `prompt` as "座標計算中...(42%)".
//
// Refused before the walk (std::invalid_argument): an empty pitch list and
// a pitch that is zero, negative or not finite, none of which lets the walk
// advance. A path without points gives no cut points.
void DividePath(host::HostPointList& path, const std::vector<double>& colWidth,
                host::HostPointList& cutPoints, host::PromptSink& prompt);

// An upper bound on the cut points DividePath appends for this path and
// these pitches (positive, finite), worked out without the walk: each cut
// lies the pitch's straight distance, and so at least that length of path,
// beyond the one before. Infinite when the count overflows a double.
double CutPointBound(const host::HostPointList& path, const std::vector<double>& colWidth);

} // namespace quillane::geometry

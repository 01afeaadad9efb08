// Stamping turned copies of the legend's patterns onto the pieces of the
// divided path.
#pragma once

#include "host/HostGeometry.h"
#include "host/HostPrimitive.h"

#include <memory>
#include <vector>

namespace quillane::geometry {

// For every piece between consecutive cut points, in order, takes the next
// entry of `colGroup` (cyclically). An entry holding a group gets a copy of
// it turned about (0, 0) to the direction of the piece's chord and then
// moved onto the piece's first cut point, appended to `legendGroup`; an
// empty entry is a blank and leaves its piece bare. The entries themselves
// are never changed.
//
// An empty `colGroup` is refused before stamping (std::invalid_argument).
void StampPatterns(host::HostGroup& legendGroup,
                   const std::vector<std::shared_ptr<host::HostGroup>>& colGroup,
                   const host::HostPointList& cutPoints);

} // namespace quillane::geometry

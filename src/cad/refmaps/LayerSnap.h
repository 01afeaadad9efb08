// Snapping to one vector layer of a reference map: its snapping index,
// built in one go, and the same questions answered by walking the layer's
// lines, for while the index is still being built on another thread. The
// walk skips every stretch of a line whose bounds lie farther than the
// tolerance, and finds what the index would (the nearest; of two as near,
// either).
#pragma once

#include "cad/refmaps/LayerDetail.h"
#include "cad/snap/SnapIndex.h"
#include "maps/MapData.h"

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quillane::cad {

// The snapping index of the layer's lines and markers; none for a layer
// without a vertex, or when `stop` is set while it is built.
std::shared_ptr<const SnapIndex> IndexLayer(const maps::MapLayer& layer,
                                            const std::atomic<bool>* stop = nullptr);

// What SnapIndex answers, found by walking `layer`: with `bounds` (the
// layer's levels of detail, which know the bounds of each stretch of each
// line) only the stretches within reach, else every line.
struct LayerWalk {
    const maps::MapLayer& layer;
    const LayerDetail* bounds = nullptr;

    std::optional<maps::MapPoint> NearestVertex(const maps::MapPoint& p, double tolerance) const;
    std::optional<maps::MapPoint> NearestOnLine(const maps::MapPoint& p, double tolerance) const;
    std::vector<std::pair<maps::MapPoint, maps::MapPoint>>
    PiecesNear(const maps::MapPoint& p, double tolerance, std::size_t limit) const;
};

} // namespace quillane::cad

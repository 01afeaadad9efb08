// Picking a whole feature of a reference map: the line or area edge
// nearest a click, its vertices as the points of one legend line, an area's
// ring walked by the same side rule as `draw --along` (so that the desktop
// program's legend along a compartment lies where the command's does).
#pragma once

#include "along/AreaSide.h"
#include "cad/refmaps/ReferenceMaps.h"
#include "maps/MapData.h"

#include <optional>
#include <string>
#include <vector>

namespace quillane::along {

struct PickedFeature {
    std::vector<maps::MapPoint> points;
    // "MAP: layer L, feature 3, ring 2", for the prompt and messages.
    std::string source;
    maps::MapRing ring = maps::MapRing::None;
    // Where it is: the map (its place in the list), the layer, the
    // feature's FID, and the layer's kind attribute (empty: none set).
    std::size_t map = 0;
    std::string layer;
    std::int64_t fid = 0;
    std::string kindField;
};

// The line (a line string, or a ring of an area) of the visible layers of
// the visible vector maps that passes nearest `at`, within `tolerance`
// (drawing units); none when no line is that near. Rings are turned by
// `side`; lines keep their order.
std::optional<PickedFeature> FeatureAt(const cad::ReferenceMaps& maps, const maps::MapPoint& at,
                                       double tolerance, Side side = Side::Inside);

} // namespace quillane::along

/*
 * Finds the line or ring of the shown vector layers that passes nearest a point, and returns a
 * copy of it with its place and description. FeatureAt walks maps, layers and lines, rules out
 * whole layers by their bounds with Near, and measures the segments of the rest with
 * SquaredDistance. The best match is held as a pointer into the map data during the search, and is
 * copied and turned once the search is over.
 */
#include "along/FeaturePick.h"

#include <cmath>
#include <filesystem>

namespace quillane::along {

namespace {

// The squared distance from `p` to the segment a-b.
double SquaredDistance(const maps::MapPoint& p, const maps::MapPoint& a, const maps::MapPoint& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    // How far along a-b the point nearest `p` lies; the next line clamps it to the ends. For a
    // (0,0), b (10,0) and p (13,4), t is 1.3, becomes 1, and the result is 9 + 16 = 25. A segment
    // of no length takes t = 0, which avoids a division by zero.
    double t = length > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double ex = a.x + t * dx - p.x;
    const double ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

bool Near(const maps::MapBounds& bounds, const maps::MapPoint& p, double tolerance)
{
    return !bounds.Empty() && p.x >= bounds.minX - tolerance && p.x <= bounds.maxX + tolerance &&
           p.y >= bounds.minY - tolerance && p.y <= bounds.maxY + tolerance;
}

} // namespace

std::optional<PickedFeature> FeatureAt(const cad::ReferenceMaps& maps, const maps::MapPoint& at,
                                       double tolerance, Side side)
{
    double best = tolerance * tolerance;
    const maps::MapPolyline* found = nullptr;
    std::string foundSource;
    std::size_t foundMap = 0;
    std::string foundLayerName;
    const cad::ReferenceMapLayer* foundLayer = nullptr;
    for (std::size_t m = 0; m < maps.Items().size(); ++m) {
        const auto& map = maps.Items()[m];
        if (!map.visible || !map.data || map.data->kind != maps::MapKind::Vector) {
            continue;
        }
        for (const auto& layer : map.data->layers) {
            if (!map.LayerShown(layer.name) || !Near(layer.bounds, at, tolerance)) {
                continue;
            }
            for (const auto& line : layer.lines) {
                for (std::size_t i = 0; i + 1 < line.points.size(); ++i) {
                    const double d = SquaredDistance(at, line.points[i], line.points[i + 1]);
                    // Equality counts, so a line exactly at the tolerance is found, and of two
                    // equally near the one read later wins.
                    if (d <= best) {
                        best = d;
                        found = &line;
                        foundMap = m;
                        foundLayerName = layer.name;
                        foundLayer = nullptr;
                        for (const auto& shown : map.layers) {
                            foundLayer = shown.name == layer.name ? &shown : foundLayer;
                        }
                        foundSource = std::filesystem::path(map.path).filename().string() +
                                      ": layer " + layer.name + ", " + line.source;
                    }
                }
            }
        }
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    PickedFeature picked{found->points, foundSource,   found->ring,
                         foundMap,      foundLayerName, found->fid, {}};
    if (foundLayer != nullptr) {
        picked.kindField = foundLayer->kindField;
    }
    if (found->ring != maps::MapRing::None) {
        // Turns the copy; the map's own ring stays as read.
        OrientRing(picked.points, found->ring == maps::MapRing::Hole, side);
    }
    return picked;
}

} // namespace quillane::along

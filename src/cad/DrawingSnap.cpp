/*
 * Fills a snapping index from primitives and answers a snap request by asking one index after
 * another for its nearest point. Groups are walked down to their leaves, and a leaf goes to the
 * index builder either as a polyline or as single points. A request starts with the drawing's own
 * index and goes on to the shown layers of visible vector maps. They share one best point and one
 * search radius, which shrinks with each nearer find.
 */
#include "cad/DrawingSnap.h"

#include "cad/BuiltinHost.h"
#include "cad/DrawingWalk.h"
#include "cad/ReferenceMaps.h"

#include <cmath>
#include <vector>

namespace quillane::cad {

namespace {

void AddPrimitive(const host::HostPrimitive& primitive, SnapIndex::Builder& builder)
{
    const auto at = [](const host::HostPoint& p) { return maps::MapPoint{p.X(), p.Y()}; };
    switch (primitive.Kind()) {
    case host::PrimitiveKind::Line: {
        const auto& line = static_cast<const host::HostLine&>(primitive);
        const maps::MapPoint ends[] = {at(line.StartPoint()), at(line.EndPoint())};
        builder.AddPolyline(ends);
        break;
    }
    case host::PrimitiveKind::Arc: {
        // Its ends are vertices; the arc itself is no straight line.
        const auto& arc = static_cast<const host::HostArc&>(primitive);
        builder.AddPoint(at(arc.StartPoint()));
        builder.AddPoint(at(arc.EndPoint()));
        break;
    }
    case host::PrimitiveKind::Polyline: {
        const auto& curve = static_cast<const host::HostPolyline&>(primitive).CurvePoints();
        std::vector<maps::MapPoint> points;
        points.reserve(static_cast<std::size_t>(curve.Count()));
        for (const auto& p : curve.Points()) {
            points.push_back(at(p));
        }
        builder.AddPolyline(points);
        break;
    }
    case host::PrimitiveKind::Mark:
        builder.AddPoint(at(static_cast<const host::HostMark&>(primitive).Position()));
        break;
    case host::PrimitiveKind::Group: // walked by ForEachLeaf
    // Circles and texts add nothing to the index, neither a centre nor an anchor point.
    case host::PrimitiveKind::Circle:
    case host::PrimitiveKind::Text:
        break;
    }
}

} // namespace

SnapIndex IndexPrimitives(const host::HostPrimitives& primitives,
                          const std::set<std::int32_t>* hidden)
{
    SnapIndex::Builder builder;
    ForEachPrimitive(primitives, [&](const host::HostPrimitive& primitive, std::int32_t) {
        ForEachLeaf(primitive, [&](const host::HostPrimitive& leaf) {
            // The layer tested is the leaf's, so a group with members on several layers keeps
            // those whose layer is not hidden.
            if (hidden == nullptr || hidden->count(leaf.Layer()) == 0) {
                AddPrimitive(leaf, builder);
            }
        });
    });
    return builder.Build();
}

std::optional<host::HostPoint> SnapInDrawing(const BuiltinDocument& document, SnapTarget target,
                                             const host::HostPoint& point, double tolerance)
{
    const maps::MapPoint p{point.X(), point.Y()};
    std::optional<maps::MapPoint> best;
    // Doubles as the search radius: with a tolerance of 5 and a vertex found at distance 3, the
    // indexes after it are searched within 3 only.
    double bestDistance = tolerance;
    const auto consider = [&](const SnapIndex* index) {
        if (index == nullptr) {
            return;
        }
        const auto found = target == SnapTarget::Vertex ? index->NearestVertex(p, bestDistance)
                                                        : index->NearestOnLine(p, bestDistance);
        if (found) {
            const double d = std::hypot(found->x - p.x, found->y - p.y);
            // The first find is taken without comparing, as one at exactly the tolerance would
            // fail the strict test; later ones must be strictly nearer.
            if (!best || d < bestDistance) {
                best = found;
                bestDistance = d;
            }
        }
    };
    // The drawing's own primitives first: on a tie they win.
    consider(document.PrimitiveIndex().get());
    const ReferenceMaps& maps = document.Maps();
    // Goes from the last map to the first, so of two maps equally near the later one wins. The
    // test comes before the decrement, which keeps the unsigned index from wrapping when there are
    // no maps.
    for (std::size_t i = maps.Count(); i-- > 0;) {
        const ReferenceMap& map = maps.At(i);
        if (!map.visible || !map.data || map.data->kind != maps::MapKind::Vector) {
            continue;
        }
        for (std::size_t layer = 0; layer < map.data->layers.size(); ++layer) {
            if (map.LayerShown(map.data->layers[layer].name)) {
                consider(maps.LayerIndex(i, layer).get());
            }
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return host::HostPoint(best->x, best->y);
}

} // namespace quillane::cad

/*
 * Finds the point that a pointer position snaps to, among a drawing's own primitives and the
 * vector layers of its shown maps. ForEachShownIndex passes each of these to a visitor as a
 * SnapSource, which hides whether a finished index or a walk over the layer answers. SnapInDrawing
 * keeps the nearest vertex or line point over all sources. SnapToObjects weighs several kinds of
 * snap against each other, collecting nearby pieces for midpoints and crossings and calling
 * SnapInDrawing for vertices and for the nearest line point. IndexPrimitives builds an index from
 * primitives through AddPrimitive.
 */
#include "cad/model/DrawingSnap.h"

#include "cad/model/BuiltinDocument.h"
#include "cad/model/BuiltinHost.h"
#include "cad/primitives/DrawingWalk.h"
#include "cad/refmaps/LayerSnap.h"
#include "cad/refmaps/MapPrebuild.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace quillane::cad {

namespace {

// Expects a leaf, not a group. What goes in as a polyline can be found by its vertices and along
// its pieces; what goes in as a point is a vertex only. Circles and texts add nothing, so they are
// never snapped to through the index.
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
    case host::PrimitiveKind::Circle:
    case host::PrimitiveKind::Text:
        break;
    }
}

// One thing to snap to: a snapping index, or a map layer whose index is
// still being built, walked line by line.
struct SnapSource {
    // Either `walk` is set or `index` is not null; the methods test `walk` first and otherwise use
    // `index` unchecked. The index is not owned: it is held by the caller only while the visit
    // runs, so a visitor must not keep the source.
    const SnapIndex* index = nullptr;
    std::optional<LayerWalk> walk = {};

    std::optional<maps::MapPoint> NearestVertex(const maps::MapPoint& p, double tolerance) const
    {
        return walk ? walk->NearestVertex(p, tolerance) : index->NearestVertex(p, tolerance);
    }
    std::optional<maps::MapPoint> NearestOnLine(const maps::MapPoint& p, double tolerance) const
    {
        return walk ? walk->NearestOnLine(p, tolerance) : index->NearestOnLine(p, tolerance);
    }
    std::vector<std::pair<maps::MapPoint, maps::MapPoint>>
    PiecesNear(const maps::MapPoint& p, double tolerance, std::size_t limit) const
    {
        return walk ? walk->PiecesNear(p, tolerance, limit)
                    : index->PiecesNear(p, tolerance, limit);
    }
};

// Calls `visit` with the snapping index of the drawing's own primitives
// first (on a tie they win), then of each shown layer of each shown vector
// map, the top map first.
template <typename Visit> void ForEachShownIndex(const BuiltinDocument& document, Visit& visit)
{
    // `own` keeps the index alive during the visit; the source carries just the raw pointer.
    if (const auto own = document.PrimitiveIndex()) {
        visit(SnapSource{own.get()});
    }
    const ReferenceMaps& maps = document.Maps();
    // Counts down from the last map; the test comes before the decrement, so the unsigned `i` does
    // not wrap and no maps means no rounds.
    for (std::size_t i = maps.Count(); i-- > 0;) {
        const ReferenceMap& map = maps.At(i);
        if (!map.visible || !map.data || map.data->kind != maps::MapKind::Vector) {
            continue;
        }
        for (std::size_t layer = 0; layer < map.data->layers.size(); ++layer) {
            if (!map.LayerShown(map.data->layers[layer].name)) {
                continue;
            }
            // Asked first so that a layer without a finished index still takes part in the snap,
            // by way of the walk.
            if (!maps.LayerIndexReady(i, layer)) {
                visit(SnapSource{nullptr, LayerWalk{map.data->layers[layer],
                                                    &map.prebuild->Detail(layer)}});
            } else if (const auto index = maps.LayerIndex(i, layer)) {
                visit(SnapSource{index.get()});
            }
        }
    }
}

} // namespace

// The layer is tested on each leaf and not on the group, so a group with members on several layers
// keeps those on the layers not hidden. A null `hidden` lets every leaf in.
SnapIndex IndexPrimitives(const host::HostPrimitives& primitives,
                          const std::set<std::int32_t>* hidden)
{
    SnapIndex::Builder builder;
    ForEachPrimitive(primitives, [&](const host::HostPrimitive& primitive, std::int32_t) {
        ForEachLeaf(primitive, [&](const host::HostPrimitive& leaf) {
            if (hidden == nullptr || hidden->count(leaf.Layer()) == 0) {
                AddPrimitive(leaf, builder);
            }
        });
    });
    return builder.Build();
}

// Each hit narrows the search for the sources after it. With tolerance 5 and a vertex of the
// drawing at distance 3, the maps are searched within 3 only.
std::optional<host::HostPoint> SnapInDrawing(const BuiltinDocument& document, SnapTarget target,
                                             const host::HostPoint& point, double tolerance)
{
    const maps::MapPoint p{point.X(), point.Y()};
    std::optional<maps::MapPoint> best;
    double bestDistance = tolerance;
    const auto consider = [&](const SnapSource& source) {
        const auto found = target == SnapTarget::Vertex ? source.NearestVertex(p, bestDistance)
                                                        : source.NearestOnLine(p, bestDistance);
        if (found) {
            const double d = std::hypot(found->x - p.x, found->y - p.y);
            // The first hit is taken even at exactly the tolerance. After that only a strictly
            // nearer one replaces it, which is what lets the earlier source win a tie.
            if (!best || d < bestDistance) {
                best = found;
                bestDistance = d;
            }
        }
    };
    ForEachShownIndex(document, consider);
    if (!best) {
        return std::nullopt;
    }
    return host::HostPoint(best->x, best->y);
}

namespace {

using Piece = std::pair<maps::MapPoint, maps::MapPoint>;

// The point where two pieces cross, if they do.
std::optional<maps::MapPoint> Crossing(const Piece& one, const Piece& other)
{
    const double rx = one.second.x - one.first.x;
    const double ry = one.second.y - one.first.y;
    const double sx = other.second.x - other.first.x;
    const double sy = other.second.y - other.first.y;
    // The cross product of the two directions. It is zero for parallel pieces, and also when a
    // piece has no length, so the divisions below are not reached with zero.
    const double denominator = rx * sy - ry * sx;
    if (denominator == 0.0) {
        return std::nullopt; // parallel
    }
    const double qx = other.first.x - one.first.x;
    const double qy = other.first.y - one.first.y;
    // t and u are the positions along the two pieces, and both must lie in 0 to 1. For (0, 0)-(4,
    // 0) and (1, -1)-(1, 1) the denominator is 8, t is 2 / 8 = 0.25 and u is 4 / 8 = 0.5, so they
    // cross at (1, 0).
    const double t = (qx * sy - qy * sx) / denominator;
    const double u = (qx * ry - qy * rx) / denominator;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) {
        return std::nullopt;
    }
    return maps::MapPoint{one.first.x + t * rx, one.first.y + t * ry};
}

// Pieces looked at around the pointer: enough for any drawing at a sane
// zoom, and a bound on the pairs tried for crossings.
constexpr std::size_t kPiecesNear = 256;

} // namespace

// The point snaps all go through `offer`, so the order of the blocks below does not decide the
// winner. The nearest point on a line is looked for last and only if no point snap was found,
// since it would nearly always be closer.
std::optional<SnapHit> SnapToObjects(const BuiltinDocument& document, unsigned objects,
                                     const host::HostPoint& point, double tolerance)
{
    std::optional<SnapHit> best;
    double bestDistance = 0.0;
    // Takes a candidate if it beats the best so far. An end and a midpoint both at distance 2 give
    // the end, since its bit 1 is below 4.
    const auto offer = [&](const host::HostPoint& at, ObjectSnap kind) {
        const double d = std::hypot(at.X() - point.X(), at.Y() - point.Y());
        if (d > tolerance) {
            return;
        }
        // Nearer wins; on a tie the lower bit (the higher priority).
        if (!best || d < bestDistance || (d == bestDistance && kind < best->kind)) {
            best = SnapHit{at, kind};
            bestDistance = d;
        }
    };
    // Walks the primitives instead of asking the index, because NearestVertex returns a bare point
    // and does not tell an end from an inner vertex. Hidden layers therefore have to be left out
    // here.
    if (objects & kSnapEnd) {
        const std::set<std::int32_t>& hidden = document.HiddenLayers();
        ForEachPrimitive(document.Primitives(), [&](const host::HostPrimitive& primitive,
                                                    std::int32_t) {
            ForEachLeaf(primitive, [&](const host::HostPrimitive& leaf) {
                if (hidden.count(leaf.Layer()) > 0) {
                    return;
                }
                if (leaf.Kind() == host::PrimitiveKind::Line) {
                    const auto& line = static_cast<const host::HostLine&>(leaf);
                    offer(line.StartPoint(), kSnapEnd);
                    offer(line.EndPoint(), kSnapEnd);
                } else if (leaf.Kind() == host::PrimitiveKind::Arc) {
                    const auto& arc = static_cast<const host::HostArc&>(leaf);
                    offer(arc.StartPoint(), kSnapEnd);
                    offer(arc.EndPoint(), kSnapEnd);
                } else if (leaf.Kind() == host::PrimitiveKind::Polyline) {
                    const auto& curve = static_cast<const host::HostPolyline&>(leaf).CurvePoints();
                    if (curve.Count() > 0) {
                        offer(curve.Points().front(), kSnapEnd);
                        offer(curve.Points().back(), kSnapEnd);
                    }
                }
            });
        });
    }
    if (objects & (kSnapIntersection | kSnapMidpoint)) {
        std::vector<Piece> pieces;
        const maps::MapPoint p{point.X(), point.Y()};
        const auto collect = [&](const SnapSource& source) {
            // The limit is shared by all sources in visiting order, so the drawing's own pieces
            // take their places before those of the maps. At 256 pieces there are at most 32640
            // pairs to try.
            if (pieces.size() < kPiecesNear) {
                for (auto& piece : source.PiecesNear(p, tolerance, kPiecesNear - pieces.size())) {
                    pieces.push_back(piece);
                }
            }
        };
        ForEachShownIndex(document, collect);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (objects & kSnapMidpoint) {
                offer(host::HostPoint((pieces[i].first.x + pieces[i].second.x) / 2.0,
                                      (pieces[i].first.y + pieces[i].second.y) / 2.0),
                      kSnapMidpoint);
            }
            if (objects & kSnapIntersection) {
                // Starting at i + 1 tries each pair once and no piece against itself.
                for (std::size_t j = i + 1; j < pieces.size(); ++j) {
                    // Pieces of one polyline meet at their shared vertex:
                    // that is a vertex, not a crossing.
                    if (const auto at = Crossing(pieces[i], pieces[j])) {
                        const auto shared = [&](const maps::MapPoint& q) {
                            return (q.x == at->x && q.y == at->y);
                        };
                        // Dropped only when the crossing is an end of both pieces. (0, 0)-(4, 0)
                        // and (4, 0)-(4, 3) meet at (4, 0), an end of both, and give nothing; (0,
                        // 0)-(4, 0) and (2, 0)-(2, 3) meet at (2, 0), an end of the second alone,
                        // and this is offered.
                        if (!(shared(pieces[i].first) || shared(pieces[i].second)) ||
                            !(shared(pieces[j].first) || shared(pieces[j].second))) {
                            offer(host::HostPoint(at->x, at->y), kSnapIntersection);
                        }
                    }
                }
            }
        }
    }
    if (objects & kSnapVertex) {
        // The nearest vertex is enough, as a farther one could not win. Where it is also an end
        // already offered, the tie leaves the end as the kind.
        if (const auto at = SnapInDrawing(document, SnapTarget::Vertex, point, tolerance)) {
            offer(*at, kSnapVertex);
        }
    }
    if (!best && (objects & kSnapNearest)) {
        // Set without `offer`: SnapInDrawing has already kept to the tolerance, and there is no
        // other candidate to compare.
        if (const auto at = SnapInDrawing(document, SnapTarget::Line, point, tolerance)) {
            best = SnapHit{*at, kSnapNearest};
        }
    }
    return best;
}

} // namespace quillane::cad

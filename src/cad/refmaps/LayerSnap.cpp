/*
 * Answers snapping questions about one map layer, either through an index built from its lines and
 * markers or by walking the layer itself. The three queries of the walk share one traversal, which
 * drops lines and stretches by their bounds and hands the remaining pieces and lone points to
 * callbacks. Each query then measures exactly, comparing squared distances with the squared
 * tolerance. The walk keeps nothing between calls. Bounds, when given, must belong to the same
 * layer, because lines are matched to them by position.
 */
#include "cad/refmaps/LayerSnap.h"

#include <algorithm>
#include <cmath>

namespace quillane::cad {

// Null stands both for a stopped build and for an empty index, so a caller that must tell them
// apart looks at its own stop flag, as MapPrebuild::BuildIndexes does.
std::shared_ptr<const SnapIndex> IndexLayer(const maps::MapLayer& layer,
                                            const std::atomic<bool>* stop)
{
    SnapIndex::Builder builder;
    builder.Reserve(layer.VertexCount());
    for (const auto& line : layer.lines) {
        // Looked at once per line, so a stop takes effect between lines. Relaxed order is enough:
        // no other data is read on the strength of the flag here.
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return nullptr;
        }
        builder.AddPolyline(line.points);
    }
    for (const auto& marker : layer.markers) {
        builder.AddPoint(marker.position);
    }
    auto index = std::make_shared<const SnapIndex>(builder.Build(stop));
    if (index->Empty()) {
        return nullptr;
    }
    return index;
}

namespace {

bool Finite(const maps::MapPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

double Squared(double dx, double dy)
{
    return dx * dx + dy * dy;
}

// Tests each axis by itself, so it may keep a point that is too far but drops none within reach.
// With a box from 0 to 10 and a reach of 2, the point (12, 12) is kept though it lies 2.83 from
// the corner; the callers measure again.
bool Beyond(const maps::MapBounds& b, const maps::MapPoint& p, double reach)
{
    return p.x < b.minX - reach || p.x > b.maxX + reach || p.y < b.minY - reach ||
           p.y > b.maxY + reach;
}

// Calls `piece(a, b)` on each straight piece and `point(a)` on each point
// of its own (a line of one vertex, a marker) that the snapping index holds,
// leaving out stretches of lines whose bounds lie farther than `reach` from
// `p`. A piece joins two finite vertices that follow one another; a vertex
// between two that are not finite is in no piece, as in the index.
template <typename Piece, typename Point>
void ForEachItemNear(const LayerWalk& walk, const maps::MapPoint& p, double reach, Piece&& piece,
                     Point&& point)
{
    const auto& lines = walk.layer.lines;
    const LayerDetail* detail = walk.bounds;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (detail != nullptr && Beyond(detail->LineBounds()[i], p, reach)) {
            continue;
        }
        const auto& points = lines[i].points;
        if (points.size() == 1) {
            if (Finite(points.front())) {
                point(points.front());
            }
            continue;
        }
        // Without this, size() - 1 below would wrap round to a huge number for a line without
        // vertices.
        if (points.empty()) {
            continue;
        }
        // The pieces ending at vertices from..to: a stretch's, or all.
        const auto pieces = [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k <= to; ++k) {
                if (Finite(points[k - 1]) && Finite(points[k])) {
                    piece(points[k - 1], points[k]);
                }
            }
        };
        if (detail == nullptr) {
            pieces(1, points.size() - 1);
            continue;
        }
        const std::size_t first = detail->FirstStretch()[i];
        const std::size_t end = detail->FirstStretch()[i + 1];
        for (std::size_t s = first; s < end; ++s) {
            if (!Beyond(detail->StretchBounds()[s], p, reach)) {
                // Neighbouring stretches share a vertex, so no piece is lost or offered twice. For
                // a line of 300 vertices the second stretch has from = 256 and covers the pieces
                // ending at vertices 257 to 299.
                const std::size_t from = (s - first) * LayerDetail::kStretch;
                pieces(from + 1, std::min(points.size() - 1, from + LayerDetail::kStretch));
            }
        }
    }
    for (const auto& marker : walk.layer.markers) {
        if (Finite(marker.position)) {
            point(marker.position);
        }
    }
}

// The nearest of what `measure` offers within `tolerance`: the first of
// two as near.
struct Nearest {
    // A squared distance. It starts as the squared tolerance, so one comparison serves both as the
    // limit and as the contest.
    double best;
    std::optional<maps::MapPoint> found;

    void Offer(const maps::MapPoint& at, double squared)
    {
        // The first offer may lie exactly at the tolerance; later ones must be strictly nearer.
        // With a tolerance of 5, an offer at 25 is taken and a second one at 25 is not.
        if (squared <= best && (!found || squared < best)) {
            best = squared;
            found = at;
        }
    }
};

// A tolerance that is not a number fails the comparison and is refused; zero passes and asks for
// an exact hit.
bool Usable(const maps::MapPoint& p, double tolerance)
{
    return tolerance >= 0 && Finite(p);
}

// True when the box of the piece a-b lies farther than `reach` from p.
bool Beyond(const maps::MapPoint& a, const maps::MapPoint& b, const maps::MapPoint& p, double reach)
{
    return std::min(a.x, b.x) - reach > p.x || std::max(a.x, b.x) + reach < p.x ||
           std::min(a.y, b.y) - reach > p.y || std::max(a.y, b.y) + reach < p.y;
}

} // namespace

std::optional<maps::MapPoint> LayerWalk::NearestVertex(const maps::MapPoint& p,
                                                       double tolerance) const
{
    if (!Usable(p, tolerance)) {
        return std::nullopt;
    }
    Nearest nearest{tolerance * tolerance, std::nullopt};
    const auto vertex = [&](const maps::MapPoint& a) {
        if (std::abs(a.x - p.x) <= tolerance && std::abs(a.y - p.y) <= tolerance) {
            nearest.Offer(a, Squared(a.x - p.x, a.y - p.y));
        }
    };
    ForEachItemNear(
        *this, p, tolerance,
        [&](const maps::MapPoint& a, const maps::MapPoint& b) {
            // An inner vertex is offered twice, as the end of one piece and the start of the next.
            // The repeat is as near as the first and changes nothing.
            vertex(a);
            vertex(b);
        },
        vertex);
    return nearest.found;
}

std::optional<maps::MapPoint> LayerWalk::NearestOnLine(const maps::MapPoint& p,
                                                       double tolerance) const
{
    if (!Usable(p, tolerance)) {
        return std::nullopt;
    }
    Nearest nearest{tolerance * tolerance, std::nullopt};
    ForEachItemNear(
        *this, p, tolerance,
        [&](const maps::MapPoint& a, const maps::MapPoint& b) {
            if (!Beyond(a, b, p, tolerance)) {
                const maps::MapPoint at = NearestOnPiece(a, b, p);
                nearest.Offer(at, Squared(at.x - p.x, at.y - p.y));
            }
        },
        [&](const maps::MapPoint& a) { nearest.Offer(a, Squared(a.x - p.x, a.y - p.y)); });
    return nearest.found;
}

std::vector<std::pair<maps::MapPoint, maps::MapPoint>>
LayerWalk::PiecesNear(const maps::MapPoint& p, double tolerance, std::size_t limit) const
{
    std::vector<std::pair<maps::MapPoint, maps::MapPoint>> found;
    if (!Usable(p, tolerance)) {
        return found;
    }
    const double reach = tolerance * tolerance;
    ForEachItemNear(
        *this, p, tolerance,
        [&](const maps::MapPoint& a, const maps::MapPoint& b) {
            // Pieces come in the layer's order, not by distance, so the limit keeps the first ones
            // met. Once it is reached the walk still runs on, adding nothing.
            if (found.size() >= limit || Beyond(a, b, p, tolerance)) {
                return;
            }
            const maps::MapPoint at = NearestOnPiece(a, b, p);
            if (Squared(at.x - p.x, at.y - p.y) <= reach) {
                found.emplace_back(a, b);
            }
        },
        [](const maps::MapPoint&) {});
    return found;
}

} // namespace quillane::cad

/*
 * Packs vertices and the straight pieces between them into a fixed tree of bounding boxes and
 * answers snapping queries on it. The builder gathers points and pairs of point indexes; Build
 * sorts the pairs along a Hilbert curve and bounds them in groups, level upon level, until one box
 * is left. No links are stored: a node's children are found from its position alone, so items_,
 * boxes_ and levelStart_ must keep the order Build gives them. Queries start at the root, the last
 * box, skip boxes out of reach and compare squared distances throughout.
 */
#include "base/Message.h"
#include "cad/snap/SnapIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <stdexcept>

namespace quillane::cad {

namespace {

// Build and the queries must agree on this number, since a node's children start at its position
// times it. 1000 items give 63 boxes, then 4, then 1, and levelStart_ holds 0, 63, 67, 68.
constexpr std::size_t kNodeSize = 16;

// Position along a Hilbert curve of a point in a 65536 x 65536 grid: items
// near on the curve are near on the map, so a node's items lie together.
std::uint32_t Hilbert(std::uint32_t x, std::uint32_t y)
{
    // Both coordinates must be at most 65535. How the curve is turned at one bit depends on the
    // bits above it; instead of a loop over sixteen bits, the four words combine that for all bits
    // at once, over spans that double with the shifts by 1, 2, 4 and 8.
    std::uint32_t a = x ^ y;
    std::uint32_t b = 0xFFFF ^ a;
    std::uint32_t c = 0xFFFF ^ (x | y);
    std::uint32_t d = x & (y ^ 0xFFFF);
    std::uint32_t A = a | (b >> 1);
    std::uint32_t B = (a >> 1) ^ a;
    std::uint32_t C = ((c >> 1) ^ (b & (d >> 1))) ^ c;
    std::uint32_t D = ((a & (c >> 1)) ^ (d >> 1)) ^ d;
    a = A;
    b = B;
    c = C;
    d = D;
    A = (a & (a >> 2)) ^ (b & (b >> 2));
    B = (a & (b >> 2)) ^ (b & ((a ^ b) >> 2));
    C ^= (a & (c >> 2)) ^ (b & (d >> 2));
    D ^= (b & (c >> 2)) ^ ((a ^ b) & (d >> 2));
    a = A;
    b = B;
    c = C;
    d = D;
    A = (a & (a >> 4)) ^ (b & (b >> 4));
    B = (a & (b >> 4)) ^ (b & ((a ^ b) >> 4));
    C ^= (a & (c >> 4)) ^ (b & (d >> 4));
    D ^= (b & (c >> 4)) ^ ((a ^ b) & (d >> 4));
    a = A;
    b = B;
    c = C;
    d = D;
    C ^= (a & (c >> 8)) ^ (b & (d >> 8));
    D ^= (b & (c >> 8)) ^ ((a ^ b) & (d >> 8));
    a = C ^ (C >> 1);
    b = D ^ (D >> 1);
    std::uint32_t i0 = x ^ y;
    std::uint32_t i1 = b | (0xFFFF ^ (i0 | a));
    // Spreads the sixteen bits out to the even positions, so that 11 in binary becomes 101; i1 is
    // spread alike and shifted by one to fill the odd positions. The result uses all 32 bits.
    i0 = (i0 | (i0 << 8)) & 0x00FF00FF;
    i0 = (i0 | (i0 << 4)) & 0x0F0F0F0F;
    i0 = (i0 | (i0 << 2)) & 0x33333333;
    i0 = (i0 | (i0 << 1)) & 0x55555555;
    i1 = (i1 | (i1 << 8)) & 0x00FF00FF;
    i1 = (i1 | (i1 << 4)) & 0x0F0F0F0F;
    i1 = (i1 | (i1 << 2)) & 0x33333333;
    i1 = (i1 | (i1 << 1)) & 0x55555555;
    return (i1 << 1) | i0;
}

double Squared(double dx, double dy)
{
    return dx * dx + dy * dy;
}

} // namespace

void SnapIndex::Builder::Reserve(std::size_t vertices)
{
    points_.reserve(vertices);
    items_.reserve(vertices);
}

void SnapIndex::Builder::AddPoint(const maps::MapPoint& point)
{
    // One NaN or infinity would spoil the bounds that Build scales by and the boxes above the
    // point, so such a point is dropped without an error.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        return;
    }
    // Items refer to points by 32-bit index. As a point adds at most one item, this bound also
    // keeps item positions within the low half of Build's sort keys.
    if (points_.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw Raised<std::length_error>(Message(MessageId::TooManySnapVertices));
    }
    const auto index = static_cast<std::uint32_t>(points_.size());
    points_.push_back(point);
    items_.emplace_back(index, index);
}

void SnapIndex::Builder::AddPolyline(std::span<const maps::MapPoint> points)
{
    // A line of one vertex has no piece, and the queries only look at items, so it is added as a
    // point of its own.
    if (points.size() == 1) {
        AddPoint(points.front());
        return;
    }
    bool previous = false; // the previous vertex was taken
    for (const auto& point : points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            // A vertex that is not finite breaks the line instead of being bridged: A, B, NaN, C,
            // D gives the pieces A-B and C-D, but not B-C.
            previous = false;
            continue;
        }
        if (points_.size() >= std::numeric_limits<std::uint32_t>::max()) {
            throw Raised<std::length_error>(Message(MessageId::TooManySnapVertices));
        }
        const auto index = static_cast<std::uint32_t>(points_.size());
        points_.push_back(point);
        if (previous) {
            items_.emplace_back(index - 1, index);
        }
        previous = true;
    }
}

// Moves the points out of the builder, so a builder serves for one Build, even one that is
// stopped. The stop flag is looked at before and after the sort, not during it; relaxed order is
// enough because no other data is passed along with the flag.
SnapIndex SnapIndex::Builder::Build(const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
    SnapIndex index;
    index.points_ = std::move(points_);
    const std::size_t n = items_.size();
    if (n == 0) {
        index.points_.clear();
        items_.clear();
        return index;
    }
    const auto& pts = index.points_;
    maps::MapBounds all;
    for (const auto& p : pts) {
        all.Add(p);
    }
    const double width = all.maxX - all.minX;
    const double height = all.maxY - all.minY;
    // Items in Hilbert order of their middles.
    std::vector<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = pts[items_[i].first];
        const auto& b = pts[items_[i].second];
        const double mx = (a.x + b.x) / 2 - all.minX;
        const double my = (a.y + b.y) / 2 - all.minY;
        // Scales the middle to the grid: 50 of a width of 200 gives 16383. Where all points share
        // one x or y the extent is zero, and the division would give NaN, which must not be cast
        // to an integer.
        const auto hx = width > 0 ? static_cast<std::uint32_t>(mx / width * 65535.0) : 0u;
        const auto hy = height > 0 ? static_cast<std::uint32_t>(my / height * 65535.0) : 0u;
        // The curve position fills the upper half and the item's own position the lower. Sorting
        // plain numbers thus orders by the curve, breaks ties by the order of adding, and still
        // tells which item each key belongs to.
        keys[i] = (static_cast<std::uint64_t>(Hilbert(hx, hy)) << 32) | i;
    }
    if (stopped()) {
        return {};
    }
    std::sort(keys.begin(), keys.end());
    if (stopped()) {
        return {};
    }
    index.items_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& item = items_[keys[i] & 0xFFFFFFFFu];
        index.items_[i] = {item.first, item.second};
    }
    keys = {};
    items_ = {};

    // The first level bounds the items; each next one the level below.
    index.levelStart_.push_back(0);
    // The last node of a level may bound fewer children than the others; the queries clip their
    // ranges for the same reason.
    for (std::size_t i = 0; i < n; i += kNodeSize) {
        Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (std::size_t j = i; j < std::min(n, i + kNodeSize); ++j) {
            for (const auto k : {index.items_[j].first, index.items_[j].second}) {
                box.minX = std::min(box.minX, pts[k].x);
                box.minY = std::min(box.minY, pts[k].y);
                box.maxX = std::max(box.maxX, pts[k].x);
                box.maxY = std::max(box.maxY, pts[k].y);
            }
        }
        index.boxes_.push_back(box);
    }
    index.levelStart_.push_back(index.boxes_.size());
    // Goes on until the newest level is a single box, the root. With sixteen items or fewer the
    // first level is already that, and the loop does not run.
    while (index.levelStart_.back() - index.levelStart_[index.levelStart_.size() - 2] > 1) {
        // The range of the level below is fixed before the inner loop, which appends the new level
        // to the same vector it reads from.
        const std::size_t begin = index.levelStart_[index.levelStart_.size() - 2];
        const std::size_t end = index.levelStart_.back();
        for (std::size_t i = begin; i < end; i += kNodeSize) {
            Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
            for (std::size_t j = i; j < std::min(end, i + kNodeSize); ++j) {
                const Box child = index.boxes_[j];
                box.minX = std::min(box.minX, child.minX);
                box.minY = std::min(box.minY, child.minY);
                box.maxX = std::max(box.maxX, child.maxX);
                box.maxY = std::max(box.maxY, child.maxY);
            }
            index.boxes_.push_back(box);
        }
        index.levelStart_.push_back(index.boxes_.size());
    }
    return index;
}

// The search shared by NearestVertex and NearestOnLine. `measure` sets its second argument to the
// item's candidate point and returns that point's squared distance to p; it must never be less
// than the distance to the item's box, or the early end of the search would miss items.
template <typename Measure>
std::optional<maps::MapPoint> SnapIndex::Nearest(const maps::MapPoint& p, double tolerance,
                                                 Measure&& measure) const
{
    // Written as a negation so that a NaN tolerance is refused too. An empty index has to leave
    // here, as it has no root box to read.
    if (items_.empty() || !(tolerance >= 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) {
        return std::nullopt;
    }
    double best = tolerance * tolerance;
    std::optional<maps::MapPoint> found;
    const auto boxDistance = [&p](const Box& box) {
        // Zero on an axis where p lies between the box's sides, else the gap to the nearer side:
        // for p.x = 3 and a box from 5 to 9 it is 2. Nothing inside the box can be nearer than
        // this.
        const double dx = std::max({box.minX - p.x, 0.0, p.x - box.maxX});
        const double dy = std::max({box.minY - p.y, 0.0, p.y - box.maxY});
        return Squared(dx, dy);
    };
    // Best first: the node nearest to p is opened next, and the search ends
    // when the nearest one left is farther than the best found.
    struct Entry {
        double distance;
        std::size_t level; // 1.. for nodes
        std::size_t node;  // position within its level
        bool operator>(const Entry& other) const { return distance > other.distance; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    // levelStart_ has one entry more than there are levels, and level k lies between its entries k
    // - 1 and k.
    const std::size_t top = levelStart_.size() - 1; // levels 1..top
    queue.push({boxDistance(boxes_.back()), top, 0});
    while (!queue.empty()) {
        const Entry entry = queue.top();
        queue.pop();
        if (entry.distance > best) {
            break;
        }
        const std::size_t first = entry.node * kNodeSize;
        if (entry.level == 1) {
            const std::size_t last = std::min(items_.size(), first + kNodeSize);
            for (std::size_t i = first; i < last; ++i) {
                maps::MapPoint at;
                const double d = measure(items_[i], at);
                // An item exactly at the tolerance still counts, but once something is found only
                // a strictly nearer one replaces it. With a tolerance of 5, the first item at
                // squared distance 25 is kept over a second at 25.
                if (d <= best && (!found || d < best)) {
                    best = d;
                    found = at;
                }
            }
            continue;
        }
        const std::size_t below = entry.level - 1;
        // Children are counted from the start of their own level: node 2 of level 2 has the nodes
        // 32 to 47 of level 1, fewer if the level ends before that.
        const std::size_t begin = levelStart_[below - 1];
        const std::size_t count = levelStart_[below] - begin;
        const std::size_t last = std::min(count, first + kNodeSize);
        for (std::size_t i = first; i < last; ++i) {
            const double d = boxDistance(boxes_[begin + i]);
            if (d <= best) {
                queue.push({d, below, i});
            }
        }
    }
    return found;
}

std::optional<maps::MapPoint> SnapIndex::NearestVertex(const maps::MapPoint& p,
                                                       double tolerance) const
{
    return Nearest(p, tolerance, [&](const Item& item, maps::MapPoint& at) {
        const auto& a = points_[item.first];
        const auto& b = points_[item.second];
        const double da = Squared(a.x - p.x, a.y - p.y);
        const double db = Squared(b.x - p.x, b.y - p.y);
        // At equal distance the first end wins. For a point alone both ends are the same vertex.
        at = db < da ? b : a;
        return std::min(da, db);
    });
}

std::optional<maps::MapPoint> SnapIndex::NearestOnLine(const maps::MapPoint& p,
                                                       double tolerance) const
{
    return Nearest(p, tolerance, [&](const Item& item, maps::MapPoint& at) {
        at = NearestOnPiece(points_[item.first], points_[item.second], p);
        return Squared(at.x - p.x, at.y - p.y);
    });
}

std::vector<std::pair<maps::MapPoint, maps::MapPoint>>
SnapIndex::PiecesNear(const maps::MapPoint& p, double tolerance, std::size_t limit) const
{
    std::vector<std::pair<maps::MapPoint, maps::MapPoint>> found;
    if (items_.empty() || !(tolerance >= 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) {
        return found;
    }
    const double reach = tolerance * tolerance;
    const auto boxDistance = [&p](const Box& box) {
        const double dx = std::max({box.minX - p.x, 0.0, p.x - box.maxX});
        const double dy = std::max({box.minY - p.y, 0.0, p.y - box.maxY});
        return Squared(dx, dy);
    };
    // Nodes are opened depth first, not by distance, so when `limit` cuts the search short the
    // pieces returned need not be the nearest ones.
    std::vector<std::pair<std::size_t, std::size_t>> open{{levelStart_.size() - 1, 0}};
    // Only the root is tested here; children are tested before they are put on the list, so a node
    // taken from it is known to be in reach.
    if (boxDistance(boxes_.back()) > reach) {
        return found;
    }
    while (!open.empty() && found.size() < limit) {
        const auto [level, node] = open.back();
        open.pop_back();
        const std::size_t first = node * kNodeSize;
        if (level == 1) {
            const std::size_t last = std::min(items_.size(), first + kNodeSize);
            for (std::size_t i = first; i < last && found.size() < limit; ++i) {
                if (items_[i].first == items_[i].second) {
                    continue;
                }
                const auto& a = points_[items_[i].first];
                const auto& b = points_[items_[i].second];
                const double vx = b.x - a.x;
                const double vy = b.y - a.y;
                const double length = Squared(vx, vy);
                // Two vertices at the same place make a piece of no length; it is measured from
                // its first end, which avoids dividing by zero.
                const double t = length > 0
                                     ? std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / length,
                                                  0.0, 1.0)
                                     : 0.0;
                if (Squared(a.x + t * vx - p.x, a.y + t * vy - p.y) <= reach) {
                    found.emplace_back(a, b);
                }
            }
            continue;
        }
        const std::size_t below = level - 1;
        const std::size_t begin = levelStart_[below - 1];
        const std::size_t count = levelStart_[below] - begin;
        const std::size_t last = std::min(count, first + kNodeSize);
        for (std::size_t i = first; i < last; ++i) {
            if (boxDistance(boxes_[begin + i]) <= reach) {
                open.emplace_back(below, i);
            }
        }
    }
    return found;
}

maps::MapPoint NearestOnPiece(const maps::MapPoint& a, const maps::MapPoint& b,
                              const maps::MapPoint& p)
{
    const double vx = b.x - a.x;
    const double vy = b.y - a.y;
    const double length = Squared(vx, vy);
    // The position of p's foot along the piece, 0 at a and 1 at b. For a = (0, 0), b = (10, 0), p
    // = (3, 4) it is 30 / 100 = 0.3, giving (3, 0).
    const double t = length > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / length : 0.0;
    // Beyond an end the vertex itself is returned, not computed from t, so that rounding cannot
    // move it off the vertex as added.
    if (t <= 0) {
        return a;
    }
    if (t >= 1) {
        return b;
    }
    return {a.x + t * vx, a.y + t * vy};
}

} // namespace quillane::cad

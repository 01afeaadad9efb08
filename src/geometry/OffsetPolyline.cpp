// Offset polylines with mitre joins, bevelled where a mitre would spike.
#include "geometry/OffsetPolyline.h"

#include "geometry/M_Calc.h"

#include <cstddef>
#include <vector>

namespace quillane::geometry {

namespace {

// A mitre may reach at most this many times the offset distance from its
// vertex, as SVG's default stroke-miterlimit allows a stroke's mitre; a
// sharper corner is bevelled. A turn 3 degrees short of doubling back would
// otherwise put the join 38 distances beyond the vertex (31 mm on paper for
// an offset line 0.8 mm away), and a sliver that clipping leaves in a map's
// boundary further still. Every corner of a turn of up to about
// 151 degrees keeps its exact mitre.
constexpr double kMitreLimit = 4.0;

struct Segment {
    double ax, ay, bx, by;
    double direction; // DirectionKey of the path segment it was offset from
    double ux, uy;    // the unit vector of that segment
};

Segment Offset(double distance, bool side, double x1, double y1, double x2, double y2)
{
    const Turn back = Turn::Along(x1, y1, x2, y2);
    Segment s{0, 0, 0, 0, DirectionKey(x1, y1, x2, y2), back.Cos(), back.Sin()};

    // Lay the segment along +X from (x1, y1), shift it across, turn it back.
    double x2r = 0.0;
    double y2r = 0.0;
    back.Opposite().Apply(x1, y1, x2, y2, x2r, y2r);
    const double shift = side ? -distance : distance;
    const double ayr = y1 + shift;
    const double byr = y2r + shift;

    back.Apply(x1, y1, x1, ayr, s.ax, s.ay);
    back.Apply(x1, y1, x2r, byr, s.bx, s.by);
    return s;
}

// IntersectOffsets with the turn by the first line's direction given; the
// first line's end is only named in the error.
bool Intersect(const Turn& out, double ax1, double ay1, double bx1, double by1, double ax2,
               double ay2, double bx2, double by2, double& px, double& py)
{
    // In the first line's frame about (ax1, ay1) it is the line y = ay1.
    const Turn into = out.Opposite();
    double ax2r = 0.0, ay2r = 0.0, bx2r = 0.0, by2r = 0.0;
    into.Apply(ax1, ay1, ax2, ay2, ax2r, ay2r);
    into.Apply(ax1, ay1, bx2, by2, bx2r, by2r);
    if (ay2r == by2r) {
        return false;
    }

    const double x = ax2r + (ay1 - ay2r) * ((bx2r - ax2r) / (by2r - ay2r));
    // A second line that is all but parallel crosses beyond the range of
    // doubles.
    if (!std::isfinite(x)) {
        RaiseNotFinite("IntersectOffsets", {ax1, ay1, bx1, by1, ax2, ay2, bx2, by2});
    }
    out.Apply(ax1, ay1, x, ay1, px, py);
    return true;
}

Segment OffsetOf(double distance, bool side, const host::HostPoint& p1, const host::HostPoint& p2)
{
    return Offset(distance, side, p1.X(), p1.Y(), p2.X(), p2.Y());
}

// Whether the mitre of the two segments reaches further than kMitreLimit
// distances from their vertex. It reaches distance / cos(φ / 2) for a turn
// by φ, and cos²(φ / 2) = (1 + cos φ) / 2 with cos φ the product of the two
// unit vectors: known before any crossing is sought, which for a path that
// all but doubles back lies beyond the range of doubles.
bool MitreSpikes(const Segment& first, const Segment& second)
{
    const double cosine = first.ux * second.ux + first.uy * second.uy;
    return (1.0 + cosine) / 2.0 * (kMitreLimit * kMitreLimit) < 1.0;
}

} // namespace

void OffsetSegment(double distance, bool side, double x1, double y1, double x2, double y2,
                   double& ax, double& ay, double& bx, double& by)
{
    const Segment s = Offset(distance, side, x1, y1, x2, y2);
    ax = s.ax;
    ay = s.ay;
    bx = s.bx;
    by = s.by;
}

bool IntersectOffsets(double ax1, double ay1, double bx1, double by1, double ax2, double ay2,
                      double bx2, double by2, double& px, double& py)
{
    // The first line's end serves only to give it its direction.
    const Turn out = Turn::Along(ax1, ay1, bx1, by1);
    return Intersect(out, ax1, ay1, bx1, by1, ax2, ay2, bx2, by2, px, py);
}

void OffsetPolyline(double distance, bool side, const host::HostPointList& source,
                    host::HostPointList& result)
{
    const std::vector<host::HostPoint>& points = source.Points();

    // The path without its zero-length segments: a point equal to the one
    // before it gives no direction, so it takes no part in the offset.
    const auto nextKept = [&](std::size_t i) {
        std::size_t j = i + 1;
        while (j < points.size() && points[j] == points[i]) {
            ++j;
        }
        return j;
    };
    std::size_t n = 0;
    for (std::size_t i = 0; i < points.size(); i = nextKept(i)) {
        ++n;
    }
    if (n < 2) {
        return;
    }

    result.Reserve(static_cast<std::size_t>(result.Count()) + n);
    std::size_t i0 = 0;
    std::size_t i1 = nextKept(i0);
    Segment first = OffsetOf(distance, side, points[i0], points[i1]);
    if (n == 2) {
        result.Add(first.ax, first.ay);
        result.Add(first.bx, first.by);
        return;
    }

    // Each segment's offset is the same in both passes that use it, so the
    // second segment of one pass is the first of the next.
    for (std::size_t pass = 0; pass + 2 < n; ++pass) {
        const std::size_t i2 = nextKept(i1);
        const Segment second = OffsetOf(distance, side, points[i1], points[i2]);
        // The first point follows only once both segments of the first pass
        // are offset: a failure there leaves the caller's list as it was.
        if (pass == 0) {
            result.Add(first.ax, first.ay);
        }
        double jx = 0.0;
        double jy = 0.0;
        // Where the path runs straight on, the two offset lines are one
        // line, but turned into the first one's frame they part by a few
        // units in the last place, and their "crossing" can land anywhere
        // along it, beyond the ends of the path too. The end of the first
        // offset segment is the join there, as for lines found parallel.
        if (MitreSpikes(first, second)) {
            // The bevel: from the end of the one offset segment straight to
            // the start of the other.
            result.Add(first.bx, first.by);
            if (second.ax != first.bx || second.ay != first.by) {
                result.Add(second.ax, second.ay);
            }
        } else if (second.direction != first.direction &&
                   IntersectOffsets(first.ax, first.ay, first.bx, first.by, second.ax, second.ay,
                                    second.bx, second.by, jx, jy)) {
            result.Add(jx, jy);
        } else {
            result.Add(first.bx, first.by);
        }
        if (pass + 3 == n) {
            result.Add(second.bx, second.by);
        }
        first = second;
        i1 = i2;
    }
}

} // namespace quillane::geometry

/*
 * Settles which way an area's boundary is walked: the sign of its doubled area tells the present
 * direction, and a ring running the other way is reversed in place.
 */
#include "along/AreaSide.h"

#include <algorithm>

namespace quillane::along {

std::optional<Side> ParseSide(const std::string& text)
{
    if (text == "inside") {
        return Side::Inside;
    }
    if (text == "outside") {
        return Side::Outside;
    }
    return std::nullopt;
}

double TwiceSignedArea(const std::vector<maps::MapPoint>& ring)
{
    if (ring.size() < 3) {
        return 0.0;
    }
    // About the first vertex, so that large map coordinates lose no digits.
    const maps::MapPoint o = ring.front();
    double sum = 0.0;
    // Adds up a fan of triangles from the first vertex: the square (0,0), (2,0), (2,2), (0,2)
    // gives 4 + 4 = 8, positive as it runs counter-clockwise.
    for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
        const double ax = ring[i].x - o.x;
        const double ay = ring[i].y - o.y;
        const double bx = ring[i + 1].x - o.x;
        const double by = ring[i + 1].y - o.y;
        sum += ax * by - bx * ay;
    }
    return sum;
}

void OrientRing(std::vector<maps::MapPoint>& ring, bool hole, Side side)
{
    const double area = TwiceSignedArea(ring);
    // A ring without area has no direction to correct.
    if (area == 0.0) {
        return;
    }
    // Inside: outer rings counter-clockwise (positive), holes clockwise.
    const bool wantCounterClockwise = (side == Side::Inside) != hole;
    if ((area > 0.0) != wantCounterClockwise) {
        std::reverse(ring.begin(), ring.end());
    }
}

} // namespace quillane::along

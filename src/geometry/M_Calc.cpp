// M_Calc: distances, directions, turns and chord points on plain doubles.
#include "geometry/M_Calc.h"
#include "base/Message.h"

#include "base/NumberFormat.h"

#include <algorithm>
#include <limits>
#include <string>

namespace quillane::geometry {

double Pi()
{
    return 4.0 * std::atan(1.0);
}

namespace {

// The vector (u, v) turned back into the first quadrant as Direction does
// it: q quarter turns, and two non-negative numbers a and b. Zero counts as
// non-negative, so a vector along an axis takes the row whose test for that
// component is >= 0.
struct Quadrant {
    int q;
    double a;
    double b;
};

Quadrant QuadrantOf(double u, double v)
{
    if (u >= 0.0 && v >= 0.0) {
        return {0, u, v};
    }
    if (u < 0.0 && v >= 0.0) {
        return {1, v, -u};
    }
    if (u < 0.0) {
        return {2, -u, -v};
    }
    return {3, -v, u};
}

// The vector from (x1, y1) to (x2, y2), checked to be finite.
void VectorOf(const char* operation, double x1, double y1, double x2, double y2, double& u,
              double& v)
{
    u = x2 - x1;
    v = y2 - y1;
    if (!std::isfinite(u) || !std::isfinite(v)) {
        RaiseNotFinite(operation, {x1, y1, x2, y2});
    }
}

[[noreturn]] void RaiseNoDirection(double x1, double y1, double x2, double y2)
{
    throw ArithmeticError(ArithmeticFault::DivisionByZero, "Direction", MessageId::DivisionByZero,
                          ", the points " + FormatArguments({x1, y1}) + " and " +
                              FormatArguments({x2, y2}) + " coincide and give no direction");
}

} // namespace

double Direction(double x1, double y1, double x2, double y2)
{
    double u = 0.0;
    double v = 0.0;
    VectorOf("Direction", x1, y1, x2, y2, u, v);
    const Quadrant r = QuadrantOf(u, v);

    // Divide by the larger of the two, so that only the zero vector divides
    // by zero and the arctangent stays within [0, π/4].
    double theta = 0.0;
    if (r.b <= r.a) {
        if (r.a == 0.0) {
            RaiseNoDirection(x1, y1, x2, y2);
        }
        theta = std::atan(r.b / r.a);
    } else {
        theta = Pi() / 2.0 - std::atan(r.a / r.b);
    }
    // A vector a hair below the +X axis sums to exactly 2π in doubles; the
    // direction of a full turn is 0, so every result stays in [0, 2π).
    const double angle = r.q * (Pi() / 2.0) + theta;
    return angle >= 2.0 * Pi() ? 0.0 : angle;
}

double DirectionKey(double x1, double y1, double x2, double y2)
{
    double u = 0.0;
    double v = 0.0;
    VectorOf("Direction", x1, y1, x2, y2, u, v);
    const Quadrant r = QuadrantOf(u, v);
    if (r.b <= r.a) {
        if (r.a == 0.0) {
            RaiseNoDirection(x1, y1, x2, y2);
        }
        return 2.0 * r.q + r.b / r.a;
    }
    // Growing from 1 at a = b to 2 along the next axis, as the angle does.
    return 2.0 * r.q + (2.0 - r.a / r.b);
}

Turn Turn::Along(double x1, double y1, double x2, double y2)
{
    double u = 0.0;
    double v = 0.0;
    VectorOf("Direction", x1, y1, x2, y2, u, v);
    if (u == 0.0 && v == 0.0) {
        RaiseNoDirection(x1, y1, x2, y2);
    }
    // Scaled by the larger component first, so that the squares can neither
    // overflow nor vanish.
    const double scale = std::max(std::abs(u), std::abs(v));
    const double us = u / scale;
    const double vs = v / scale;
    const double length = std::sqrt(us * us + vs * vs);
    return Turn(std::numeric_limits<double>::quiet_NaN(), us / length, vs / length);
}

void Turn::RaiseNotFinite(double cx, double cy, double px, double py) const
{
    // The cosine and sine stand for the angle, which a turn along a vector
    // does not have; an infinite angle shows as their NaN.
    const std::string what = "turning " + FormatArguments({px, py}) + " about " +
                             FormatArguments({cx, cy}) + " by the angle " + FormatNumber(angle_) +
                             " (cosine " + FormatNumber(cos_) + ", sine " + FormatNumber(sin_) +
                             ")";
    for (const double value : {cx, cy, px, py, cos_, sin_}) {
        if (!std::isfinite(value)) {
            throw ArithmeticError(ArithmeticFault::InvalidOperation, "RotatePoint",
                                  MessageId::ArgumentNotFinite, ", " + what);
        }
    }
    throw ArithmeticError(ArithmeticFault::Overflow, "RotatePoint", MessageId::ResultOverflows,
                          " " + what);
}

void RotatePoint(double cx, double cy, double angle, double px, double py, double& outX,
                 double& outY)
{
    Turn(angle).Apply(cx, cy, px, py, outX, outY);
}

void ChordPoint(double ax, double ay, double r, double x1, double y1, double x2, double y2,
                double& outX, double& outY)
{
    // The turn by h = Direction(P1 → P2); only its cosine and sine are used.
    const Turn along = Turn::Along(x1, y1, x2, y2);
    const double length = Distance(x1, y1, x2, y2);

    // The anchor in the segment's own frame: s along the segment from P1,
    // t across it.
    double s = 0.0;
    double t = 0.0;
    along.Opposite().Apply(0.0, 0.0, ax - x1, ay - y1, s, t);

    const double w2 = r * r - t * t;
    if (!std::isfinite(w2)) {
        RaiseNotFinite("ChordPoint", {ax, ay, r, x1, y1, x2, y2});
    }
    if (w2 < 0.0) {
        throw ArithmeticError(
            ArithmeticFault::InvalidOperation, "ChordPoint", MessageId::SquareRootOfNegative,
            ", the line through " + FormatArguments({x1, y1}) + " and " +
                FormatArguments({x2, y2}) + " passes " + FormatNumber(std::abs(t)) +
                " from the anchor " + FormatArguments({ax, ay}) + ", farther than the length " +
                FormatNumber(r));
    }
    const double w = std::sqrt(w2);

    // A foot beyond the midpoint takes the nearer candidate, any other the
    // farther one: with one end inside the circle about the anchor, that is
    // the crossing that lies on the segment.
    const double step = length / 2.0 < s ? -w : w;
    along.Apply(ax, ay, ax + step, ay - t, outX, outY);
}

} // namespace quillane::geometry

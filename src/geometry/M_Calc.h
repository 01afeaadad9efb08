// M_Calc: the plane geometry the legend is built from. Points travel as
// separate x and y doubles; angles are radians from +X towards +Y. Every
// function raises ArithmeticError rather than hand on an infinity or a NaN.
#pragma once

#include "geometry/ArithmeticError.h"

#include <cmath>

namespace quillane::geometry {

// 4 × arctan(1).
double Pi();

// The straight distance between (x1, y1) and (x2, y2). Inline: the walk
// along the path asks for it at every vertex.
inline double Distance(double x1, double y1, double x2, double y2);

// The angle of the vector from (x1, y1) to (x2, y2), in [0, 2π). Two equal
// points have no direction: DivisionByZero.
double Direction(double x1, double y1, double x2, double y2);

// (px, py) turned about (cx, cy) by `angle`; a positive angle turns from +X
// towards +Y. The outputs may be the variables that hold px and py.
void RotatePoint(double cx, double cy, double angle, double px, double py, double& outX,
                 double& outY);

// The point on the line through (x1, y1) and (x2, y2) at straight distance
// r from the anchor (ax, ay). Of the two candidates, at s - w and s + w
// from P1 along the line (s the anchor's foot, w the half chord), the one
// at s - w when the foot lies beyond the segment's midpoint, else the one
// at s + w.
// Not clamped to the segment. A line farther than r from the anchor:
// InvalidOperation; coinciding ends: DivisionByZero. Nothing is written on
// failure.
void ChordPoint(double ax, double ay, double r, double x1, double y1, double x2, double y2,
                double& outX, double& outY);

// A turn by one angle with its cosine and sine worked out once, for callers
// that turn several points by it. Apply is RotatePoint, checked the same way.
class Turn {
public:
    explicit Turn(double angle) : angle_(angle), cos_(std::cos(angle)), sin_(std::sin(angle)) {}

    // The turn by Direction(x1, y1, x2, y2), for callers that want the turn
    // and not the angle. Its cosine and sine come from the vector itself,
    // (x2 - x1, y2 - y1) over its length: the same turn without an
    // arctangent, a sine and a cosine, and exact along the axes, where
    // cos(π/2) is not. Two equal points fail as in Direction.
    static Turn Along(double x1, double y1, double x2, double y2);

    // The turn by the negative angle: the cosine is even and the sine odd,
    // so nothing needs working out again.
    Turn Opposite() const { return Turn(-angle_, cos_, -sin_); }

    // The unit vector of the direction turned to.
    double Cos() const { return cos_; }
    double Sin() const { return sin_; }

    void Apply(double cx, double cy, double px, double py, double& outX, double& outY) const
    {
        const double dx = px - cx;
        const double dy = py - cy;
        const double x = cx + dx * cos_ - dy * sin_;
        const double y = cy + dx * sin_ + dy * cos_;
        // Every step carries an infinity or NaN on to its result (a product
        // with an exact zero sine gives NaN), so checking the results is
        // enough.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            RaiseNotFinite(cx, cy, px, py);
        }
        outX = x;
        outY = y;
    }

private:
    Turn(double angle, double cosA, double sinA) : angle_(angle), cos_(cosA), sin_(sinA) {}

    [[noreturn]] void RaiseNotFinite(double cx, double cy, double px, double py) const;

    // NaN for a turn made Along a vector, which has no angle worked out.
    double angle_;
    double cos_;
    double sin_;
};

// A key of the direction from (x1, y1) to (x2, y2): equal keys for equal
// Directions of two vectors, without the arctangent. It is the quadrant
// and the ratio that Direction takes the arctangent of, so vectors along
// one line, whose ratios are the same number, give the same key exactly.
double DirectionKey(double x1, double y1, double x2, double y2);

inline double Distance(double x1, double y1, double x2, double y2)
{
    const double u = x2 - x1;
    const double v = y2 - y1;
    const double d = std::sqrt(u * u + v * v);
    // An infinity or NaN anywhere on the way reaches d: the squares are never
    // negative, so nothing can cancel it.
    if (!std::isfinite(d)) {
        RaiseNotFinite("Distance", {x1, y1, x2, y2});
    }
    return d;
}

} // namespace quillane::geometry

/*
 * Reduces a run of points to one length or area in drawing units, then converts that figure for
 * the ground by the unit alone and for the paper by unit and scale together.
 */
#include "cad/units/Measure.h"

#include <cmath>
#include <cstddef>

namespace quillane::cad {

double PathLength(const std::vector<host::HostPoint>& points)
{
    double length = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        length += std::hypot(points[i].X() - points[i - 1].X(), points[i].Y() - points[i - 1].Y());
    }
    return length;
}

double RingArea(const std::vector<host::HostPoint>& points)
{
    if (points.size() < 3) {
        return 0;
    }
    // Taken about the first point, so that the far-from-origin coordinates
    // of a plane rectangular system lose no digits in the products.
    const double x0 = points.front().X();
    const double y0 = points.front().Y();
    double twice = 0;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const double ax = points[i].X() - x0;
        const double ay = points[i].Y() - y0;
        const double bx = points[i + 1].X() - x0;
        const double by = points[i + 1].Y() - y0;
        // Each step adds twice the signed area of a triangle fanned from the first point, so
        // triangles outside a concave ring cancel out. A 4 by 3 rectangle gives 12 + 12, halved to
        // 12.
        twice += ax * by - bx * ay;
    }
    return std::abs(twice) / 2;
}

Measured MeasuredLength(double length, ScaleRatio scale, DrawingUnit unit)
{
    return {length * MillimetresPerUnit(unit) / 1000.0,
            length * PaperMillimetresPerUnit(scale, unit)};
}

Measured MeasuredArea(double area, ScaleRatio scale, DrawingUnit unit)
{
    // An area takes each factor twice: 100 square units in metres at 1:500 cover 400 square
    // millimetres of paper.
    const double metres = MillimetresPerUnit(unit) / 1000.0;
    const double paper = PaperMillimetresPerUnit(scale, unit);
    return {area * metres * metres, area * paper * paper};
}

} // namespace quillane::cad

// Measuring by clicks: lengths and areas of picked points, on the ground and
// on paper, in each drawing unit.
#include "cad/units/Measure.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quillane::cad {
namespace {

using P = host::HostPoint;

struct MeasureRow {
    const char* name;
    std::vector<P> points;
    ScaleRatio scale;
    DrawingUnit unit;
    double groundLength; // m
    double paperLength;  // mm
    double groundArea;   // m²
    double paperArea;    // mm²
};

std::ostream& operator<<(std::ostream& out, const MeasureRow& row)
{
    return out << row.name;
}

class Measures : public testing::TestWithParam<MeasureRow> {};

TEST_P(Measures, OnTheGroundAndOnPaper)
{
    const MeasureRow& row = GetParam();
    const Measured length = MeasuredLength(PathLength(row.points), row.scale, row.unit);
    const Measured area = MeasuredArea(RingArea(row.points), row.scale, row.unit);
    EXPECT_NEAR(length.ground, row.groundLength, 1e-6 * (1 + row.groundLength));
    EXPECT_NEAR(length.paper, row.paperLength, 1e-6 * (1 + row.paperLength));
    EXPECT_NEAR(area.ground, row.groundArea, 1e-6 * (1 + row.groundArea));
    EXPECT_NEAR(area.paper, row.paperArea, 1e-6 * (1 + row.paperArea));
}

// A 300 × 400 rectangle: the path stops at the fourth corner (300 + 400 +
// 300 = 1000), the ring closes (area 120000).
const std::vector<P> kRectangle{{0, 0}, {300, 0}, {300, 400}, {0, 400}};
// The same clockwise, far out in a plane rectangular zone.
const std::vector<P> kFarClockwise{
    {-37000, -11000}, {-37000, -10700}, {-36600, -10700}, {-36600, -11000}};
// A right triangle 3-4-5 and an L of six corners (area 3 × 1 + 1 × 1 = 4).
const std::vector<P> kTriangle{{0, 0}, {3, 0}, {0, 4}};
const std::vector<P> kEll{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}};

INSTANTIATE_TEST_SUITE_P(
    Rows, Measures,
    testing::Values(
        // 1:25000 in metres: 1000 m of ground is 40 mm of paper.
        MeasureRow{"MetresAt25000", kRectangle, {1, 25000}, DrawingUnit::Metre, 1000, 40, 120000,
                   192},
        MeasureRow{"FarFromOriginClockwise", kFarClockwise, {1, 5000}, DrawingUnit::Metre, 1000,
                   200, 120000, 4800},
        // A millimetre drawing at 1:500: 1000 mm of ground, 2 mm of paper.
        MeasureRow{"MillimetresAt500", kRectangle, {1, 500}, DrawingUnit::Millimetre, 1, 2, 0.12,
                   0.48},
        // Feet: 8 ft (3 + 5) of path; 6 square feet.
        MeasureRow{"FeetAt1200", kTriangle, {1, 1200}, DrawingUnit::Foot, 8 * 0.3048,
                   8 * 304.8 / 1200, 6 * 0.3048 * 0.3048, 6 * (304.8 / 1200) * (304.8 / 1200)},
        MeasureRow{"ConcaveRing", kEll, {1, 1}, DrawingUnit::Millimetre, 0.008, 8, 4e-6, 4},
        MeasureRow{"OnePoint", {{5, 5}}, {1, 500}, DrawingUnit::Metre, 0, 0, 0, 0},
        MeasureRow{"TwoPointsHaveNoArea", {{0, 0}, {30, 40}}, {1, 1000}, DrawingUnit::Metre, 50,
                   50, 0, 0}),
    [](const testing::TestParamInfo<MeasureRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillane::cad

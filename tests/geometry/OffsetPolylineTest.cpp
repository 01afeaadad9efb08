// Offset lines with mitre joins: both sides, corners, collinear points,
// repeated points, and the append-only result.
#include "geometry/OffsetPolyline.h"

#include "geometry/M_Calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace quillane::geometry {
namespace {

using host::HostPoint;
using host::HostPointList;

struct OffsetCase {
    const char* name;
    std::vector<HostPoint> path;
    double distance;
    bool side;
    std::vector<HostPoint> expected;
    friend void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }
};

class OffsetPolylineTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(OffsetPolylineTest, GivesTheParallelLine)
{
    const auto& c = GetParam();
    HostPointList result;
    OffsetPolyline(c.distance, c.side, HostPointList(c.path), result);
    ASSERT_EQ(result.Count(), static_cast<int>(c.expected.size()));
    for (int i = 0; i < result.Count(); ++i) {
        const auto& e = c.expected[static_cast<std::size_t>(i)];
        EXPECT_NEAR(result.Item(i).X(), e.X(), 1e-12) << "point " << i;
        EXPECT_NEAR(result.Item(i).Y(), e.Y(), 1e-12) << "point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OffsetPolylineTest,
    testing::Values(
        OffsetCase{"LeftOfPlusX", {{0, 0}, {10, 0}}, 1, false, {{0, 1}, {10, 1}}},
        OffsetCase{"RightOfPlusX", {{0, 0}, {10, 0}}, 1, true, {{0, -1}, {10, -1}}},
        OffsetCase{"LeftOfPlusY", {{0, 0}, {0, 10}}, 1, false, {{-1, 0}, {-1, 10}}},
        OffsetCase{
            "InsideCorner", {{0, 0}, {10, 0}, {10, 10}}, 1, false, {{0, 1}, {9, 1}, {9, 10}}},
        OffsetCase{
            "OutsideCorner", {{0, 0}, {10, 0}, {10, 10}}, 1, true, {{0, -1}, {11, -1}, {11, 10}}},
        // A sharp turn, whose mitre would lie 20 + sqrt(101) beyond the
        // vertex, is bevelled: the end of the first offset segment, then the
        // start of the second.
        OffsetCase{"SharpTurn",
                   {{0, 0}, {10, 0}, {0, 1}},
                   1,
                   true,
                   {{0, -1},
                    {10, -1},
                    {10 + 1 / std::sqrt(101.0), 10 / std::sqrt(101.0)},
                    {1 / std::sqrt(101.0), 1 + 10 / std::sqrt(101.0)}}},
        OffsetCase{"ZigZag",
                   {{0, 0}, {10, 0}, {10, 10}, {20, 10}},
                   2,
                   false,
                   {{0, 2}, {8, 2}, {8, 12}, {20, 12}}},
        // Repeated points are passed over: the line of the path without them.
        OffsetCase{"RepeatedCorner",
                   {{0, 0}, {10, 0}, {10, 0}, {10, 10}},
                   1,
                   false,
                   {{0, 1}, {9, 1}, {9, 10}}},
        OffsetCase{"RepeatedStartAndEnd",
                   {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {10, 10}},
                   1,
                   true,
                   {{0, -1}, {11, -1}, {11, 10}}},
        OffsetCase{"AllOnePoint", {{5, 5}, {5, 5}, {5, 5}}, 1, false, {}},
        OffsetCase{"OnePoint", {{5, 5}}, 1, false, {}}, OffsetCase{"NoPoint", {}, 1, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OffsetPolylineTest, CollinearPointsTakeTheEndOfTheFirstSegment)
{
    // Both offset segments lie exactly on y = 1: parallel, so the end of the
    // first one is the join, exactly.
    HostPointList result;
    OffsetPolyline(1, false, HostPointList({{0, 0}, {10, 0}, {20, 0}}), result);
    EXPECT_EQ(result, HostPointList({{0, 1}, {10, 1}, {20, 1}}));
}

const double kHalfRoot2 = std::sqrt(0.5);

// Turned into the first segment's frame, offsets of a straight run part by
// rounding; the join must still be the offset of the vertex, not a crossing
// somewhere along the line.
INSTANTIATE_TEST_SUITE_P(
    StraightRuns, OffsetPolylineTest,
    testing::Values(
        OffsetCase{"Downwards", {{0, 5}, {0, 0}, {0, -7}}, 1, true, {{-1, 5}, {-1, 0}, {-1, -7}}},
        OffsetCase{"Diagonal",
                   {{0, 0}, {10, 10}, {30, 30}, {35, 35}},
                   1,
                   false,
                   {{-kHalfRoot2, kHalfRoot2},
                    {10 - kHalfRoot2, 10 + kHalfRoot2},
                    {30 - kHalfRoot2, 30 + kHalfRoot2},
                    {35 - kHalfRoot2, 35 + kHalfRoot2}}},
        OffsetCase{
            "Steep", {{1, 1}, {2, 4}, {4, 10}}, std::sqrt(10.0), true, {{4, 0}, {5, 3}, {7, 9}}},
        // Doubling back: the two offsets are parallel on opposite sides, and
        // the bevel joins the end of the first one, (10, 1), to the start of
        // the second, (10, -1).
        OffsetCase{"DoublesBack",
                   {{0, 0}, {10, 0}, {0, 0}},
                   1,
                   false,
                   {{0, 1}, {10, 1}, {10, -1}, {0, -1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A corner keeps its exact mitre while the mitre reaches at most 4 offset
// distances from the vertex (a turn of up to about 151 degrees), and is
// bevelled beyond: no offset point spikes away from the path, however
// sharp the turn.
TEST(OffsetPolylineTest, MitresReachAtMostFourDistances)
{
    constexpr double kDegree = 3.14159265358979323846 / 180;
    const struct {
        const char* name;
        double turn; // in degrees, to the left
        bool bevelled;
    } rows[] = {
        {"a right angle", 90, false},
        {"150 degrees", 150, false},
        {"152 degrees", 152, true},
        {"3 degrees short of doubling back", 177, true},
        {"all but doubling back", 179.9999, true},
    };
    const double d = 0.8;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const double a = row.turn * kDegree;
        const HostPointList path({{-100, 0}, {0, 0}, {100 * std::cos(a), 100 * std::sin(a)}});
        for (const bool side : {false, true}) {
            HostPointList result;
            OffsetPolyline(d, side, path, result);
            ASSERT_EQ(result.Count(), row.bevelled ? 4 : 3) << "side " << side;
            double reach = 0;
            for (int i = 1; i + 1 < result.Count(); ++i) {
                reach = std::max(reach, std::hypot(result.Item(i).X(), result.Item(i).Y()));
            }
            if (row.bevelled) {
                EXPECT_NEAR(reach, d, 1e-12) << "the bevel's ends are the offset segments' ends";
            } else {
                // The exact mitre, on the bisector of the corner.
                EXPECT_NEAR(reach, d / std::cos(a / 2), 1e-12);
            }
            EXPECT_LE(reach, 4 * d);
        }
    }
}

TEST(OffsetPolylineTest, AppendsAfterWhatTheResultHolds)
{
    HostPointList result({{7, 7}});
    OffsetPolyline(1, false, HostPointList({{0, 0}, {10, 0}}), result);
    EXPECT_EQ(result, HostPointList({{7, 7}, {0, 1}, {10, 1}}));

    HostPointList untouched({{7, 7}});
    OffsetPolyline(1, false, HostPointList({{3, 3}}), untouched);
    EXPECT_EQ(untouched, HostPointList({{7, 7}}));
}

struct FailingCase {
    const char* name;
    std::vector<HostPoint> path;
    std::vector<HostPoint> kept; // what the result holds when the error arrives
    friend void PrintTo(const FailingCase& c, std::ostream* os) { *os << c.name; }
};

class OffsetPolylineFailureTest : public testing::TestWithParam<FailingCase> {};

// A pass appends its points only once both of its segments are offset, so
// a failing segment leaves the points of the passes before it and no more.
TEST_P(OffsetPolylineFailureTest, KeepsThePointsOfThePassesBeforeTheError)
{
    const auto& c = GetParam();
    HostPointList result({{7, 7}});
    EXPECT_THROW(OffsetPolyline(1, false, HostPointList(c.path), result), ArithmeticError);
    std::vector<HostPoint> expected{{7, 7}};
    expected.insert(expected.end(), c.kept.begin(), c.kept.end());
    EXPECT_EQ(result, HostPointList(expected));
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Errors, OffsetPolylineFailureTest,
                         testing::Values(FailingCase{"OnlySegment", {{0, 0}, {kInfinity, 0}}, {}},
                                         FailingCase{"SecondSegmentOfTheFirstPass",
                                                     {{0, 0}, {10, 0}, {kInfinity, 0}},
                                                     {}},
                                         FailingCase{"SecondSegmentOfTheSecondPass",
                                                     {{0, 0}, {10, 0}, {10, 10}, {kInfinity, 0}},
                                                     {{0, 1}, {9, 1}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The offset as the two-segments-a-pass procedure with every segment worked
// out afresh; the polyline must give the very same doubles.
HostPointList OffsetPassByPass(double distance, bool side, const HostPointList& points)
{
    HostPointList result;
    const int n = points.Count();
    double x[5] = {};
    double y[5] = {};
    const auto& p = [&](int i) -> const HostPoint& { return points.Item(i); };
    if (n == 2) {
        OffsetSegment(distance, side, p(0).X(), p(0).Y(), p(1).X(), p(1).Y(), x[0], y[0], x[1],
                      y[1]);
        result.Add(x[0], y[0]);
        result.Add(x[1], y[1]);
        return result;
    }
    for (int i = 0; i <= n - 3; ++i) {
        OffsetSegment(distance, side, p(i).X(), p(i).Y(), p(i + 1).X(), p(i + 1).Y(), x[0], y[0],
                      x[1], y[1]);
        OffsetSegment(distance, side, p(i + 1).X(), p(i + 1).Y(), p(i + 2).X(), p(i + 2).Y(), x[2],
                      y[2], x[3], y[3]);
        if (i == 0) {
            result.Add(x[0], y[0]);
        }
        const bool crosses =
            IntersectOffsets(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], x[4], y[4]);
        // A mitre reaching further than 4 distances from its vertex is
        // bevelled.
        if (crosses && std::hypot(x[4] - p(i + 1).X(), y[4] - p(i + 1).Y()) > 4 * distance) {
            result.Add(x[1], y[1]);
            result.Add(x[2], y[2]);
        } else if (crosses) {
            result.Add(x[4], y[4]);
        } else {
            result.Add(x[1], y[1]);
        }
        if (i == n - 3) {
            result.Add(x[3], y[3]);
        }
    }
    return result;
}

TEST(OffsetPolylineTest, SameDoublesAsSegmentByFreshSegment)
{
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> coordinate(-1000.0, 1000.0);
    for (const int n : {2, 3, 4, 50}) {
        HostPointList path;
        for (int i = 0; i < n; ++i) {
            path.Add(coordinate(random), coordinate(random));
        }
        for (const bool side : {false, true}) {
            HostPointList result;
            OffsetPolyline(3.5, side, path, result);
            EXPECT_EQ(result, OffsetPassByPass(3.5, side, path)) << n << " points, side " << side;
        }
    }
}

TEST(OffsetSegmentTest, MovesAlongTheNormal)
{
    double ax = 0, ay = 0, bx = 0, by = 0;
    OffsetSegment(2, false, 1, 1, 4, 5, ax, ay, bx, by);
    // Normal to the left of (3, 4)/5 is (-4, 3)/5.
    EXPECT_NEAR(ax, 1 - 1.6, 1e-14);
    EXPECT_NEAR(ay, 1 + 1.2, 1e-14);
    EXPECT_NEAR(bx, 4 - 1.6, 1e-14);
    EXPECT_NEAR(by, 5 + 1.2, 1e-14);
}

TEST(IntersectOffsetsTest, CrossingOfTheUnboundedLines)
{
    double px = 0, py = 0;
    ASSERT_TRUE(IntersectOffsets(0, 0, 1, 0, 5, 3, 5, 4, px, py));
    EXPECT_NEAR(px, 5, 1e-14);
    EXPECT_NEAR(py, 0, 1e-14);
}

TEST(IntersectOffsetsTest, ParallelLinesLeaveTheOutputsUntouched)
{
    double px = 42, py = 43;
    EXPECT_FALSE(IntersectOffsets(0, 0, 1, 0, 5, 3, 9, 3, px, py));
    EXPECT_FALSE(IntersectOffsets(0, 0, 1, 0, 5, 0, 9, 0, px, py));
    EXPECT_EQ(px, 42);
    EXPECT_EQ(py, 43);
}

TEST(IntersectOffsetsTest, AllButParallelLinesOverflow)
{
    // One unit in the last place of 1 over 1e300 crosses beyond the doubles.
    double px = 0, py = 0;
    try {
        IntersectOffsets(0, 0, 1, 0, 0, 1, 1e300, std::nextafter(1.0, 2.0), px, py);
        FAIL() << "no error";
    } catch (const ArithmeticError& e) {
        EXPECT_EQ(e.Fault(), ArithmeticFault::Overflow);
    }
}

TEST(OffsetSegmentTest, EqualEndsHaveNoDirection)
{
    double ax = 0, ay = 0, bx = 0, by = 0;
    EXPECT_THROW(OffsetSegment(1, false, 2, 2, 2, 2, ax, ay, bx, by), ArithmeticError);
}

} // namespace
} // namespace quillane::geometry

// Curve building: polyline, curve near the points, curve through the points.
#include "cad/CurveBuilder.h"
#include "cad/Primitives.h"

#include <unsupported/Eigen/Splines>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillane::cad {
namespace {

using host::HostPoint;
using host::HostPointList;

void ExpectNoRepeats(const HostPointList& curve)
{
    for (std::int32_t i = 1; i < curve.Count(); ++i) {
        EXPECT_NE(curve.Item(i - 1), curve.Item(i)) << "vertices " << i - 1 << " and " << i;
    }
}

// Index of each point in the curve, in order; -1 where one is missing.
std::vector<int> PositionsOf(const std::vector<HostPoint>& points, const HostPointList& curve)
{
    std::vector<int> positions;
    int from = 0;
    for (const auto& p : points) {
        int found = -1;
        for (int i = from; i < curve.Count(); ++i) {
            if (curve.Item(i) == p) {
                found = i;
                from = i + 1;
                break;
            }
        }
        positions.push_back(found);
    }
    return positions;
}

struct CurveCase {
    const char* name;
    std::vector<HostPoint> points;
};

class SplineCurves : public ::testing::TestWithParam<std::tuple<int, CurveCase>> {};

TEST_P(SplineCurves, RunFromFirstToLastWithoutRepeats)
{
    const auto& [type, c] = GetParam();
    const auto curve = BuildCurve(type, HostPointList(c.points));
    ASSERT_GE(curve.Count(), 2);
    EXPECT_EQ(curve.Item(0), c.points.front());
    EXPECT_EQ(curve.Item(curve.Count() - 1), c.points.back());
    ExpectNoRepeats(curve);
    if (type == 2) {
        for (int position : PositionsOf(c.points, curve)) {
            EXPECT_GE(position, 0) << "a picked point is not on the curve through the points";
        }
    }
}

const CurveCase kCurveCases[] = {
    {"Two", {{0, 0}, {10, 5}}},
    {"Three", {{0, 0}, {10, 10}, {20, 0}}},
    {"Four", {{0, 0}, {10, 10}, {20, 0}, {30, 10}}},
    {"Zigzag", {{0, 0}, {1, 5}, {2, -5}, {3, 5}, {4, -5}, {5, 0}, {6, 2}, {9, 9}}},
    {"Closed", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
    {"FarOut", {{1e7, -1e7}, {1e7 + 3, -1e7 + 1}, {1e7 + 5, -1e7 - 2}, {1e7 + 9, -1e7}}},
    {"TinyStep", {{0, 0}, {1e-20, 0}, {1000, 0}, {1000, 1000}}},
};

INSTANTIATE_TEST_SUITE_P(Shapes, SplineCurves,
                         ::testing::Combine(::testing::Values(1, 2),
                                            ::testing::ValuesIn(kCurveCases)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).name) + "Type" +
                                    std::to_string(std::get<0>(info.param));
                         });

TEST(CurveBuilder, PolylineIsThePointsAsGiven)
{
    const HostPointList points({{0, 0}, {0, 0}, {3, 4}});
    EXPECT_EQ(BuildCurve(0, points), points);
}

TEST(CurveBuilder, RefusesUnknownTypesAndNonNumbers)
{
    const HostPointList points({{0, 0}, {1, 1}, {2, 0}});
    EXPECT_THROW(BuildCurve(3, points), host::HostError);
    EXPECT_THROW(BuildCurve(-1, points), host::HostError);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(BuildCurve(1, HostPointList({{0, 0}, {nan, 1}, {2, 0}})), host::HostError);
    EXPECT_THROW(BuildCurve(2, HostPointList({{0, 0}, {1, inf}, {2, 0}})), host::HostError);
    EXPECT_THROW(BuildCurve(2, HostPointList({{-1e308, 0}, {1e308, 1}, {-1e308, 2}})),
                 host::HostError);
}

TEST(CurveBuilder, FewPointsNeedNoSpline)
{
    for (int type : {1, 2}) {
        EXPECT_EQ(BuildCurve(type, HostPointList()).Count(), 0);
        EXPECT_EQ(BuildCurve(type, HostPointList({{2, 3}})), HostPointList({{2, 3}}));
        EXPECT_EQ(BuildCurve(type, HostPointList({{2, 3}, {2, 3}, {2, 3}})),
                  HostPointList({{2, 3}}));
        EXPECT_EQ(BuildCurve(type, HostPointList({{0, 0}, {4, 2}})),
                  HostPointList({{0, 0}, {4, 2}}));
    }
}

TEST(CurveBuilder, RepeatedPointsAreDropped)
{
    const HostPointList repeated(
        {{0, 0}, {0, 0}, {5, 5}, {5, 5}, {5, 5}, {10, 0}, {15, 5}, {15, 5}});
    const HostPointList distinct({{0, 0}, {5, 5}, {10, 0}, {15, 5}});
    for (int type : {1, 2}) {
        EXPECT_EQ(BuildCurve(type, repeated), BuildCurve(type, distinct)) << "type " << type;
    }
}

// With three points the curve near them is the quadratic Bézier curve, with
// four the cubic one: the degree follows the number of points.
TEST(CurveBuilder, NearCurveLowersItsDegreeForFewPoints)
{
    const HostPoint p0(0, 0), p1(10, 20), p2(20, 0), p3(30, 20);
    const auto quadratic = BuildCurve(1, HostPointList({p0, p1, p2}));
    ASSERT_EQ(quadratic.Count(), kSegmentsPerSpan + 1);
    const auto& mid2 = quadratic.Item(kSegmentsPerSpan / 2);
    EXPECT_NEAR(mid2.X(), 0.25 * p0.X() + 0.5 * p1.X() + 0.25 * p2.X(), 1e-12);
    EXPECT_NEAR(mid2.Y(), 0.25 * p0.Y() + 0.5 * p1.Y() + 0.25 * p2.Y(), 1e-12);

    const auto cubic = BuildCurve(1, HostPointList({p0, p1, p2, p3}));
    ASSERT_EQ(cubic.Count(), kSegmentsPerSpan + 1);
    const auto& mid3 = cubic.Item(kSegmentsPerSpan / 2);
    EXPECT_NEAR(mid3.X(), (p0.X() + 3 * p1.X() + 3 * p2.X() + p3.X()) / 8, 1e-12);
    EXPECT_NEAR(mid3.Y(), (p0.Y() + 3 * p1.Y() + 3 * p2.Y() + p3.Y()) / 8, 1e-12);
}

TEST(CurveBuilder, NearCurveStaysInsideItsControlPolygonsBox)
{
    const HostPointList points({{0, 0}, {3, 9}, {6, -4}, {9, 7}, {12, 1}, {15, 3}});
    const auto curve = BuildCurve(1, points);
    EXPECT_EQ(curve.Count(), 3 * kSegmentsPerSpan + 1); // six points, cubic: three spans
    for (const auto& p : curve.Points()) {
        EXPECT_GE(p.X(), 0);
        EXPECT_LE(p.X(), 15);
        EXPECT_GE(p.Y(), -4);
        EXPECT_LE(p.Y(), 9);
    }
    // Passing near, not through: the second point is not on the curve.
    EXPECT_EQ(PositionsOf({{3, 9}}, curve), std::vector<int>{-1});
}

using Spline2 = Eigen::Spline<double, 2>;

Eigen::Matrix2Xd ToMatrix(const std::vector<HostPoint>& points)
{
    Eigen::Matrix2Xd data(2, static_cast<Eigen::DenseIndex>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        data(0, static_cast<Eigen::DenseIndex>(i)) = points[i].X();
        data(1, static_cast<Eigen::DenseIndex>(i)) = points[i].Y();
    }
    return data;
}

// Points along a wave whose spacing changes from very close to far apart, so
// that spans of very different lengths follow one another.
std::vector<HostPoint> UnevenWave(int count)
{
    std::vector<HostPoint> points;
    double x = 0;
    for (int i = 0; i < count; ++i) {
        x += 0.05 + 40 * (1 + std::sin(i * 0.9)) * (i % 7 == 0 ? 0.01 : 1);
        points.emplace_back(x, 30 * std::sin(i * 0.37) + (i % 4));
    }
    return points;
}

void ExpectSamplesOf(const HostPointList& curve, const Spline2& reference,
                     const Spline2::KnotVectorType& spanEnds)
{
    const auto spans = spanEnds.size() - 1;
    ASSERT_EQ(curve.Count(), spans * kSegmentsPerSpan + 1);
    for (Eigen::DenseIndex i = 0; i < spans; ++i) {
        for (int k = 0; k < kSegmentsPerSpan; ++k) {
            const auto expected =
                reference(spanEnds(i) + (spanEnds(i + 1) - spanEnds(i)) * k / kSegmentsPerSpan);
            const auto& actual = curve.Item(static_cast<std::int32_t>(i * kSegmentsPerSpan + k));
            ASSERT_NEAR(actual.X(), expected(0), 1e-9) << "span " << i << " sample " << k;
            ASSERT_NEAR(actual.Y(), expected(1), 1e-9) << "span " << i << " sample " << k;
        }
    }
}

// The curve through the points is the spline that Eigen's own dense fitting
// gives for the same chord-length parameters, sampled evenly between the
// parameters of consecutive points; cubic, or quadratic for three points.
TEST(CurveBuilder, ThroughCurveMatchesEigensInterpolation)
{
    const std::vector<std::vector<HostPoint>> cases{
        {{0, 0}, {2, 3}, {5, 4}, {7, 1}, {9, -2}, {12, 0}, {13, 5}},
        {{0, 0}, {10, 10}, {25, -3}},
        UnevenWave(300),
    };
    for (const auto& points : cases) {
        SCOPED_TRACE(points.size());
        const auto data = ToMatrix(points);
        Spline2::KnotVectorType u;
        Eigen::ChordLengths(data, u);
        const auto degree = std::min<Eigen::DenseIndex>(3, data.cols() - 1);
        ExpectSamplesOf(BuildCurve(2, HostPointList(points)),
                        Eigen::SplineFitting<Spline2>::Interpolate(data, degree, u), u);
    }
}

// The curve near the points is Eigen's clamped B-spline with the points as
// control polygon and uniform knots, sampled evenly in every knot span.
TEST(CurveBuilder, NearCurveMatchesEigensSpline)
{
    for (const auto& points : {UnevenWave(5), UnevenWave(300)}) {
        SCOPED_TRACE(points.size());
        const auto n = static_cast<Eigen::DenseIndex>(points.size());
        const Eigen::DenseIndex spans = n - 3;
        Spline2::KnotVectorType knots(n + 4);
        for (Eigen::DenseIndex i = 0; i < knots.size(); ++i) {
            knots(i) = static_cast<double>(std::clamp<Eigen::DenseIndex>(i - 3, 0, spans)) /
                       static_cast<double>(spans);
        }
        const Spline2::KnotVectorType spanEnds = knots.segment(3, spans + 1);
        ExpectSamplesOf(BuildCurve(1, HostPointList(points)), Spline2(knots, ToMatrix(points)),
                        spanEnds);
    }
}

TEST(CurveBuilder, ThroughCurveOfManyPointsHoldsEveryPoint)
{
    std::vector<HostPoint> points;
    for (int i = 0; i < 2000; ++i) {
        points.emplace_back(i * 3.0, 50 * std::sin(i * 0.7) + (i % 3));
    }
    const auto curve = BuildCurve(2, HostPointList(points));
    for (int position : PositionsOf(points, curve)) {
        ASSERT_GE(position, 0);
    }
    ExpectNoRepeats(curve);
}

TEST(CurveBuilder, PolylineRemembersWhatItWasBuiltFrom)
{
    Polyline polyline;
    EXPECT_EQ(polyline.SourceCount(), 0);
    polyline.Build(2, HostPointList({{0, 0}, {0, 0}, {4, 4}, {8, 0}}));
    EXPECT_EQ(polyline.CurveType(), 2);
    EXPECT_EQ(polyline.SourceCount(), 4);
    EXPECT_EQ(polyline.CurvePoints().Count(), 2 * kSegmentsPerSpan + 1);

    // A failed build leaves the polyline as it was.
    EXPECT_THROW(polyline.Build(7, HostPointList({{0, 0}, {1, 1}})), host::HostError);
    EXPECT_EQ(polyline.CurveType(), 2);
    EXPECT_EQ(polyline.SourceCount(), 4);
}

} // namespace
} // namespace quillane::cad

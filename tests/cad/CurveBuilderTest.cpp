// Curve building: polyline, curve near the points, curve through the points.
#include "cad/curves/CurveBuilder.h"
#include "cad/primitives/Primitives.h"

#include <unsupported/Eigen/Splines>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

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

// The longest distance between consecutive points.
double LongestStep(const std::vector<HostPoint>& points)
{
    double longest = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        longest = std::max(longest, std::hypot(points[i].X() - points[i - 1].X(),
                                               points[i].Y() - points[i - 1].Y()));
    }
    return longest;
}

struct CurveCase {
    const char* name;
    std::vector<HostPoint> points;
    friend void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }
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
        // Every pick is a vertex, but one merged with a neighbour far
        // nearer to it than the stretches beside them: that one is as near
        // to a vertex.
        const double longest = LongestStep(c.points);
        const auto positions = PositionsOf(c.points, curve);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (positions[i] >= 0) {
                continue;
            }
            double nearest = std::numeric_limits<double>::infinity();
            for (const auto& v : curve.Points()) {
                nearest =
                    std::min(nearest, std::hypot(v.X() - c.points[i].X(), v.Y() - c.points[i].Y()));
            }
            EXPECT_LE(nearest, kNearPointFraction * longest)
                << "picked point " << i << " is not on the curve through the points";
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
// four the cubic one: the degree follows the number of points. A single span
// is drawn at equal parameter steps, so vertex k of m lies at u = k / m.
TEST(CurveBuilder, NearCurveLowersItsDegreeForFewPoints)
{
    const HostPoint p0(0, 0), p1(10, 20), p2(20, 0), p3(30, 20);
    const auto quadratic = BuildCurve(1, HostPointList({p0, p1, p2}));
    ASSERT_GE(quadratic.Count(), 3);
    const auto cubic = BuildCurve(1, HostPointList({p0, p1, p2, p3}));
    ASSERT_GE(cubic.Count(), 3);
    for (int k = 0; k < quadratic.Count(); ++k) {
        const double u = static_cast<double>(k) / (quadratic.Count() - 1), v = 1 - u;
        const auto& p = quadratic.Item(k);
        EXPECT_NEAR(p.X(), v * v * p0.X() + 2 * u * v * p1.X() + u * u * p2.X(), 1e-12) << k;
        EXPECT_NEAR(p.Y(), v * v * p0.Y() + 2 * u * v * p1.Y() + u * u * p2.Y(), 1e-12) << k;
    }
    for (int k = 0; k < cubic.Count(); ++k) {
        const double u = static_cast<double>(k) / (cubic.Count() - 1), v = 1 - u;
        const auto& p = cubic.Item(k);
        const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
        EXPECT_NEAR(p.X(), b0 * p0.X() + b1 * p1.X() + b2 * p2.X() + b3 * p3.X(), 1e-12) << k;
        EXPECT_NEAR(p.Y(), b0 * p0.Y() + b1 * p1.Y() + b2 * p2.Y() + b3 * p3.Y(), 1e-12) << k;
    }
}

// The convex hull of `points`, anticlockwise (monotone chain).
std::vector<HostPoint> ConvexHull(std::vector<HostPoint> points)
{
    std::sort(points.begin(), points.end(), [](const HostPoint& a, const HostPoint& b) {
        return a.X() < b.X() || (a.X() == b.X() && a.Y() < b.Y());
    });
    const auto cross = [](const HostPoint& o, const HostPoint& a, const HostPoint& b) {
        return (a.X() - o.X()) * (b.Y() - o.Y()) - (a.Y() - o.Y()) * (b.X() - o.X());
    };
    std::vector<HostPoint> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t start = hull.size();
        for (const auto& p : points) {
            while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0) {
                hull.pop_back();
            }
            hull.push_back(p);
        }
        hull.pop_back();
        std::reverse(points.begin(), points.end());
    }
    return hull;
}

TEST(CurveBuilder, NearCurveStaysInsideItsControlPolygonsHull)
{
    const std::vector<HostPoint> controls{{0, 0}, {3, 9}, {6, -4}, {9, 7}, {12, 1}, {15, 3}};
    const auto curve = BuildCurve(1, HostPointList(controls));
    ASSERT_GE(curve.Count(), 4); // six points, cubic: three spans of at least one piece
    const auto hull = ConvexHull(controls);
    ASSERT_EQ(hull.size(), 5u); // every control point but (12, 1)
    for (const auto& p : curve.Points()) {
        for (std::size_t i = 0; i < hull.size(); ++i) {
            const auto& a = hull[i];
            const auto& b = hull[(i + 1) % hull.size()];
            const double side =
                (b.X() - a.X()) * (p.Y() - a.Y()) - (b.Y() - a.Y()) * (p.X() - a.X());
            EXPECT_GE(side, -1e-9) << "(" << p.X() << ", " << p.Y() << ") outside the hull";
        }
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

double DistanceToSegment(const Eigen::Vector2d& p, const HostPoint& a, const HostPoint& b)
{
    const Eigen::Vector2d from(a.X(), a.Y());
    const Eigen::Vector2d d = Eigen::Vector2d(b.X(), b.Y()) - from;
    const double t = std::clamp((p - from).dot(d) / d.squaredNorm(), 0.0, 1.0);
    return (p - from - t * d).norm();
}

// Checks that the curve is the reference spline drawn span by span: each span
// (between consecutive spanEnds) at equal parameter steps, of 1 to
// kMaxSegmentsPerSpan pieces, every piece within the span's tolerance (from
// its shaping points, `first` .. `last` of its index) of the stretch of
// spline it stands for (looked at at many points in between). Returns the
// pieces of each span.
std::vector<int> ExpectSamplesOf(const HostPointList& curve, const Spline2& reference,
                                 const Spline2::KnotVectorType& spanEnds,
                                 const std::vector<HostPoint>& points,
                                 const std::function<std::size_t(std::size_t)>& first,
                                 const std::function<std::size_t(std::size_t)>& last)
{
    constexpr double kExact = 1e-9;
    const auto near = [&](const HostPoint& p, double u) {
        const auto expected = reference(u);
        return std::abs(p.X() - expected(0)) <= kExact && std::abs(p.Y() - expected(1)) <= kExact;
    };
    std::vector<int> pieces;
    int start = 0; // the vertex at the span's start
    EXPECT_TRUE(near(curve.Item(0), spanEnds(0)));
    for (Eigen::DenseIndex i = 0; i + 1 < spanEnds.size(); ++i) {
        const auto s = static_cast<std::size_t>(i);
        const std::vector<HostPoint> shaping(
            points.begin() + static_cast<std::ptrdiff_t>(first(s)),
            points.begin() + static_cast<std::ptrdiff_t>(std::min(points.size(), last(s) + 1)));
        const double tolerance = CurveTolerance(HostPointList(shaping));
        const double u0 = spanEnds(i);
        const double u1 = spanEnds(i + 1);
        int m = 1;
        while (m <= kMaxSegmentsPerSpan && start + m < curve.Count() &&
               !near(curve.Item(start + m), u1)) {
            ++m;
        }
        if (m > kMaxSegmentsPerSpan || start + m >= curve.Count()) {
            ADD_FAILURE() << "span " << i << ": no vertex at its end";
            return pieces;
        }
        pieces.push_back(m);
        for (int k = 0; k < m; ++k) {
            const HostPoint& a = curve.Item(start + k);
            const HostPoint& b = curve.Item(start + k + 1);
            EXPECT_TRUE(near(a, u0 + (u1 - u0) * k / m)) << "span " << i << " sample " << k;
            if (m == kMaxSegmentsPerSpan) {
                continue; // capped: the tolerance need not hold
            }
            double worst = 0;
            for (int j = 1; j < 32; ++j) {
                const double u = u0 + (u1 - u0) * (k + j / 32.0) / m;
                worst = std::max(worst, DistanceToSegment(reference(u), a, b));
            }
            EXPECT_LE(worst, tolerance) << "span " << i << " piece " << k << " of " << m;
        }
        start += m;
    }
    EXPECT_EQ(start, curve.Count() - 1) << "vertices after the last span";
    return pieces;
}

// The curve through the points, checked against Eigen's dense fitting of the
// same chord-length parameters; returns the pieces of each span.
std::vector<int> ExpectThroughCurve(const std::vector<HostPoint>& points)
{
    const auto data = ToMatrix(points);
    Spline2::KnotVectorType u;
    Eigen::ChordLengths(data, u);
    const auto degree = std::min<Eigen::DenseIndex>(3, data.cols() - 1);
    const HostPointList list(points);
    return ExpectSamplesOf(
        BuildCurve(2, list), Eigen::SplineFitting<Spline2>::Interpolate(data, degree, u), u, points,
        [](std::size_t i) { return i == 0 ? 0 : i - 1; }, [](std::size_t i) { return i + 2; });
}

// The curve near the points (at least four), checked against Eigen's clamped
// B-spline with the points as control polygon and uniform knots; returns the
// pieces of each knot span.
std::vector<int> ExpectNearCurve(const std::vector<HostPoint>& points)
{
    const auto n = static_cast<Eigen::DenseIndex>(points.size());
    const Eigen::DenseIndex spans = n - 3;
    Spline2::KnotVectorType knots(n + 4);
    for (Eigen::DenseIndex i = 0; i < knots.size(); ++i) {
        knots(i) = static_cast<double>(std::clamp<Eigen::DenseIndex>(i - 3, 0, spans)) /
                   static_cast<double>(spans);
    }
    const Spline2::KnotVectorType spanEnds = knots.segment(3, spans + 1);
    const HostPointList list(points);
    return ExpectSamplesOf(
        BuildCurve(1, list), Spline2(knots, ToMatrix(points)), spanEnds, points,
        [](std::size_t s) { return s; }, [](std::size_t s) { return s + 3; });
}

// The curve through the points is the spline that Eigen's own dense fitting
// gives for the same chord-length parameters, drawn at equal steps between
// the parameters of consecutive points; cubic, or quadratic for three points.
TEST(CurveBuilder, ThroughCurveMatchesEigensInterpolation)
{
    const std::vector<std::vector<HostPoint>> cases{
        {{0, 0}, {2, 3}, {5, 4}, {7, 1}, {9, -2}, {12, 0}, {13, 5}},
        {{0, 0}, {10, 10}, {25, -3}},
        UnevenWave(300),
    };
    for (const auto& points : cases) {
        SCOPED_TRACE(points.size());
        ExpectThroughCurve(points);
    }
}

// The curve near the points is Eigen's clamped B-spline with the points as
// control polygon and uniform knots, drawn at equal steps in every knot span.
TEST(CurveBuilder, NearCurveMatchesEigensSpline)
{
    for (const auto& points : {UnevenWave(5), UnevenWave(300)}) {
        SCOPED_TRACE(points.size());
        ExpectNearCurve(points);
    }
}

// The density follows the bending: a hairpin turn is cut finely and still
// keeps within the tolerance, while the long straight stretches around it,
// and a line that hardly bends at all, get a piece or two per span.
TEST(CurveBuilder, PiecesFollowTheBending)
{
    std::vector<HostPoint> hairpin;
    for (int i = 0; i <= 10; ++i) {
        hairpin.emplace_back(i * 100.0, 0);
    }
    hairpin.emplace_back(1010, 10);
    for (int i = 10; i >= 0; --i) {
        hairpin.emplace_back(i * 100.0, 20);
    }
    std::vector<HostPoint> almostStraight;
    for (int i = 0; i < 30; ++i) {
        almostStraight.emplace_back(i * 50.0, (i % 3) * 0.02);
    }
    // A ten-thousandth of the size of the picks.
    EXPECT_DOUBLE_EQ(CurveTolerance(HostPointList(hairpin)), 1e-4 * std::hypot(1010.0, 20.0));
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        const auto expect = type == 1 ? ExpectNearCurve : ExpectThroughCurve;

        const auto bent = expect(hairpin);
        ASSERT_FALSE(bent.empty());
        const int most = *std::max_element(bent.begin(), bent.end());
        EXPECT_GE(most, 8) << "the turn is cut finely";
        EXPECT_LT(most, kMaxSegmentsPerSpan) << "the tolerance was checked, not capped";
        EXPECT_LE(bent.front(), 2) << "the straight stretch far from the turn";
        EXPECT_LE(bent.back(), 2) << "the straight stretch far from the turn";

        for (int pieces : expect(almostStraight)) {
            EXPECT_LE(pieces, 2);
        }
    }
}

// Points on a straight line give the straight line: the curve through them
// is just the points, with nothing added between them.
TEST(CurveBuilder, ThroughCurveOfCollinearPointsIsThePoints)
{
    const HostPointList points({{0, 0}, {10, 5}, {30, 15}, {36, 18}, {80, 40}});
    EXPECT_EQ(BuildCurve(2, points), points);
}

// The drawing does not depend on where the curve lies or on its units: a
// moved and scaled copy of the points gives the same number of vertices.
TEST(CurveBuilder, PiecesDoNotDependOnPositionOrSize)
{
    const auto points = UnevenWave(40);
    std::vector<HostPoint> moved;
    for (const auto& p : points) {
        moved.emplace_back(5e5 + p.X() * 1000, -3e4 + p.Y() * 1000);
    }
    for (int type : {1, 2}) {
        EXPECT_EQ(BuildCurve(type, HostPointList(points)).Count(),
                  BuildCurve(type, HostPointList(moved)).Count())
            << "type " << type;
    }
}

// A curve looks the same however long the pick goes on: a stretch in the
// middle of a 30,000-point wiggle is cut into the same pieces, at the same
// places, as that stretch picked alone with a few neighbours either side.
TEST(CurveBuilder, AStretchOfALongPickIsDrawnAsThatStretchAlone)
{
    std::vector<HostPoint> longPick;
    for (int i = 0; i < 30000; ++i) {
        longPick.emplace_back(i * 300.0, 1000 * std::sin(i * 0.9));
    }
    constexpr std::size_t kMiddle = 15000;
    constexpr std::size_t kReach = 15;
    const std::vector<HostPoint> alone(longPick.begin() + (kMiddle - kReach),
                                       longPick.begin() + (kMiddle + kReach + 2));
    // The vertices from pick kMiddle up to (not including) pick kMiddle + 1.
    const auto stretch = [&](const HostPointList& curve) {
        std::vector<HostPoint> inside;
        for (const auto& p : curve.Points()) {
            if (p.X() >= longPick[kMiddle].X() && p.X() < longPick[kMiddle + 1].X()) {
                inside.push_back(p);
            }
        }
        return inside;
    };
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        const auto ofLong = stretch(BuildCurve(type, HostPointList(longPick)));
        const auto ofAlone = stretch(BuildCurve(type, HostPointList(alone)));
        EXPECT_GE(ofAlone.size(), 4u) << "the stretch curves";
        ASSERT_EQ(ofLong.size(), ofAlone.size());
        for (std::size_t i = 0; i < ofLong.size(); ++i) {
            EXPECT_NEAR(ofLong[i].X(), ofAlone[i].X(), 1e-3) << i;
            EXPECT_NEAR(ofLong[i].Y(), ofAlone[i].Y(), 1e-3) << i;
        }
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

double PathLength(const std::vector<HostPoint>& points)
{
    double length = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        length += std::hypot(points[i].X() - points[i - 1].X(), points[i].Y() - points[i - 1].Y());
    }
    return length;
}

// How far the point is from the nearest point of the polyline through `path`.
double DistanceToPath(const HostPoint& p, const std::vector<HostPoint>& path)
{
    double nearest = std::hypot(p.X() - path.front().X(), p.Y() - path.front().Y());
    for (std::size_t i = 1; i < path.size(); ++i) {
        nearest = std::min(nearest,
                           DistanceToSegment(Eigen::Vector2d(p.X(), p.Y()), path[i - 1], path[i]));
    }
    return nearest;
}

// Picks nearly on top of one another (a vertex doubled by a snap, a
// double-click or a map's digitising) leave both curves where the picks
// are: no longer than the picks' own polyline by more than a little, no
// further from it than a fraction of a stretch, and where the curve of the
// same picks without the near one runs, give or take the gap between the
// two. Each row gives the picks and the same picks without the near one.
TEST(CurveBuilder, NearlyCoincidentPicksKeepTheCurveOnThePicks)
{
    const struct {
        const char* name;
        std::vector<HostPoint> picks;
        std::vector<HostPoint> without;
        double gap; // how far the point left out is from the one kept
    } rows[] = {
        {"a cluster of three",
         {{0, 0}, {100, 0}, {100.0001, 0}, {100.0001, 0.0001}, {200, 100}},
         {{0, 0}, {100, 0}, {200, 100}},
         1.5e-4},
        {"a millimetre aside on a straight line of 100 m steps",
         {{0, 0}, {100, 0}, {200, 0}, {200, 0.001}, {300, 0}, {400, 0}},
         {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}},
         0.001},
        {"a millimetre back",
         {{0, 0}, {100, 0}, {200, 0}, {199.999, 0}, {300, 0}, {400, 0}},
         {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}},
         0.001},
        {"a millimetre on at a bend",
         {{0, 0}, {100, 0}, {200, 50}, {200.001, 50}, {300, 0}, {400, 0}},
         {{0, 0}, {100, 0}, {200, 50}, {300, 0}, {400, 0}},
         0.001},
        {"at the start",
         {{0, 0}, {0.001, 0.0005}, {100, 0}, {200, 50}, {300, 0}},
         {{0, 0}, {100, 0}, {200, 50}, {300, 0}},
         0.0012},
        {"three at the start",
         {{0, 0}, {0.001, 0}, {0.001, 0.001}, {100, 0}, {200, 50}, {300, 0}},
         {{0, 0}, {100, 0}, {200, 50}, {300, 0}},
         0.0015},
        {"at the end",
         {{0, 0}, {100, 0}, {200, 50}, {300, 0}, {300.001, 0.001}},
         {{0, 0}, {100, 0}, {200, 50}, {300.001, 0.001}},
         0.0015},
        {"far from the origin",
         {{5e5, 5e5},
          {5e5 + 100, 5e5},
          {5e5 + 200, 5e5 + 50},
          {5e5 + 200, 5e5 + 50.001},
          {5e5 + 300, 5e5}},
         {{5e5, 5e5}, {5e5 + 100, 5e5}, {5e5 + 200, 5e5 + 50}, {5e5 + 300, 5e5}},
         0.001},
    };
    for (const auto& row : rows) {
        const double longest = LongestStep(row.picks);
        for (int type : {1, 2}) {
            SCOPED_TRACE(std::string(row.name) + ", type " + std::to_string(type));
            const auto curve = BuildCurve(type, HostPointList(row.picks)).Points();
            const auto alone = BuildCurve(type, HostPointList(row.without)).Points();
            EXPECT_LE(PathLength(curve), 1.2 * PathLength(row.picks));
            double fromPicks = 0;
            double fromAlone = 0;
            for (const auto& v : curve) {
                fromPicks = std::max(fromPicks, DistanceToPath(v, row.picks));
                fromAlone = std::max(fromAlone, DistanceToPath(v, alone));
            }
            EXPECT_LE(fromPicks, 0.25 * longest);
            EXPECT_LE(fromAlone, 10 * row.gap + CurveTolerance(HostPointList(row.picks)));
        }
    }
}

TEST(CurveBuilder, PolylineRemembersWhatItWasBuiltFrom)
{
    Polyline polyline;
    EXPECT_EQ(polyline.SourceCount(), 0);
    polyline.Build(2, HostPointList({{0, 0}, {0, 0}, {4, 4}, {8, 0}}));
    EXPECT_EQ(polyline.CurveType(), 2);
    EXPECT_EQ(polyline.SourceCount(), 4);
    EXPECT_EQ(polyline.CurvePoints(), BuildCurve(2, HostPointList({{0, 0}, {4, 4}, {8, 0}})));

    // A failed build leaves the polyline as it was.
    EXPECT_THROW(polyline.Build(7, HostPointList({{0, 0}, {1, 1}})), host::HostError);
    EXPECT_EQ(polyline.CurveType(), 2);
    EXPECT_EQ(polyline.SourceCount(), 4);
}

} // namespace
} // namespace quillane::cad

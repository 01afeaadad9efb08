// A legend line as GIS features: the leaves of its group in order, curves
// as line strings within the tolerance and exact at their ends, marks as
// their cross, the legend's attributes on each.
#include "cad/legend/LegendFeatures.h"
#include "cad/model/BuiltinHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

namespace quillane::cad {
namespace {

// Leaves layerName unset, so a test that expects layer names fills it in on the returned options.
LegendFeatureOptions Options(std::int32_t legend, double tolerance, std::string kind = {})
{
    LegendFeatureOptions options;
    options.legend = legend;
    options.kind = std::move(kind);
    options.arcTolerance = tolerance;
    return options;
}

// The label also becomes the test's name suffix, so it must be unique and use only letters, digits
// and underscores.
struct CurveCase {
    const char* label;
    double radius;
    double tolerance;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the struct
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const CurveCase& c)
{
    return out << c.label;
}

class CircleFeature : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CircleFeature, ClosedRingOnTheCircleWithinTheTolerance)
{
    const CurveCase& c = GetParam();
    BuiltinHost host;
    auto circle = host.NewCircle();
    circle->Center() = host::HostPoint(10.0, -5.0);
    circle->SetRadius(c.radius);
    const auto features = LegendFeatures(*circle, Options(1, c.tolerance));
    ASSERT_EQ(features.size(), 1u);
    const auto& points = features[0].points;
    // Eight pieces need nine points, since a closed ring repeats its first point as its last.
    ASSERT_GE(points.size(), 9u) << "at least eight pieces";
    EXPECT_EQ(points.front(), host::HostPoint(10.0 + c.radius, -5.0));
    EXPECT_EQ(points.back(), points.front());
    // Stops one short because each step looks at the piece from i to i + 1; the last point equals
    // the first, which is checked at i = 0.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const double r = std::hypot(points[i].X() - 10.0, points[i].Y() + 5.0);
        EXPECT_NEAR(r, c.radius, 1e-9 * c.radius);
        // The middle of each piece strays from the circle by its sagitta.
        const double mx = (points[i].X() + points[i + 1].X()) / 2.0 - 10.0;
        const double my = (points[i].Y() + points[i + 1].Y()) / 2.0 + 5.0;
        // A chord's middle lies inside the circle, so the difference is the sagitta itself; the
        // factor leaves room only for rounding.
        EXPECT_LE(c.radius - std::hypot(mx, my), c.tolerance * (1.0 + 1e-9));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CircleFeature,
                         ::testing::Values(CurveCase{"small_coarse", 0.7, 0.01},
                                           CurveCase{"metres_fine", 17.5, 0.0025},
                                           CurveCase{"tolerance_above_radius", 0.005, 0.01}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ArcFeature, RunsCounterClockwiseFromItsStartToItsEndExactly)
{
    BuiltinHost host;
    auto arc = host.NewArc();
    arc->Center() = host::HostPoint(0.0, 0.0);
    arc->StartPoint() = host::HostPoint(0.0, 2.0); // 90 degrees
    arc->EndPoint() = host::HostPoint(2.0, 0.0);   // 0 degrees: three quarters round
    arc->SetRadius(2.0);
    const auto features = LegendFeatures(*arc, Options(0, 0.001));
    ASSERT_EQ(features.size(), 1u);
    const auto& points = features[0].points;
    // The ends must be the arc's own points: a start computed as 2 * cos(90 degrees) comes out
    // near 1e-16 rather than 0.
    EXPECT_EQ(points.front(), arc->StartPoint());
    EXPECT_EQ(points.back(), arc->EndPoint());
    // Counter-clockwise from 90 degrees passes through 180 and 270.
    const auto& mid = points[points.size() / 2];
    // The sweep is 270 degrees, so its middle is at 90 + 135 = 225, which atan2 gives as -135.
    // Going clockwise would put it at +45. With an odd number of pieces the middle point is half a
    // step off, about 0.03 radians at this tolerance, hence the 0.05.
    EXPECT_NEAR(std::atan2(mid.Y(), mid.X()), -std::numbers::pi * 3.0 / 4.0, 0.05);
}

TEST(LegendFeatures, GroupWalkedInOrderWithTheLegendsAttributes)
{
    BuiltinHost host;
    auto legend = host.NewGroup();
    auto pattern = host.NewGroup();
    pattern->SetName("三角");
    auto line = host.NewLine();
    line->StartPoint() = host::HostPoint(0, 0);
    line->EndPoint() = host::HostPoint(1, 0);
    line->SetLayer(300);
    line->SetStyle1(1);
    line->SetStyle2(4);
    auto mark = host.NewMark();
    // Size 2 is the full width of the cross: its strokes run from 4 to 6 in both directions around
    // (5, 5).
    mark->Place(0, host::HostPoint(5, 5), 2.0, "");
    mark->SetLayer(7);
    pattern->Add(line);
    pattern->Add(mark);
    auto polyline = host.NewPolyline();
    host::HostPointList points;
    points.Add(0, 0);
    points.Add(3, 1);
    points.Add(6, 0);
    polyline->Build(0, points);
    polyline->SetLayer(300);
    polyline->SetPart(host::LegendPart::CentreLine);
    auto label = host.NewText();
    legend->Add(pattern);
    legend->Add(label); // a text gives no feature
    legend->Add(polyline);

    auto options = Options(3, 0.01, "水源かん養保安林");
    // Only layer 300 has a name, so the mark on layer 7 shows that an unnamed layer keeps its
    // number and gets an empty name.
    options.layerName = [](std::int32_t n) {
        return n == 300 ? std::string("保安林凡例") : std::string();
    };
    const auto features = LegendFeatures(*legend, options);
    // One for the line, two for the strokes of the mark, none for the text and one for the
    // polyline, which therefore comes at index 3.
    ASSERT_EQ(features.size(), 4u);
    EXPECT_EQ(features[0].points, (std::vector<host::HostPoint>{{0, 0}, {1, 0}}));
    EXPECT_EQ(features[0].style1, 1);
    EXPECT_EQ(features[0].style2, 4);
    EXPECT_EQ(features[0].layerName, "保安林凡例");
    EXPECT_EQ(features[1].points, (std::vector<host::HostPoint>{{4, 6}, {6, 4}}))
        << "the cross of the mark";
    EXPECT_EQ(features[2].points, (std::vector<host::HostPoint>{{4, 4}, {6, 6}}));
    EXPECT_EQ(features[1].layer, 7);
    EXPECT_EQ(features[1].layerName, "");
    EXPECT_EQ(features[3].points, polyline->CurvePoints().Points());
    // The part and the pattern as the drawing's writers give them.
    for (int i = 0; i < 3; ++i) {
        // Indices 0 to 2 are the leaves of the named inner group, both strokes of the mark
        // included.
        EXPECT_EQ(features[i].part, "pattern") << i;
        EXPECT_EQ(features[i].pattern, "三角") << i;
    }
    EXPECT_EQ(features[3].part, "centre line");
    // The polyline hangs directly in the legend's group, not in a named pattern.
    EXPECT_EQ(features[3].pattern, "");
    for (const auto& f : features) {
        EXPECT_EQ(f.legend, 3);
        EXPECT_EQ(f.kind, "水源かん養保安林");
        // Geometry that keeps no source: not known.
        EXPECT_EQ(f.curve, -1);
        EXPECT_EQ(f.mag, 0);
    }
    // A legend line that keeps its source carries its curve type and
    // magnification on every feature, and its whole source on the first.
    EXPECT_EQ(features[0].source, "");
    auto source = std::make_shared<host::LegendSource>();
    source->kind = "水源かん養保安林";
    // Two picks, unlike the three points of the drawn polyline, so the expected text can only come
    // from the source and not from the geometry.
    source->points = host::HostPointList({{0, 0}, {6, 0.5}});
    source->curve = 1;
    source->mag = 250;
    legend->SetSource(source);
    const auto sourced = LegendFeatures(*legend, options);
    ASSERT_EQ(sourced.size(), features.size());
    EXPECT_EQ(sourced[0].source, R"({"kind": "水源かん養保安林", "points": [[0, 0], [6, 0.5]], )"
                                 R"("curve": 1, "mag": 250, "dir": 0})");
    for (std::size_t i = 0; i < sourced.size(); ++i) {
        EXPECT_EQ(sourced[i].curve, 1);
        EXPECT_EQ(sourced[i].mag, 250);
        // Empty for every index but 0, so the source is not repeated on each piece of the same
        // legend line.
        EXPECT_EQ(sourced[i].source.empty(), i > 0) << i;
    }
}

} // namespace
} // namespace quillane::cad

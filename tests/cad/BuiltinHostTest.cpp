// The built-in host's drawings: application, layers, scale, snapping, views.
#include "cad/model/BuiltinHost.h"
#include "cad/primitives/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace quillane::cad {
namespace {

TEST(BuiltinHost, ApplicationOpensAndActivatesDrawings)
{
    BuiltinHost host;
    const auto app = host.NewApplication();
    // The application is one shared object: asking again gives the same one.
    EXPECT_EQ(app, host.NewApplication());
    EXPECT_EQ(app->Documents().Count(), 0);
    EXPECT_EQ(app->ActiveDocument(), nullptr);

    const auto first = app->Documents().Add("first");
    const auto second = app->Documents().Add("second");
    EXPECT_EQ(app->Documents().Count(), 2);
    // Adding a drawing also makes it the active one.
    EXPECT_EQ(app->ActiveDocument(), second);
    EXPECT_EQ(app->Documents().Item(0), first);
    // Indexes start at 0, so with two drawings 2 is the first one out of range.
    EXPECT_THROW(app->Documents().Item(2), host::HostError);

    first->Activate();
    EXPECT_EQ(app->ActiveDocument(), first);
    EXPECT_EQ(host.ActiveDocument().get(), first.get());

    app->SetVisible(true);
    EXPECT_TRUE(app->Visible());
}

TEST(BuiltinHost, NewDrawingStartsPlain)
{
    BuiltinHost host;
    const auto doc = host.AddDocument("図面");
    EXPECT_EQ(doc->Name(), "図面");
    EXPECT_EQ(doc->Scale().ScaleNumerator(), 1);
    EXPECT_EQ(doc->Scale().ScaleDenominator(), 1);
    EXPECT_EQ(doc->CurrentAttributes().CurrentLayer(), 0);
    EXPECT_TRUE(doc->NamedLayers().empty());
    EXPECT_EQ(doc->Primitives().Count(), 0);
}

TEST(BuiltinHost, ScaleIsAPositiveRatio)
{
    BuiltinHost host;
    const auto doc = host.AddDocument("d", 1, 500);
    EXPECT_EQ(doc->Scale().ScaleDenominator(), 500);
    doc->SetScale(2, 1);
    EXPECT_EQ(doc->Scale().ScaleNumerator(), 2);
    EXPECT_EQ(doc->Scale().ScaleDenominator(), 1);
    EXPECT_THROW(doc->SetScale(0, 1), host::HostError);
    EXPECT_THROW(doc->SetScale(1, -5), host::HostError);
    // The two refused calls left the scale at 2:1: both numbers are checked before either is
    // stored.
    EXPECT_EQ(doc->Scale().ScaleNumerator(), 2);
    EXPECT_THROW(host.AddDocument("bad", 1, 0), host::HostError);
    // The refused drawing was not added; only "d" is there.
    EXPECT_EQ(host.Documents().size(), 1u);
}

TEST(BuiltinHost, LayersAreNamedOneByOne)
{
    BuiltinHost host;
    const auto doc = host.AddDocument("d");
    auto& layers = doc->Layers();
    // QueryLayer answers 0 for a layer that has a name and -1 for one that has none, so its result
    // must not be read as a truth value.
    EXPECT_EQ(layers.QueryLayer(300), -1);
    layers.SetLayerName(300, "保安林凡例", 0);
    layers.SetLayerName(5, "five", 0);
    EXPECT_EQ(layers.QueryLayer(300), 0);
    EXPECT_EQ(layers.QueryLayer(301), -1);
    EXPECT_EQ(layers.LayerName(300), "保安林凡例");
    EXPECT_EQ(layers.LayerName(301), "");
    using Named = std::vector<std::pair<std::int32_t, std::string>>;
    // The list is ordered by layer number, not by the order of naming: 300 was named first but
    // comes after 5.
    EXPECT_EQ(doc->NamedLayers(), (Named{{5, "five"}, {300, "保安林凡例"}}));

    // An empty name takes the name away, and the layer then answers like one never named.
    layers.SetLayerName(5, "", 0);
    EXPECT_EQ(layers.QueryLayer(5), -1);
    EXPECT_THROW(layers.SetLayerName(-1, "x", 0), host::HostError);

    doc->CurrentAttributes().SetCurrentLayer(12);
    EXPECT_EQ(doc->CurrentAttributes().CurrentLayer(), 12);
    EXPECT_THROW(doc->CurrentAttributes().SetCurrentLayer(-3), host::HostError);
}

// An operation name belongs to the primitives added while it is set. The line was added before any
// name was set and keeps the empty one; the group and the circle both get "Quillane".
TEST(BuiltinHost, PrimitivesKeepTheirOperationNames)
{
    BuiltinHost host;
    const auto doc = host.AddDocument("d");
    auto& primitives = doc->Primitives();
    primitives.Add(host.NewLine());
    primitives.SetOperationName("Quillane");
    primitives.Add(host.NewGroup());
    primitives.Add(host.NewCircle());
    ASSERT_EQ(primitives.Count(), 3);
    EXPECT_EQ(primitives.OperationName(0), "");
    EXPECT_EQ(primitives.OperationName(1), "Quillane");
    EXPECT_EQ(primitives.OperationName(2), "Quillane");
    EXPECT_THROW(primitives.Item(3), host::HostError);
    EXPECT_THROW(primitives.OperationName(-1), host::HostError);
    EXPECT_THROW(primitives.Add(nullptr), host::HostError);
    EXPECT_NO_THROW(primitives.ResetState(0));
    EXPECT_THROW(primitives.ResetState(1), host::HostError);

    // RemoveLast hands the removed primitive back to the caller, newest first, and gives null once
    // the drawing is empty.
    const auto removed = doc->RemoveLast();
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->Kind(), host::PrimitiveKind::Circle);
    EXPECT_EQ(primitives.Count(), 2);
    doc->RemoveLast();
    doc->RemoveLast();
    EXPECT_EQ(doc->RemoveLast(), nullptr);
}

TEST(BuiltinHost, ViewGivesTheSameDrawingEachTime)
{
    BuiltinHost host;
    const auto a = host.AddDocument("a");
    const auto b = host.AddDocument("b");
    // View() returns a reference, so comparing addresses shows that it is one lasting object and
    // not a new one for each call.
    EXPECT_EQ(&a->View(), &a->View());
    EXPECT_EQ(a->View().Document(), a->View().Document());
    EXPECT_EQ(a->View().Document().get(), a.get());
    EXPECT_NE(a->View().Document(), b->View().Document());
}

TEST(BuiltinHost, ClosingADrawingActivatesTheLastOpenOne)
{
    BuiltinHost host;
    const auto a = host.AddDocument("a");
    const auto b = host.AddDocument("b");
    const auto c = host.AddDocument("c");
    // The closed drawing was the active one, so the last of those still open, b, takes its place.
    host.CloseDocument(c);
    EXPECT_EQ(host.ActiveDocument(), b);
    EXPECT_EQ(host.Documents().size(), 2u);
    host.SetActiveDocument(a);
    // Here the closed drawing is not the active one, and a stays active although b came later in
    // the list.
    host.CloseDocument(b);
    EXPECT_EQ(host.ActiveDocument(), a);
    // The shared pointer keeps c alive after closing, but the host no longer holds it and it
    // cannot be made active again.
    EXPECT_THROW(c->Activate(), host::HostError);
    host.CloseDocument(a);
    EXPECT_EQ(host.ActiveDocument(), nullptr);
}

// The inner block destroys the host while the drawing and the application are still held. What the
// drawing holds itself, its name and primitives, goes on working; what needs the host throws
// HostError instead of reaching into a destroyed object.
TEST(BuiltinHost, DrawingAndApplicationOutliveTheHostSafely)
{
    std::shared_ptr<BuiltinDocument> doc;
    std::shared_ptr<host::HostApplication> app;
    {
        BuiltinHost host;
        doc = host.AddDocument("kept");
        doc->Primitives().Add(host.NewLine());
        app = host.NewApplication();
    }
    EXPECT_EQ(doc->Name(), "kept");
    EXPECT_EQ(doc->Primitives().Count(), 1);
    EXPECT_THROW(doc->Activate(), host::HostError);
    host::HostPoint p(1, 1);
    // Snapping follows settings kept by the host, so it cannot be done without one.
    EXPECT_THROW(doc->Snap().SnapPoint(p, doc->View()), host::HostError);
    EXPECT_THROW(app->Documents().Count(), host::HostError);
    // The line is built directly, as there is no host left to make it.
    EXPECT_NO_THROW(doc->Primitives().Add(std::make_shared<Line>()));
}

// ------------------------------------------------------------------- snapping

struct SnapCase {
    const char* name;
    // In order: the mode, the grid spacing and the tolerance within which a target attracts the
    // point.
    SnapSettings settings;
    host::HostPoint in;
    // What SnapPoint must return. Finding no target is still usable; only Reject gives false.
    bool usable;
    host::HostPoint out;
    friend void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.name; }
};

class Snapping : public ::testing::TestWithParam<SnapCase> {};

TEST_P(Snapping, MovesThePointAsSet)
{
    const auto& c = GetParam();
    BuiltinHost host;
    const auto doc = host.AddDocument("d");
    // End points to snap to: a line inside a group, a polyline, an arc.
    auto group = host.NewGroup();
    auto line = host.NewLine();
    line->StartPoint() = {10, 10};
    line->EndPoint() = {20, 10};
    group->Add(line);
    doc->Primitives().Add(group);
    auto polyline = host.NewPolyline();
    polyline->Build(0, host::HostPointList({{0, 5}, {3, 3}, {5, 0}}));
    doc->Primitives().Add(polyline);
    auto circle = host.NewCircle();
    circle->Center() = {30, 30};
    doc->Primitives().Add(circle);

    host.SetSnapping(c.settings);
    // SnapPoint moves its argument in place, so it works on a copy and the case stays as given.
    host::HostPoint p = c.in;
    EXPECT_EQ(doc->Snap().SnapPoint(p, doc->View()), c.usable);
    EXPECT_EQ(p, c.out);
    // -0.0 equals 0.0, so the comparison above cannot see a negative zero; the sign bit has to be
    // asked for.
    EXPECT_FALSE(std::signbit(p.X()));
}

// Grid cases round each coordinate to a multiple of the spacing: with 5, 7.6 is 1.52 steps and
// goes to 10, -12.4 is -2.48 steps and goes to -10. In the end point cases (19.7, 10.2) lies about
// 0.36 from (20, 10), inside a tolerance of 0.5 but outside 0.1. With a tolerance of 20, (12, 10)
// has several ends in reach and takes (10, 10), 2 away. nextafter(5.0, 0.0) is the largest double
// below 5, the smallest step that puts a target at distance 5 out of reach.
INSTANTIATE_TEST_SUITE_P(
    Modes, Snapping,
    ::testing::Values(
        SnapCase{"Free", {SnapMode::Free, 1, 0}, {1.25, 2.5}, true, {1.25, 2.5}},
        SnapCase{"Reject", {SnapMode::Reject, 1, 0}, {1.25, 2.5}, false, {1.25, 2.5}},
        SnapCase{"GridUnit", {SnapMode::Grid, 1, 0}, {1.4, 2.6}, true, {1, 3}},
        SnapCase{"GridFive", {SnapMode::Grid, 5, 0}, {7.6, -12.4}, true, {10, -10}},
        SnapCase{"GridHalfWay", {SnapMode::Grid, 2, 0}, {3, 4.9}, true, {4, 4}},
        SnapCase{"GridNoNegativeZero", {SnapMode::Grid, 1, 0}, {-0.2, 0.3}, true, {0, 0}},
        SnapCase{"EndpointsInGroup", {SnapMode::Endpoints, 1, 0.5}, {19.7, 10.2}, true, {20, 10}},
        SnapCase{"EndpointsPolylineEnd", {SnapMode::Endpoints, 1, 1}, {5.5, 0.5}, true, {5, 0}},
        SnapCase{"EndpointsNotInnerVertex", {SnapMode::Endpoints, 1, 1}, {3, 3}, true, {3, 3}},
        SnapCase{"EndpointsNearestWins", {SnapMode::Endpoints, 1, 20}, {12, 10}, true, {10, 10}},
        SnapCase{
            "EndpointsOutOfReach", {SnapMode::Endpoints, 1, 0.1}, {19.7, 10.2}, true, {19.7, 10.2}},
        SnapCase{"EndpointsCircleHasNone", {SnapMode::Endpoints, 1, 2}, {30, 30}, true, {30, 30}},
        // "Within T" takes in what lies at T exactly (3-4-5: no rounding),
        // and nothing a hair beyond it.
        SnapCase{
            "EndpointsExactlyAtTolerance", {SnapMode::Endpoints, 1, 5}, {13, 14}, true, {10, 10}},
        SnapCase{"EndpointsJustBeyondTolerance",
                 {SnapMode::Endpoints, 1, std::nextafter(5.0, 0.0)},
                 {13, 14},
                 true,
                 {13, 14}},
        SnapCase{"VertexExactlyAtTolerance", {SnapMode::Vertex, 1, 5}, {13, 14}, true, {10, 10}},
        SnapCase{"VertexJustBeyondTolerance",
                 {SnapMode::Vertex, 1, std::nextafter(5.0, 0.0)},
                 {13, 14},
                 true,
                 {13, 14}},
        SnapCase{"LineExactlyAtTolerance", {SnapMode::Line, 1, 5}, {15, 15}, true, {15, 10}},
        SnapCase{"LineJustBeyondTolerance",
                 {SnapMode::Line, 1, std::nextafter(5.0, 0.0)},
                 {15, 15},
                 true,
                 {15, 15}}),
    [](const auto& info) { return std::string(info.param.name); });

// A drawing layer hidden on screen is no snap target in any mode; shown
// again, it is.
class HiddenLayerSnapping : public ::testing::TestWithParam<SnapMode> {};

TEST_P(HiddenLayerSnapping, PassesOverTheHiddenLayer)
{
    BuiltinHost host;
    const auto doc = host.AddDocument("d");
    auto hidden = host.NewLine();
    hidden->StartPoint() = {0, 0};
    hidden->EndPoint() = {10, 0};
    // The layer is set on the line inside the group, not on the group, so hiding must be looked up
    // for each member.
    hidden->SetLayer(5);
    auto group = host.NewGroup();
    group->Add(hidden);
    doc->Primitives().Add(group);
    auto shown = host.NewLine();
    shown->StartPoint() = {10, 3};
    shown->EndPoint() = {20, 3};
    shown->SetLayer(7);
    doc->Primitives().Add(shown);
    // A tolerance of 5 keeps both lines in reach of the test point: the hidden one is 0.5 away and
    // the shown one 2.5.
    host.SetSnapping({GetParam(), 1, 5});

    // Takes the point by value and returns it as moved, so each call starts from the same place.
    const auto snap = [&](host::HostPoint p) {
        doc->Snap().SnapPoint(p, doc->View());
        return p;
    };
    // The point stands straight above the line's end at x = 10, so the nearest end, vertex and
    // point on the line are all (10, 0). The same holds for (10, 3) on the other line, which lets
    // one set of expected values serve all three modes.
    EXPECT_EQ(snap({10, 0.5}), host::HostPoint(10, 0));
    doc->SetLayerShown(5, false);
    EXPECT_FALSE(doc->LayerShown(5));
    EXPECT_TRUE(doc->LayerShown(7));
    // The nearest that is left: the shown line's end point.
    EXPECT_EQ(snap({10, 0.5}), host::HostPoint(10, 3));
    doc->SetLayerShown(5, true);
    EXPECT_EQ(snap({10, 0.5}), host::HostPoint(10, 0));
    // Hiding is no change to the drawing.
    EXPECT_EQ(doc->Primitives().Count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, HiddenLayerSnapping,
                         ::testing::Values(SnapMode::Endpoints, SnapMode::Vertex, SnapMode::Line),
                         [](const auto& info) {
                             // Test names must be unique within the suite, so a mode added to the
                             // values above needs a case of its own; the default would name it
                             // "Line" a second time.
                             switch (info.param) {
                             case SnapMode::Endpoints:
                                 return std::string("Endpoints");
                             case SnapMode::Vertex:
                                 return std::string("Vertex");
                             default:
                                 return std::string("Line");
                             }
                         });

TEST(BuiltinHost, SnapSettingsAreChecked)
{
    BuiltinHost host;
    EXPECT_THROW(host.SetSnapping({SnapMode::Grid, 0, 0}), host::HostError);
    // NaN compares false with every number, so a plain test for grid <= 0 would let it through.
    EXPECT_THROW(host.SetSnapping({SnapMode::Grid, NAN, 0}), host::HostError);
    EXPECT_THROW(host.SetSnapping({SnapMode::Endpoints, 1, -1}), host::HostError);
    // None of the refused settings took hold, not even their mode: the host still has the Free it
    // began with.
    EXPECT_EQ(host.Snapping().mode, SnapMode::Free);
    host.SetSnapping({SnapMode::Grid, 0.5, 0});
    EXPECT_EQ(host.Snapping().grid, 0.5);
}

} // namespace
} // namespace quillane::cad

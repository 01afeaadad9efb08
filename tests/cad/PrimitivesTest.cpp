// The built-in primitives: independent copies, moving and turning groups.
#include "cad/primitives/Primitives.h"
#include "cad/model/BuiltinHost.h"

#include <gtest/gtest.h>

#include <numbers>

namespace quillane::cad {
namespace {

// Exercises the primitives on their own and through groups: a deep copy must be cut off from its
// source, a transform on an outer group must reach members of inner groups, bad members and
// indexes must throw, and the host must make each kind and whole batches of lines. Transformed
// coordinates go through this helper's tolerance of 1e-12, since turning by an angle in radians
// rounds; values that are merely carried over are compared exactly.
void ExpectNear(const host::HostPoint& actual, double x, double y)
{
    EXPECT_NEAR(actual.X(), x, 1e-12);
    EXPECT_NEAR(actual.Y(), y, 1e-12);
}

// The layer and style codes are arbitrary but distinct, so a copy that drops or swaps one shows
// up.
std::shared_ptr<Line> MakeLine(double x0, double y0, double x1, double y1)
{
    auto line = std::make_shared<Line>();
    line->StartPoint() = {x0, y0};
    line->EndPoint() = {x1, y1};
    line->SetLayer(300);
    line->SetStyle1(1);
    line->SetStyle2(7);
    return line;
}

TEST(Primitives, CopyOfAGroupSharesNothing)
{
    auto inner = std::make_shared<Group>();
    auto line = MakeLine(0, 0, 1, 0);
    inner->Add(line);
    auto polyline = std::make_shared<Polyline>();
    polyline->Build(0, host::HostPointList({{0, 0}, {1, 1}}));
    inner->Add(polyline);
    Group outer;
    outer.Add(inner);

    // The group is nested two deep, so copying only the outer member list would still share the
    // inner group and fail below.
    const auto copy = outer.Copy();
    ASSERT_EQ(copy->Count(), 1);
    const auto& copiedInner = static_cast<const host::HostGroup&>(*copy->Item(0));
    // A different address alone does not prove independence; the edits that follow test the
    // contents too.
    EXPECT_NE(copiedInner.Item(0).get(), line.get());

    // Changing the original after copying leaves the copy as it was.
    line->StartPoint().SetX(5);
    line->SetLayer(1);
    polyline->CurvePoints().Item(1).SetY(9);
    // Grows the original inner group to three members, while the copy must still count two.
    inner->Add(MakeLine(2, 2, 3, 3));

    const auto& copiedLine = static_cast<const host::HostLine&>(*copiedInner.Item(0));
    EXPECT_EQ(copiedLine.StartPoint(), host::HostPoint(0, 0));
    EXPECT_EQ(copiedLine.Layer(), 300);
    EXPECT_EQ(copiedLine.Style2(), 7);
    const auto& copiedPolyline = static_cast<const host::HostPolyline&>(*copiedInner.Item(1));
    EXPECT_EQ(copiedPolyline.CurvePoints().Item(1), host::HostPoint(1, 1));
    // Build was given two points, and the copy has to carry that source count along with the curve
    // points.
    EXPECT_EQ(copiedPolyline.SourceCount(), 2);
    EXPECT_EQ(copiedInner.Count(), 2);
}

// The members are kept in local pointers and read after the outer group is transformed, so this
// also relies on Add holding the same objects rather than copies.
TEST(Primitives, MoveAndRotateReachNestedMembers)
{
    auto inner = std::make_shared<Group>();
    inner->Add(MakeLine(1, 0, 2, 0));
    auto circle = std::make_shared<Circle>();
    circle->Center() = {1, 1};
    circle->SetRadius(0.5);
    inner->Add(circle);
    auto arc = std::make_shared<Arc>();
    arc->Center() = {0, 0};
    arc->StartPoint() = {1, 0};
    arc->EndPoint() = {0, 1};
    arc->SetRadius(1);
    auto mark = std::make_shared<Mark>();
    mark->Place(0, {3, 0}, 2, "");
    auto text = std::make_shared<Label>();
    text->Position() = {0, -1};
    auto polyline = std::make_shared<Polyline>();
    polyline->Build(0, host::HostPointList({{1, 0}, {1, 2}}));
    Group outer;
    outer.Add(inner);
    outer.Add(arc);
    outer.Add(mark);
    outer.Add(text);
    outer.Add(polyline);

    // A quarter turn about (1, 0), then a move by (10, 20).
    outer.Rotate({1, 0}, host::HostAngle().FromRadians(std::numbers::pi / 2));
    // Together the two steps take (x, y) to (11 - y, 19 + x). The circle's centre (1, 1) turns to
    // (0, 0) and moves to (10, 20). The order matters: moving first would turn the shifted points
    // about (1, 0) and land elsewhere.
    outer.Move(10, 20);

    const auto& line = static_cast<const host::HostLine&>(*inner->Item(0));
    ExpectNear(line.StartPoint(), 11, 20);
    ExpectNear(line.EndPoint(), 11, 21);
    ExpectNear(circle->Center(), 10, 20);
    // Turning and moving keep sizes, so the radius, and the mark's size below, must be exactly
    // unchanged.
    EXPECT_EQ(circle->Radius(), 0.5);
    ExpectNear(arc->Center(), 11, 19);
    ExpectNear(arc->StartPoint(), 11, 20);
    ExpectNear(arc->EndPoint(), 10, 19);
    ExpectNear(mark->Position(), 11, 22);
    EXPECT_EQ(mark->Size(), 2);
    ExpectNear(text->Position(), 12, 19);
    ExpectNear(polyline->CurvePoints().Item(0), 11, 20);
    ExpectNear(polyline->CurvePoints().Item(1), 9, 20);
}

TEST(Primitives, GroupRefusesEmptyMembersAndBadIndexes)
{
    Group group;
    EXPECT_THROW(group.Add(nullptr), host::HostError);
    // An empty group has no valid index, not even 0.
    EXPECT_THROW(group.Item(0), host::HostError);
    group.Add(MakeLine(0, 0, 1, 1));
    // Indexes start at 0, so with one member 1 is already past the end.
    EXPECT_THROW(group.Item(1), host::HostError);
    EXPECT_THROW(group.Item(-1), host::HostError);
}

TEST(Primitives, FactoryMakesEveryKind)
{
    BuiltinHost host;
    EXPECT_EQ(host.NewLine()->Kind(), host::PrimitiveKind::Line);
    EXPECT_EQ(host.NewCircle()->Kind(), host::PrimitiveKind::Circle);
    EXPECT_EQ(host.NewArc()->Kind(), host::PrimitiveKind::Arc);
    EXPECT_EQ(host.NewMark()->Kind(), host::PrimitiveKind::Mark);
    EXPECT_EQ(host.NewPolyline()->Kind(), host::PrimitiveKind::Polyline);
    EXPECT_EQ(host.NewGroup()->Kind(), host::PrimitiveKind::Group);
    EXPECT_EQ(host.NewText()->Kind(), host::PrimitiveKind::Text);
    const auto polyline = host.NewPolyline();
    // A new polyline starts with no points until Build fills it.
    EXPECT_EQ(polyline->SourceCount(), 0);
    EXPECT_EQ(polyline->CurvePoints().Count(), 0);
}

// Lines made at once are as many independent lines as asked for, each
// still whole while it is held after the others have gone.
TEST(Primitives, LinesMadeAtOnceAreIndependent)
{
    BuiltinHost host;
    // Asking for none gives an empty list rather than an error.
    EXPECT_TRUE(host.NewLines(0).empty());
    auto lines = host.NewLines(3);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each line gets its own end point and layer, so storage shared between lines would show
        // as a wrong value.
        lines[i]->EndPoint() = {static_cast<double>(i), 1.0};
        lines[i]->SetLayer(static_cast<std::int32_t>(i));
    }
    // Copied before the move, so it must keep the end point (1, 1) while the original goes to (11,
    // 1).
    const auto copy = lines[1]->Copy();
    lines[1]->Move(10, 0);
    // Holding one pointer across the clear checks that a line made in a batch outlives its
    // siblings and the list; its end point and layer are read only afterwards.
    std::shared_ptr<host::HostLine> kept = lines[2];
    lines.clear();
    ExpectNear(kept->EndPoint(), 2.0, 1.0);
    EXPECT_EQ(kept->Layer(), 2);
    ExpectNear(copy->EndPoint(), 1.0, 1.0);
    EXPECT_EQ(kept->Kind(), host::PrimitiveKind::Line);
}

} // namespace
} // namespace quillane::cad

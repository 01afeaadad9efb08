// Stamping pattern copies: which piece gets which entry, the turn before
// the move about (0, 0), blanks, and the untouched pattern groups.
#include "geometry/StampPatterns.h"

#include "geometry/M_Calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillane::geometry {
namespace {

using host::HostPoint;
using host::HostPointList;

// What was done to a group, in order.
struct Operation {
    // Tells how to read a and b below.
    enum Kind { Rotate, Move } kind;
    double a; // Rotate: centre x; Move: dx
    double b; // Rotate: centre y; Move: dy
    // Rotate: the turn in radians; a Move is logged with 0.
    double angle;
};

// A group that records what is done to it; its copies carry its name and
// a log of their own.
class RecordingGroup final : public host::HostGroup {
public:
    explicit RecordingGroup(std::string name) : name(std::move(name)) {}

    host::PrimitiveKind Kind() const override { return host::PrimitiveKind::Group; }
    std::int32_t Layer() const override { return 0; }
    // The setters drop their value: stamping is judged here by the log and the members alone.
    void SetLayer(std::int32_t) override {}
    std::int32_t Style1() const override { return 0; }
    void SetStyle1(std::int32_t) override {}
    std::int32_t Style2() const override { return 0; }
    void SetStyle2(std::int32_t) override {}

    void Add(std::shared_ptr<host::HostPrimitive> primitive) override
    {
        members.push_back(std::move(primitive));
    }
    std::int32_t Count() const override { return static_cast<std::int32_t>(members.size()); }
    const std::shared_ptr<host::HostPrimitive>& Item(std::int32_t i) const override
    {
        // at() throws for an index out of range, a negative one included, so a test that asks for
        // too much fails instead of reading stray memory.
        return members.at(static_cast<std::size_t>(i));
    }
    std::shared_ptr<host::HostPrimitive> CopyPrimitive() const override
    {
        // Counted on the group being copied, not on the copy, so a pattern group knows how many
        // copies were made of it, even those that were not added anywhere.
        ++copiesMade;
        auto copy = std::make_shared<RecordingGroup>(name);
        // The members are shared, not copied in turn; the log is left empty, so it holds just what
        // is done to this copy.
        copy->members = members;
        return copy;
    }
    // Nothing is moved, only noted; where a copy would lie has to be read from its log.
    void Move(double dx, double dy) override { log.push_back({Operation::Move, dx, dy, 0}); }
    void Rotate(const HostPoint& centre, double angle) override
    {
        log.push_back({Operation::Rotate, centre.X(), centre.Y(), angle});
    }

    std::string name;
    std::vector<std::shared_ptr<host::HostPrimitive>> members;
    std::vector<Operation> log;
    // Mutable because CopyPrimitive is const and still has to count.
    mutable int copiesMade = 0;
};

const RecordingGroup& Member(const RecordingGroup& group, int i)
{
    // A reference cast: a member of another type throws std::bad_cast and fails the test.
    return dynamic_cast<const RecordingGroup&>(*group.Item(i));
}

std::vector<std::string> MemberNames(const RecordingGroup& group)
{
    std::vector<std::string> names;
    for (int i = 0; i < group.Count(); ++i) {
        names.push_back(Member(group, i).name);
    }
    return names;
}

// Cut points 10 apart along +X, one more than there are pieces: Straight(6) gives seven points,
// from x = 0 to x = 50 for the starts and 60 for the last end.
HostPointList Straight(int pieces)
{
    HostPointList cuts;
    for (int i = 0; i <= pieces; ++i) {
        cuts.Add(10.0 * i, 0);
    }
    return cuts;
}

TEST(StampPatternsTest, BlanksLeaveTheirPieceBareButTakeTheirTurn)
{
    auto a = std::make_shared<RecordingGroup>("A");
    auto b = std::make_shared<RecordingGroup>("B");
    RecordingGroup legend("legend");
    StampPatterns(legend, {a, nullptr, b}, Straight(6));

    // Six pieces take the entries A, blank, B, A, blank, B in turn, so four copies remain.
    EXPECT_EQ(MemberNames(legend), (std::vector<std::string>{"A", "B", "A", "B"}));
    // Pieces 1, 3, 4 and 6 begin at x = 0, 20, 30 and 50.
    const double starts[] = {0, 20, 30, 50};
    for (int i = 0; i < 4; ++i) {
        const auto& log = Member(legend, i).log;
        ASSERT_EQ(log.size(), 2u);
        // Entry 0 of the log is the turn, entry 1 the move, and the move's dx is the x of the
        // piece's first cut point.
        EXPECT_EQ(log[1].kind, Operation::Move);
        EXPECT_EQ(log[1].a, starts[i]);
    }
}

TEST(StampPatternsTest, SingleEntryOnEveryPiece)
{
    auto a = std::make_shared<RecordingGroup>("A");
    RecordingGroup legend("legend");
    StampPatterns(legend, {a}, Straight(3));
    EXPECT_EQ(MemberNames(legend), (std::vector<std::string>{"A", "A", "A"}));
}

TEST(StampPatternsTest, FewerThanTwoCutPointsStampNothing)
{
    auto a = std::make_shared<RecordingGroup>("A");
    // No point and one point: neither bounds a piece.
    for (const auto& cuts : {HostPointList(), HostPointList({{3, 4}})}) {
        RecordingGroup legend("legend");
        StampPatterns(legend, {a}, cuts);
        EXPECT_EQ(legend.Count(), 0);
    }
    // Not even a copy that is thrown away.
    EXPECT_EQ(a->copiesMade, 0);
}

// from and to are the two cut points of a single piece; angle is the direction from the one to the
// other.
struct PieceCase {
    const char* name;
    HostPoint from, to;
    double angle;
    friend void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }
};

class StampPieceTest : public testing::TestWithParam<PieceCase> {};

TEST_P(StampPieceTest, TurnsAboutTheOriginThenMovesOntoTheFirstCut)
{
    const auto& c = GetParam();
    auto a = std::make_shared<RecordingGroup>("A");
    RecordingGroup legend("legend");
    StampPatterns(legend, {a}, HostPointList({c.from, c.to}));
    ASSERT_EQ(legend.Count(), 1);
    const auto& log = Member(legend, 0).log;
    ASSERT_EQ(log.size(), 2u);
    // The order matters: the turn is about (0, 0), so a copy already moved would swing away from
    // its cut point. For Downwards, (5, 5) turned by 3 * M_PI / 2 would land on (5, -5).
    EXPECT_EQ(log[0].kind, Operation::Rotate);
    EXPECT_EQ(log[0].a, 0.0);
    EXPECT_EQ(log[0].b, 0.0);
    // The angle is computed and may differ in the last places; centre and move are passed on as
    // they are, hence exact.
    EXPECT_DOUBLE_EQ(log[0].angle, c.angle);
    EXPECT_EQ(log[1].kind, Operation::Move);
    EXPECT_EQ(log[1].a, c.from.X());
    EXPECT_EQ(log[1].b, c.from.Y());
}

// Diagonal runs by (-3, -3), into the third quadrant, so its angle is 5 * M_PI / 4 and not M_PI /
// 4, which the bare slope would give.
INSTANTIATE_TEST_SUITE_P(Pieces, StampPieceTest,
                         testing::Values(PieceCase{"AlongPlusX", {0, 0}, {10, 0}, 0.0},
                                         PieceCase{"Downwards", {5, 5}, {5, 0}, 3 * M_PI / 2},
                                         PieceCase{"Diagonal", {1, 1}, {-2, -2}, 5 * M_PI / 4},
                                         // The chord, not the path's tangent: a short last piece
                                         // turned towards the last vertex.
                                         PieceCase{"ShortLastPiece", {90, 0}, {93, 3}, M_PI / 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StampPatternsTest, PatternGroupsStayUntouched)
{
    auto a = std::make_shared<RecordingGroup>("A");
    // A member of its own, so that a change to the pattern's contents would show in Count().
    a->Add(std::make_shared<RecordingGroup>("member"));
    const std::vector<std::shared_ptr<host::HostGroup>> colGroup{a, nullptr};

    RecordingGroup first("first");
    RecordingGroup second("second");
    StampPatterns(first, colGroup, Straight(4));
    StampPatterns(second, colGroup, Straight(4));

    EXPECT_TRUE(a->log.empty());
    EXPECT_EQ(a->Count(), 1);
    // Four pieces with every second one blank make two copies a run, and there are two runs.
    EXPECT_EQ(a->copiesMade, 4);
    ASSERT_EQ(first.Count(), 2);
    ASSERT_EQ(second.Count(), 2);
    // Each run has copies of its own; a shared one would be turned and moved twice.
    EXPECT_NE(first.Item(0), second.Item(0));
    EXPECT_NE(first.Item(0).get(), a.get());
}

TEST(StampPatternsTest, EmptySequenceIsRefused)
{
    RecordingGroup legend("legend");
    // With no entry there is nothing to take in turn, even though the cut points are good; a
    // single blank entry is another matter.
    EXPECT_THROW(StampPatterns(legend, {}, Straight(2)), std::invalid_argument);
}

TEST(StampPatternsTest, EqualCutPointsFailAndKeepTheCopiesMadeSoFar)
{
    auto a = std::make_shared<RecordingGroup>("A");
    RecordingGroup legend("legend");
    // The first piece, (0, 0) to (10, 0), is stamped; the second begins and ends at (10, 0) and
    // has no direction.
    EXPECT_THROW(StampPatterns(legend, {a}, HostPointList({{0, 0}, {10, 0}, {10, 0}})),
                 ArithmeticError);
    EXPECT_EQ(legend.Count(), 1);
    // The failing piece's copy was made before its direction was asked for,
    // and was not added.
    EXPECT_EQ(a->copiesMade, 2);
}

TEST(StampPatternsTest, BlankPiecesNeedNoDirection)
{
    // The equal cut points bound a blank piece, which is never turned.
    auto a = std::make_shared<RecordingGroup>("A");
    RecordingGroup legend("legend");
    // The cut points that throw in the test above pass here, because the second piece falls to the
    // blank entry.
    StampPatterns(legend, {a, nullptr}, HostPointList({{0, 0}, {10, 0}, {10, 0}}));
    EXPECT_EQ(legend.Count(), 1);
}

} // namespace
} // namespace quillane::geometry

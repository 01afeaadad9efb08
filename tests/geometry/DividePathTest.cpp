// Cutting the path at the pitch lengths: the cut points, the overwritten
// vertices, the end rule, the progress prompt and the refused pitch lists.
#include "geometry/DividePath.h"

#include "geometry/M_Calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillane::geometry {
namespace {

using host::HostPoint;
using host::HostPointList;

class RecordingPrompt : public host::PromptSink {
public:
    void SetPrompt(std::string_view text) override { prompts.emplace_back(text); }
    std::vector<std::string> prompts;
};

std::string Prompt(int percent)
{
    return "座標計算中...(" + std::to_string(percent) + "%)";
}

void ExpectPoints(const HostPointList& actual, const std::vector<HostPoint>& expected,
                  const char* what)
{
    ASSERT_EQ(actual.Count(), static_cast<int>(expected.size())) << what << "s";
    for (int i = 0; i < actual.Count(); ++i) {
        const auto& e = expected[static_cast<std::size_t>(i)];
        EXPECT_NEAR(actual.Item(i).X(), e.X(), 1e-12) << what << " " << i;
        EXPECT_NEAR(actual.Item(i).Y(), e.Y(), 1e-12) << what << " " << i;
    }
}

struct DivideCase {
    const char* name;
    std::vector<HostPoint> path;
    std::vector<double> pitches;
    std::vector<HostPoint> cuts;
    std::vector<HostPoint> pathAfter;
    friend void PrintTo(const DivideCase& c, std::ostream* os) { *os << c.name; }
};

class DividePathTest : public testing::TestWithParam<DivideCase> {};

TEST_P(DividePathTest, CutsAtTheStraightPitchDistance)
{
    const auto& c = GetParam();
    HostPointList path(c.path);
    HostPointList cuts;
    RecordingPrompt prompt;
    DividePath(path, c.pitches, cuts, prompt);
    ExpectPoints(cuts, c.cuts, "cut point");
    ExpectPoints(path, c.pathAfter, "path vertex");
}

const double kRoot44 = std::sqrt(44.0);

std::vector<HostPoint> OnXAxis(std::initializer_list<double> xs)
{
    std::vector<HostPoint> points;
    for (const double x : xs) {
        points.emplace_back(x, 0);
    }
    return points;
}

INSTANTIATE_TEST_SUITE_P(
    Walks, DividePathTest,
    testing::Values(
        // The last cut lands on the end vertex; no further point follows.
        DivideCase{"EndsOnAPitch",
                   {{0, 0}, {100, 0}},
                   {10},
                   OnXAxis({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}),
                   {{90, 0}, {100, 0}}},
        // 5 left, more than 10 / 3: the end vertex closes a short piece.
        DivideCase{"ShortLastPiece",
                   {{0, 0}, {95, 0}},
                   {10},
                   OnXAxis({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95}),
                   {{90, 0}, {95, 0}}},
        // 3 left, not more than 10 / 3: the rest gets nothing.
        DivideCase{"RestTooShort",
                   {{0, 0}, {93, 0}},
                   {10},
                   OnXAxis({0, 10, 20, 30, 40, 50, 60, 70, 80, 90}),
                   {{90, 0}, {93, 0}}},
        DivideCase{
            "WithinAThird", {{0, 0}, {2, 0}, {1, 3}}, {10}, {{0, 0}}, {{0, 0}, {2, 0}, {1, 3}}},
        // The pitch met exactly at a vertex cuts there, and the path turning
        // back inside the circle is measured from that cut: (5, 5√3) lies 10
        // from (10, 0), not from the start.
        DivideCase{"ExactlyAtAVertexThenBack",
                   {{0, 0}, {10, 0}, {5, 0}, {5, 10}},
                   {10},
                   {{0, 0}, {10, 0}, {5, 5 * std::sqrt(3.0)}},
                   {{0, 0}, {10, 0}, {5, 5 * std::sqrt(3.0)}, {5, 10}}},
        DivideCase{"SingleVertex", {{4, 5}}, {10}, {{4, 5}}, {{4, 5}}},
        // The cut on the second leg lies 12 straight from the start, though
        // about 16.63 along the path; vertex 1 becomes it, and the 3.37 left
        // are not more than 12 / 3.
        DivideCase{"CornerChord",
                   {{0, 0}, {10, 0}, {10, 10}},
                   {12},
                   {{0, 0}, {10, kRoot44}},
                   {{0, 0}, {10, kRoot44}, {10, 10}}},
        // 30, 10, 30, 10, then 8 are left with the 30 to come: 8 is not more
        // than 30 / 3, although it is more than 10 / 3.
        DivideCase{"AlternatingPitches",
                   {{0, 0}, {88, 0}},
                   {30, 10},
                   {{0, 0}, {30, 0}, {40, 0}, {70, 0}, {80, 0}},
                   {{80, 0}, {88, 0}}},
        DivideCase{"AlternatingEndsShort",
                   {{0, 0}, {95, 0}},
                   {30, 10},
                   {{0, 0}, {30, 0}, {40, 0}, {70, 0}, {80, 0}, {95, 0}},
                   {{80, 0}, {95, 0}}},
        // Vertices at exactly the pitch become cuts themselves and stay.
        DivideCase{"VertexOnThePitch",
                   {{0, 0}, {10, 0}, {15, 0}, {20, 0}},
                   {10},
                   {{0, 0}, {10, 0}, {20, 0}},
                   {{0, 0}, {10, 0}, {15, 0}, {20, 0}}},
        // Only the vertex that begins a cut segment is overwritten, with the
        // last cut inside it.
        DivideCase{"ManyVertices",
                   {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {12, 0}, {25, 0}},
                   {10},
                   {{0, 0}, {10, 0}, {20, 0}, {25, 0}},
                   {{0, 0}, {3, 0}, {6, 0}, {10, 0}, {20, 0}, {25, 0}}},
        // A repeated vertex is within the pitch like its twin.
        DivideCase{"RepeatedVertex",
                   {{0, 0}, {0, 0}, {20, 0}},
                   {10},
                   {{0, 0}, {10, 0}, {20, 0}},
                   {{0, 0}, {10, 0}, {20, 0}}},
        DivideCase{"NoPoint", {}, {10}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DividePathPromptTest, ShownOnEveryPass)
{
    // Ten passes on the one segment, each at 100 percent.
    HostPointList path({{0, 0}, {100, 0}});
    HostPointList cuts;
    RecordingPrompt prompt;
    DividePath(path, {10}, cuts, prompt);
    EXPECT_EQ(prompt.prompts, std::vector<std::string>(10, Prompt(100)));
}

TEST(DividePathPromptTest, PercentOfTheVertexReachedRoundedDown)
{
    HostPointList path({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    HostPointList cuts;
    RecordingPrompt prompt;
    DividePath(path, {1000}, cuts, prompt);
    EXPECT_EQ(prompt.prompts, (std::vector<std::string>{Prompt(33), Prompt(66), Prompt(100)}));
}

TEST(DividePathPromptTest, PercentIsWorkedOutInFloatingPointInOrder)
{
    // 29 / 100 × 100 is 28.999999999999996 in doubles.
    HostPointList path;
    for (int i = 0; i <= 100; ++i) {
        path.Add(i, 0);
    }
    HostPointList cuts;
    RecordingPrompt prompt;
    DividePath(path, {1000}, cuts, prompt);
    ASSERT_EQ(prompt.prompts.size(), 100u);
    EXPECT_EQ(prompt.prompts[0], Prompt(1));
    EXPECT_EQ(prompt.prompts[28], Prompt(28));
    EXPECT_EQ(prompt.prompts[49], Prompt(50));
}

TEST(DividePathPromptTest, EveryPassShowsThePercentOfItsVertex)
{
    // The text is only formatted anew where the percent changes; every pass
    // must still show exactly floor(k / m × 100) for its own vertex k.
    std::vector<int> segmentCounts;
    for (int m = 1; m <= 150; ++m) {
        segmentCounts.push_back(m);
    }
    for (const int m : {997, 1000, 4099, 65537}) {
        segmentCounts.push_back(m);
    }
    for (const int m : segmentCounts) {
        HostPointList path;
        for (int i = 0; i <= m; ++i) {
            path.Add(i * 0.001, 0);
        }
        HostPointList cuts;
        RecordingPrompt prompt;
        DividePath(path, {1e9}, cuts, prompt);
        ASSERT_EQ(prompt.prompts.size(), static_cast<std::size_t>(m));
        for (int k = 1; k <= m; ++k) {
            const double percent = std::floor(static_cast<double>(k) / m * 100.0);
            ASSERT_EQ(prompt.prompts[static_cast<std::size_t>(k - 1)],
                      Prompt(static_cast<int>(percent)))
                << "vertex " << k << " of " << m;
        }
    }
}

TEST(DividePathPromptTest, NoneForASingleVertex)
{
    HostPointList path({{1, 1}});
    HostPointList cuts;
    RecordingPrompt prompt;
    DividePath(path, {10}, cuts, prompt);
    EXPECT_TRUE(prompt.prompts.empty());
}

TEST(DividePathTest, CutsAppendToTheList)
{
    HostPointList path({{0, 0}, {20, 0}});
    HostPointList cuts({{-1, -1}});
    RecordingPrompt prompt;
    DividePath(path, {10}, cuts, prompt);
    EXPECT_EQ(cuts, HostPointList({{-1, -1}, {0, 0}, {10, 0}, {20, 0}}));
}

TEST(DividePathTest, ConsecutiveCutsNeverCoincideOnACurve)
{
    // A fine arc with a pitch of several vertex spacings and a blank-like
    // short pitch: every piece keeps a length.
    HostPointList path;
    for (int i = 0; i <= 2000; ++i) {
        const double a = i * 0.001;
        path.Add(50 * std::cos(a), 50 * std::sin(a));
    }
    HostPointList cuts;
    RecordingPrompt prompt;
    DividePath(path, {1.3, 0.07, 2.9}, cuts, prompt);
    ASSERT_GT(cuts.Count(), 40);
    const double pitches[] = {1.3, 0.07, 2.9};
    for (int j = 1; j < cuts.Count(); ++j) {
        const double d = Distance(cuts.Item(j - 1).X(), cuts.Item(j - 1).Y(), cuts.Item(j).X(),
                                  cuts.Item(j).Y());
        if (j + 1 < cuts.Count()) {
            EXPECT_NEAR(d, pitches[(j - 1) % 3], 1e-9) << "piece " << j;
        } else {
            EXPECT_GT(d, 0.0);
        }
    }
}

struct RefusedCase {
    const char* name;
    std::vector<double> pitches;
    const char* message;
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class DividePathRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(DividePathRefusedTest, BeforeTheWalk)
{
    const auto& c = GetParam();
    HostPointList path({{0, 0}, {100, 0}});
    HostPointList cuts;
    RecordingPrompt prompt;
    try {
        DividePath(path, c.pitches, cuts, prompt);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(cuts.Count(), 0);
    EXPECT_TRUE(prompt.prompts.empty());
    EXPECT_EQ(path, HostPointList({{0, 0}, {100, 0}}));
}

INSTANTIATE_TEST_SUITE_P(
    PitchLists, DividePathRefusedTest,
    testing::Values(
        RefusedCase{"Empty",
                    {},
                    "the legend sequence has no pitch; at least one is needed to divide the path"},
        RefusedCase{"Zero",
                    {10, 20, 0},
                    "pitch 3 of the legend sequence is 0; a pitch must be a positive number"},
        RefusedCase{"Negative",
                    {-2.5},
                    "pitch 1 of the legend sequence is -2.5; a pitch must be a positive number"},
        RefusedCase{"NaN",
                    {5, std::numeric_limits<double>::quiet_NaN()},
                    "pitch 2 of the legend sequence is nan; a pitch must be a positive number"},
        RefusedCase{"Infinite",
                    {std::numeric_limits<double>::infinity()},
                    "pitch 1 of the legend sequence is inf; a pitch must be a positive number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DividePathTest, PitchBelowTheSpacingOfDoublesStopsTheWalk)
{
    // At 1e16 neighbouring doubles are 2 apart: a cut of 0.001 cannot move.
    HostPointList path({{1e16, 0}, {1e16 + 100, 0}});
    HostPointList cuts;
    RecordingPrompt prompt;
    EXPECT_THROW(DividePath(path, {0.001}, cuts, prompt), std::range_error);
    EXPECT_EQ(cuts.Count(), 1);
}

TEST(DividePathTest, ArithmeticErrorsReachTheCaller)
{
    HostPointList path({{0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}});
    HostPointList cuts;
    RecordingPrompt prompt;
    EXPECT_THROW(DividePath(path, {10}, cuts, prompt), ArithmeticError);
}

} // namespace
} // namespace quillane::geometry

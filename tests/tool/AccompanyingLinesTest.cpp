// The legend line as DrawLegend builds it: the centre and offset lines with
// their sources, distances, sides and style codes, blanks, and the scale
// and magnification, through the window and the built-in host.
#include "cad/model/BuiltinHost.h"
#include "tool/F_Main.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using quillane::cad::BuiltinHost;
using quillane::host::HostGroup;
using quillane::host::HostLine;
using quillane::tool::F_Main;

namespace {

using Points = std::vector<std::pair<double, double>>;

const Points kSquare = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};

struct Segment {
    double x0, y0, x1, y1;
    int style2;
};

class LegendLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = quillane::testing::FreshFolderForThisTest("lines-");
        // A bar across the line at the start of each 10-unit pattern (at
        // 1:1 and 100 %), then a blank of 5.
        std::ofstream(folder_ / "Pattern.ini", std::ios::binary)
            << "[Bar]\r\nW1=1000\r\nL1=0 0 0 100\r\n";
        std::ofstream(folder_ / "Combination.ini", std::ios::binary)
            << "[All]\r\nC1=Bar\r\nB1=500\r\nL1=\r\nO1=\r\nD1=\r\n"
            << "[Blanks]\r\nB1=100\r\nL1=\r\n"
            << "[BlanksOnly]\r\nB1=100\r\nB2=200\r\n"
            << "[Offset2]\r\nD1=\r\n";
    }
    void TearDown() override
    {
        window_.reset();
        fs::remove_all(folder_);
    }

    // Draws one legend line and returns the legend group.
    const HostGroup& Draw(const std::string& kind, int curve, int denominator, const Points& points,
                          const std::string& typedMag = "")
    {
        host_.AddDocument("図面", 1, denominator);
        window_ = std::make_unique<F_Main>(host_, services_, folder_.string());
        window_->Load();
        const auto& entries = window_->CombinationEntries();
        window_->SelectCombination(
            static_cast<int>(std::find(entries.begin(), entries.end(), kind) - entries.begin()));
        window_->SelectCurveType(curve);
        if (!typedMag.empty()) {
            window_->ClearMag();
            for (char c : typedMag) {
                window_->TypeMag(std::string(1, c));
            }
        }
        window_->ClickStart();
        auto& view = host_.ActiveDocument()->View();
        for (const auto& [x, y] : points) {
            host_.Tool()->RaiseLButtonDown(view, x, y);
        }
        host_.Tool()->RaiseKeyDown(view, 13, 0);
        EXPECT_EQ(window_->LastDrawError(), "");
        const auto& primitives = host_.ActiveDocument()->Primitives();
        EXPECT_EQ(primitives.Count(), 1);
        return dynamic_cast<const HostGroup&>(*primitives.Item(primitives.Count() - 1));
    }

    static std::vector<Segment> Lines(const HostGroup& legend)
    {
        const auto& lines = dynamic_cast<const HostGroup&>(*legend.Item(legend.Count() - 1));
        std::vector<Segment> segments;
        for (std::int32_t i = 0; i < lines.Count(); ++i) {
            const auto& line = dynamic_cast<const HostLine&>(*lines.Item(i));
            EXPECT_EQ(line.Style1(), 1);
            segments.push_back({line.StartPoint().X(), line.StartPoint().Y(), line.EndPoint().X(),
                                line.EndPoint().Y(), line.Style2()});
        }
        return segments;
    }

    fs::path folder_;
    BuiltinHost host_;
    quillane::tool::HeadlessServices services_;
    std::unique_ptr<F_Main> window_;
};

TEST_F(LegendLine, FourPointsGiveNineSegmentsAtTheScaledDistances)
{
    struct Case {
        int denominator;
        std::string typedMag; // typed into the box, never applied to the spin
        double d1;
        double d2;
    };
    const Case cases[] = {{500, "", 400, 200}, {500, "150", 600, 300}, {1, "50", 0.4, 0.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.denominator) + " " + c.typedMag);
        const auto segments = Lines(Draw("All", 0, c.denominator, kSquare, c.typedMag));
        ASSERT_EQ(segments.size(), 9u);
        for (std::size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(segments[i].style2, i >= 3 && i < 6 ? 4 : 0) << i;
        }
        // The centre line runs through the picked points; both offsets lie on
        // the left of travel, so inside this square picked anticlockwise.
        EXPECT_EQ(segments[0].x0, 0);
        EXPECT_EQ(segments[0].y0, 0);
        EXPECT_EQ(segments[2].x1, 0);
        EXPECT_EQ(segments[2].y1, 1000);
        EXPECT_NEAR(segments[3].y0, c.d1, 1e-9);
        EXPECT_NEAR(segments[6].y0, c.d2, 1e-9);
        EXPECT_NEAR(segments[4].x0, 1000 - c.d1, 1e-9) << "mitre join";
        EXPECT_NEAR(segments[4].y0, c.d1, 1e-9);
        const std::string mag = c.typedMag.empty() ? "100" : c.typedMag;
        EXPECT_EQ(window_->MagValue(), std::stoi(mag));
        window_->ClickEnd();
    }
}

TEST_F(LegendLine, ReversedPicksPutTheOffsetsOnTheOtherSide)
{
    const auto forward = Lines(Draw("Offset2", 0, 500, kSquare));
    window_->ClickEnd();
    const Points reversed(kSquare.rbegin(), kSquare.rend());
    const auto backward = Lines(Draw("Offset2", 0, 500, reversed));
    ASSERT_EQ(forward.size(), 3u);
    ASSERT_EQ(backward.size(), 3u);
    // The bottom side: forward it is the first offset segment, above the
    // side; backward the last, below it.
    EXPECT_NEAR(forward[0].y0, 200, 1e-9);
    EXPECT_NEAR(backward[2].y1, -200, 1e-9);
    EXPECT_NEAR(backward[2].x1, 0, 1e-9);
}

double DistanceToSegment(double x, double y, const Segment& s)
{
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    const double length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - s.x0 - t * dx, y - s.y0 - t * dy);
}

// The lines of a curve follow the curve from the first pick to the last and
// pass through every cut point, however few points the curve has: a
// straight two-point pick, a nearly straight one, and a bent one.
TEST_F(LegendLine, TheLinesOfACurveCoverTheWholeLegend)
{
    struct Case {
        const char* name;
        int curve;
        Points points;
        bool bent; // the curve has more vertices than the picks
    };
    const Case cases[] = {
        {"straight two points, through", 2, {{0, 0}, {100, 0}}, false},
        {"straight two points, near", 1, {{0, 0}, {100, 0}}, false},
        {"nearly straight, through", 2, {{0, 0}, {50, 0.001}, {100, 0}}, false},
        {"nearly straight, near", 1, {{0, 0}, {50, 0.001}, {100, 0}}, false},
        {"bent, through", 2, {{0, 0}, {40, 30}, {80, -10}, {120, 20}}, true},
        {"bent, near", 1, {{0, 0}, {40, 30}, {80, -10}, {120, 20}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& legend = Draw("All", c.curve, 1, c.points);
        const auto segments = Lines(legend);
        const auto centreEnd = std::find_if(segments.begin(), segments.end(),
                                            [](const Segment& s) { return s.style2 == 4; });
        ASSERT_GT(centreEnd - segments.begin(), 0);
        const Segment& first = segments.front();
        const Segment& last = *(centreEnd - 1);
        EXPECT_EQ(first.x0, c.points.front().first);
        EXPECT_EQ(first.y0, c.points.front().second);
        EXPECT_EQ(last.x1, c.points.back().first);
        EXPECT_EQ(last.y1, c.points.back().second);
        for (auto s = segments.begin() + 1; s != centreEnd; ++s) {
            EXPECT_EQ(s->x0, (s - 1)->x1) << "the centre line is one connected line";
            EXPECT_EQ(s->y0, (s - 1)->y1);
        }
        if (c.bent) {
            EXPECT_GT(centreEnd - segments.begin(), 3) << "the curve, not the picked points";
        }
        // Each stamped bar starts at its cut point.
        ASSERT_GT(legend.Count(), 2);
        for (std::int32_t i = 0; i + 1 < legend.Count(); ++i) {
            const auto& stamp = dynamic_cast<const HostGroup&>(*legend.Item(i));
            const auto& bar = dynamic_cast<const HostLine&>(*stamp.Item(0));
            const double x = bar.StartPoint().X();
            const double y = bar.StartPoint().Y();
            const bool onCentre = std::any_of(segments.begin(), centreEnd, [&](const Segment& s) {
                return DistanceToSegment(x, y, s) < 1e-9;
            });
            EXPECT_TRUE(onCentre) << "cut point " << x << ", " << y;
        }
        window_->ClickEnd();
    }
}

TEST_F(LegendLine, BlanksAloneStampNothing)
{
    const auto& withLine = Draw("Blanks", 0, 1, kSquare);
    ASSERT_EQ(withLine.Count(), 1) << "the line group alone";
    EXPECT_EQ(Lines(withLine).size(), 3u);
    window_->ClickEnd();

    const auto& empty = Draw("BlanksOnly", 0, 1, kSquare);
    EXPECT_EQ(empty.Count(), 0) << "an empty legend group is still added";
}

// Picks closer together than a tiny fraction of the line's extent are one
// point, as a repeated click is: the line is drawn as without the later one
// (where the line's start could not tell yet, once it is finished), with
// its offset lines, for every curve type. Such pairs come from the arc
// flattening of other CADs' drawings.
TEST_F(LegendLine, PicksATinyFractionOfTheLineApartAreOnePoint)
{
    const struct {
        const char* name;
        Points picks;
        Points without;
    } rows[] = {
        {"inside the line",
         {{0, 0}, {30, 0}, {35, 5.000000000000001}, {35, 5}, {35, 15}},
         {{0, 0}, {30, 0}, {35, 5.000000000000001}, {35, 15}}},
        {"at its start",
         {{35, 5.000000000000001}, {35, 5}, {35, 15}, {0, 15}},
         {{35, 5.000000000000001}, {35, 15}, {0, 15}}},
        {"at its end",
         {{0, 15}, {35, 15}, {35, 5}, {35, 5.000000000000001}},
         {{0, 15}, {35, 15}, {35, 5}}},
        {"far from the origin",
         {{1e6, 1e6}, {1e6 + 300, 1e6}, {1e6 + 300, 1e6 + 1e-7}, {1e6 + 300, 1e6 + 50}},
         {{1e6, 1e6}, {1e6 + 300, 1e6}, {1e6 + 300, 1e6 + 50}}},
    };
    for (const auto& row : rows) {
        for (int curve : {0, 1, 2}) {
            SCOPED_TRACE(std::string(row.name) + ", curve " + std::to_string(curve));
            const auto& drawn = Draw("All", curve, 1, row.picks);
            const auto lines = Lines(drawn);
            const auto stamps = drawn.Count();
            window_->ClickEnd();
            const auto& expected = Draw("All", curve, 1, row.without);
            const auto expectedLines = Lines(expected);
            window_->ClickEnd();
            EXPECT_EQ(stamps, expected.Count());
            ASSERT_EQ(lines.size(), expectedLines.size());
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const Segment& a = lines[i];
                const Segment& b = expectedLines[i];
                EXPECT_TRUE(a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 &&
                            a.style2 == b.style2)
                    << "segment " << i;
            }
        }
    }
}

} // namespace

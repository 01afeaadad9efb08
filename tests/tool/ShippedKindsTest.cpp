// Every kind of the shipped legend library drawn as a user draws it, through
// the window and the built-in host: along a straight line, a curve through
// the points and a sharp corner, at the scales of forest maps, and no two
// kinds alike on the drawing.
#include "cad/drawing/DrawingJson.h"
#include "cad/model/BuiltinHost.h"
#include "definitions/clsCombination.h"
#include "tool/F_Main.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using quillane::cad::BuiltinHost;
using quillane::host::HostGroup;
using quillane::tool::F_Main;

namespace {

const fs::path kData = fs::path(QUILLANE_SOURCE_DIR) / "data";

std::vector<std::string> ShippedKinds()
{
    BuiltinHost host;
    quillane::definitions::clsCombination combination(host);
    combination.SetCombinationFilePath((kData / "Combination.ini").string());
    std::vector<std::string> kinds;
    for (std::int32_t i = 1; i <= combination.Count(); ++i) {
        kinds.push_back(combination.Item(i));
    }
    return kinds;
}

// Whether the kind draws a centre or offset line: its legend group then
// ends with the group of their segments.
bool DrawsLines(const std::string& kind)
{
    BuiltinHost host;
    quillane::definitions::clsCombination combination(host);
    combination.SetCombinationFilePath((kData / "Combination.ini").string());
    combination.SetPatternFilePath((kData / "Pattern.ini").string());
    std::vector<std::shared_ptr<HostGroup>> groups;
    std::vector<double> widths;
    combination.GetCombination(kind, groups, widths);
    return combination.blnAddLine || combination.blnOffsetLine1 || combination.blnOffsetLine2;
}

// Points in millimetres on paper; the drawing holds them at its scale.
using Points = std::vector<std::pair<double, double>>;

struct Path {
    const char* name;
    int curve; // 0 polyline, 2 curve through the points
    Points points;
};

const Path kPaths[] = {
    {"straight line", 0, {{0, 0}, {80, 0}}},
    {"curve through the points", 2, {{0, 0}, {20, 12}, {40, -8}, {60, 10}, {80, 0}}},
    // Back on itself at about 9 degrees: the patterns and offset lines of
    // both legs cross.
    {"sharp corner", 0, {{0, 0}, {40, 0}, {2, 6}}},
    {"curve round a sharp corner", 2, {{0, 0}, {40, 0}, {2, 6}}},
};

class ShippedKind : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("shipped-") + info->test_suite_name() + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '-');
        folder_ = quillane::testing::FreshFolder(name);
        quillane::testing::CopyDefinitions(kData, folder_);
    }
    void TearDown() override
    {
        window_.reset();
        fs::remove_all(folder_);
    }

    // Picks the path in a new drawing at 1:`denominator` and finishes it
    // with Enter. Returns the drawing.
    std::shared_ptr<quillane::cad::BuiltinDocument> Draw(const std::string& kind, const Path& path,
                                                         int denominator)
    {
        auto document = host_.AddDocument("図面", 1, denominator);
        window_ = std::make_unique<F_Main>(host_, services_, folder_.string());
        window_->Load();
        const auto& entries = window_->CombinationEntries();
        const auto entry = std::find(entries.begin(), entries.end(), kind);
        EXPECT_NE(entry, entries.end()) << kind;
        window_->SelectCombination(static_cast<int>(entry - entries.begin()));
        window_->SelectCurveType(path.curve);
        window_->ClickStart();
        for (const auto& [x, y] : path.points) {
            host_.Tool()->RaiseLButtonDown(document->View(), x * denominator, y * denominator);
        }
        host_.Tool()->RaiseKeyDown(document->View(), 13, 0);
        return document;
    }

    fs::path folder_;
    BuiltinHost host_;
    quillane::tool::HeadlessServices services_;
    std::unique_ptr<F_Main> window_;
};

TEST_P(ShippedKind, DrawsAlongStraightLinesCurvesAndSharpCorners)
{
    const std::string& kind = GetParam();
    for (const int denominator : {5000, 25000}) {
        for (const Path& path : kPaths) {
            SCOPED_TRACE(std::string(path.name) + " at 1:" + std::to_string(denominator));
            const auto document = Draw(kind, path, denominator);
            ASSERT_EQ(window_->LastDrawError(), "");
            ASSERT_EQ(document->Primitives().Count(), 1);
            const auto& legend = dynamic_cast<const HostGroup&>(*document->Primitives().Item(0));
            // Stamped copies, then the line group. Every path runs 38 mm
            // or more on paper without turning back, where patterns at most
            // 6 mm apart stand six times at least.
            const int copies = legend.Count() - (DrawsLines(kind) ? 1 : 0);
            EXPECT_GE(copies, 6);
            // What the drawing writes: a coordinate that is not a finite
            // number would stop every output.
            EXPECT_NO_THROW(quillane::cad::DrawingToJson({document}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Library, ShippedKind, ::testing::ValuesIn(ShippedKinds()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return "kind" + std::to_string(info.index + 1);
                         });

class ShippedLibrary : public ShippedKind {};

TEST_F(ShippedLibrary, NoTwoKindsDrawTheSameLegend)
{
    // Along the corner, where the patterns turn and the lines offset.
    std::map<std::string, std::string> kindOfLegend;
    for (const std::string& kind : ShippedKinds()) {
        SCOPED_TRACE(kind);
        const auto document = Draw(kind, kPaths[2], 5000);
        ASSERT_EQ(window_->LastDrawError(), "");
        const auto [seen, added] =
            kindOfLegend.emplace(quillane::cad::DrawingToJson({document}), kind);
        EXPECT_TRUE(added) << "draws the same legend as " << seen->second;
    }
    EXPECT_EQ(kindOfLegend.size(), ShippedKinds().size());
}

} // namespace

// The headless rules of legends along GIS layers: rings turned to the side
// asked for, long boundaries drawn in pieces, kinds by value, and what a
// sheet keeps of a legend.
#include "along/AlongFeatures.h"
#include "along/AreaSide.h"
#include "along/KindRules.h"
#include "along/SheetClip.h"
#include "cad/model/BuiltinHost.h"
#include "base/Message.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

namespace {

using quillane::maps::MapPoint;
using quillane::maps::MapPolyline;
using quillane::maps::MapRing;
using namespace quillane;

std::vector<MapPoint> Square(double x, double y, double size, bool counterClockwise)
{
    std::vector<MapPoint> ring{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
    if (!counterClockwise) {
        std::reverse(ring.begin(), ring.end());
    }
    return ring;
}

TEST(AreaSide, RingsAreTurnedByTheirRoleAndTheSide)
{
    struct Row {
        const char* name;
        bool counterClockwise;
        bool hole;
        along::Side side;
        bool expectCounterClockwise;
    };
    const Row rows[] = {
        {"outer as given, inside", true, false, along::Side::Inside, true},
        {"outer turned, inside", false, false, along::Side::Inside, true},
        {"hole turned, inside", true, true, along::Side::Inside, false},
        {"hole as given, inside", false, true, along::Side::Inside, false},
        {"outer turned, outside", true, false, along::Side::Outside, false},
        {"hole turned, outside", false, true, along::Side::Outside, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto ring = Square(10, 20, 5, row.counterClockwise);
        along::OrientRing(ring, row.hole, row.side);
        EXPECT_EQ(along::TwiceSignedArea(ring) > 0, row.expectCounterClockwise);
        EXPECT_EQ(ring.front(), MapPoint({10, 20}));
        EXPECT_EQ(ring.back(), MapPoint({10, 20}));
    }
}

// A boundary longer than one legend line takes is drawn in pieces, each
// starting where the one before ended, all of it in the turned order.
TEST(AlongFeatures, LongBoundariesAreDrawnInPieces)
{
    along::KindRules kinds = along::KindRules::Single(0);
    std::vector<along::AlongLine> given;
    along::AlongFeatures features({along::Side::Inside, false, "f.gpkg", {}, 3}, kinds,
                                  [&](along::AlongLine&& line) {
                                      given.push_back(std::move(line));
                                      return true;
                                  });
    MapPolyline outer{Square(0, 0, 10, false), {}, "feature 4, ring 1", 0, 4, MapRing::Outer};
    std::vector<MapPolyline> lines{outer};
    ASSERT_TRUE(features.Feature("forest", lines, "", true));
    ASSERT_EQ(given.size(), 2u);
    const std::vector<MapPoint> first{{0, 0}, {10, 0}, {10, 10}};
    const std::vector<MapPoint> second{{10, 10}, {0, 10}, {0, 0}};
    EXPECT_EQ(given[0].points, first);
    EXPECT_EQ(given[1].points, second);
    EXPECT_EQ(given[1].source, "f.gpkg: feature 4, piece 2");
    ASSERT_TRUE(given[0].origin);
    EXPECT_EQ(given[0].origin->features, "4");
    EXPECT_EQ(given[0].origin->layer, "forest");
}

// A line string keeps its order; a feature whose value names no kind is
// passed over and counted by value.
TEST(AlongFeatures, LinesKeepTheirOrderAndUnknownValuesAreCounted)
{
    along::KindRules kinds = along::KindRules::FromField({"A", "B"}, {{"1", "B"}});
    std::vector<along::AlongLine> given;
    along::AlongFeatures features({along::Side::Outside, true, "l.shp", {"A", "B"}, 0}, kinds,
                                  [&](along::AlongLine&& line) {
                                      given.push_back(std::move(line));
                                      return true;
                                  });
    const std::vector<MapPoint> points{{5, 0}, {0, 0}, {0, 5}};
    for (const char* value : {"1", "7", "7", " 1 "}) {
        std::vector<MapPolyline> lines{{points, {}, "feature 1", 0, 1, MapRing::None}};
        ASSERT_TRUE(features.Feature("l", lines, value, false));
    }
    ASSERT_TRUE(features.Finish());
    ASSERT_EQ(given.size(), 2u);
    EXPECT_EQ(given[0].points, points);
    EXPECT_EQ(given[0].kind, 1);
    EXPECT_EQ(given[0].origin->value, "1");
    EXPECT_EQ(features.Unmatched(), 2u);
    EXPECT_EQ(kinds.Unmatched(),
              (std::vector<std::pair<std::string, std::size_t>>{{"7", 2}}));
}

// What a sheet keeps: a line cut at the border, a polyline that leaves and
// comes back as its two pieces, a circle whole where its centre is on the
// sheet (and on exactly one of two sheets that share an edge), a group
// that keeps its name and origin, and nothing of what lies off it.
TEST(SheetClip, ASheetCutsLinesAndKeepsStampsWhole)
{
    cad::BuiltinHost host;
    auto group = host.NewGroup();
    group->SetName("試験凡例");
    auto origin = std::make_shared<host::LegendOrigin>();
    origin->features = "3";
    group->SetOrigin(origin);
    auto line = host.NewLine();
    line->StartPoint() = host::HostPoint(-5, 5);
    line->EndPoint() = host::HostPoint(5, 5);
    group->Add(line);
    auto polyline = host.NewPolyline();
    polyline->Build(0, host::HostPointList({{2, 2}, {15, 2}, {15, 8}, {2, 8}}));
    group->Add(polyline);
    for (const double x : {10.0, 3.0, 30.0}) {
        auto circle = host.NewCircle();
        circle->Center() = host::HostPoint(x, 5);
        circle->SetRadius(1);
        group->Add(circle);
    }
    const along::Sheet sheet{0, 0, 10, 10};
    const auto cut = along::CutToSheet(*group, sheet, host);
    ASSERT_TRUE(cut);
    const auto& kept = static_cast<const host::HostGroup&>(*cut);
    EXPECT_EQ(kept.Name(), "試験凡例");
    ASSERT_NE(kept.Origin(), nullptr);
    EXPECT_EQ(kept.Origin()->features, "3");
    ASSERT_EQ(kept.Count(), 4);
    const auto& l = static_cast<const host::HostLine&>(*kept.Item(0));
    EXPECT_EQ(l.StartPoint().X(), 0);
    EXPECT_EQ(l.EndPoint().X(), 5);
    const auto& a = static_cast<const host::HostPolyline&>(*kept.Item(1));
    const auto& b = static_cast<const host::HostPolyline&>(*kept.Item(2));
    EXPECT_EQ(a.CurvePoints().Points(),
              (std::vector<host::HostPoint>{{2, 2}, {10, 2}}));
    EXPECT_EQ(b.CurvePoints().Points(),
              (std::vector<host::HostPoint>{{10, 8}, {2, 8}}));
    // The circle at x = 10 stands on the next sheet's edge; that at 30 off it.
    EXPECT_EQ(static_cast<const host::HostCircle&>(*kept.Item(3)).Center().X(), 3);
    const auto east = along::CutToSheet(*group, along::Sheet{10, 0, 20, 10}, host);
    ASSERT_TRUE(east);
    int circles = 0;
    for (std::int32_t i = 0; i < static_cast<const host::HostGroup&>(*east).Count(); ++i) {
        circles += static_cast<const host::HostGroup&>(*east).Item(i)->Kind() ==
                   host::PrimitiveKind::Circle;
    }
    EXPECT_EQ(circles, 1);
    EXPECT_FALSE(along::CutToSheet(*group, along::Sheet{100, 100, 110, 110}, host));
}

TEST(SheetClip, SheetsAreReadAsFourNumbers)
{
    EXPECT_TRUE(along::ParseSheet("-12000,-38010.5, -11800,-37700"));
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "3,0,1,4", "0,0,0,1", "a,0,1,1", "0,0,inf,1"}) {
        EXPECT_FALSE(along::ParseSheet(bad)) << bad;
    }
}

// A table of codes that cannot be used is refused naming the file and the
// line, in the command's English (as the command prints it) and in
// Japanese for the windows, from one value.
TEST(KindMap, RefusalsAreSaidInBothLanguages)
{
    const auto folder = quillane::testing::FreshFolder("kind-maps");
    const std::vector<std::string> kinds = {"水源かん養保安林", "土砂流出防備保安林"};
    struct Row {
        const char* name;
        std::string text; // the file's bytes; empty: no file
        std::string english;
        std::string japanese;
    };
    const Row rows[] = {
        {"missing", "", "cannot open the file", "ファイルを開けません"},
        {"header", "kind,code\n", "1: the first line must be the header code,kind",
         "の 1 行目: 最初の行には見出し code,kind を書いてください"},
        {"twice", "code,kind\n1,水源かん養保安林\n1,土砂流出防備保安林\n", "3: the code 1 is given twice",
         "の 3 行目: コード 1 が二度書かれています"},
        {"unknown", "code,kind\n7,防風保安林\n",
         "2: '防風保安林' is no legend kind (quillane kinds lists them)",
         "の 2 行目: 「防風保安林」という凡例の種類はありません (Combination.ini にありません)"},
        {"cells", "code,kind\n1\n", "2: write one code and one kind, separated by a comma",
         "の 2 行目: コードと凡例の種類を一つずつ、コンマで区切って書いてください"},
        {"utf16", std::string("\xff\xfe" "c\0o\0", 6), "the file is saved as UTF-16; save it as UTF-8 or CP932",
         "UTF-16 で保存されています。UTF-8 か CP932 (シフト JIS) で保存し直してください"},
        {"blank", "\n\n", "holds no header code,kind", "見出しの行 code,kind がありません"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (folder / (std::string(row.name) + ".csv")).string();
        if (!row.text.empty()) {
            std::ofstream(path, std::ios::binary) << row.text;
        }
        try {
            quillane::along::ReadKindMap(path, kinds);
            ADD_FAILURE() << "taken";
        } catch (const quillane::along::AlongUsageError& error) {
            const bool atLine = std::isdigit(static_cast<unsigned char>(row.english[0])) != 0;
            EXPECT_EQ(std::string(error.what()), "--kind-map " + path + (atLine ? ":" : ": ") + row.english);
            EXPECT_EQ(quillane::JapaneseOf(error), path + (atLine ? " " : ": ") + row.japanese);
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace

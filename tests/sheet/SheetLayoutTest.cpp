// The map sheet's layout: where the national base map's level-5000 sheets
// lie and how they are named, a series whose frames meet exactly and cover
// the extent, and the round values of the frame's ticks.
#include "cad/model/BuiltinHost.h"
#include "sheet/KokudoGrid.h"
#include "sheet/SheetLayout.h"
#include "sheet/SheetTemplate.h"
#include "base/Message.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using namespace quillane;

struct GridCase {
    const char* name;
    int zone;
    double x, y; // easting, northing
    const char* code;
    double west, north;
};

class KokudoCodes : public ::testing::TestWithParam<GridCase> {};

// Rows from the north edge at X = 300 km in 3 km steps (division rows of 30
// km lettered A..T), columns from the west edge at Y = -160 km in 4 km
// steps (division columns of 40 km lettered A..H).
TEST_P(KokudoCodes, APointLiesOnTheSheetOfItsCode)
{
    const GridCase& c = GetParam();
    const auto sheets = sheet::KokudoSheetsCovering(c.zone, {c.x, c.y, c.x + 1.0, c.y + 1.0});
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].code, c.code);
    EXPECT_DOUBLE_EQ(sheets[0].ground.minX, c.west);
    EXPECT_DOUBLE_EQ(sheets[0].ground.maxY, c.north);
    EXPECT_DOUBLE_EQ(sheets[0].ground.maxX - sheets[0].ground.minX, 4000.0);
    EXPECT_DOUBLE_EQ(sheets[0].ground.maxY - sheets[0].ground.minY, 3000.0);
}

INSTANTIATE_TEST_SUITE_P(
    Grid, KokudoCodes,
    ::testing::Values(
        GridCase{"NorthWestCorner", 9, -160000.0, 299998.0, "09AA00", -160000.0, 300000.0},
        GridCase{"JustSouthEastOfTheOrigin", 9, 10.0, -10.0, "09KE00", 0.0, 0.0},
        GridCase{"JustNorthWestOfTheOrigin", 9, -10.0, 10.0, "09JD99", -4000.0, 3000.0},
        GridCase{"SampleMap", 9, -11900.0, -37800.0, "09LD27", -12000.0, -36000.0},
        GridCase{"SouthEastCorner", 1, 159998.0, -299998.0, "01TH99", 156000.0, -297000.0},
        GridCase{"ZoneNineteen", 19, 35000.0, 61000.0, "19HE98", 32000.0, 63000.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KokudoGrid, AnExtentOnASheetsEdgeDoesNotReachTheNextAndOutsideTheGridThereIsNone)
{
    // Exactly one sheet: its edges are the extent's.
    EXPECT_EQ(sheet::KokudoSheetsCovering(9, {0.0, -3000.0, 4000.0, 0.0}).size(), 1u);
    EXPECT_EQ(sheet::KokudoSheetsCovering(9, {0.0, -3000.0, 4000.5, 0.0}).size(), 2u);
    EXPECT_TRUE(sheet::KokudoSheetsCovering(9, {200000.0, 0.0, 210000.0, 10.0}).empty());
}

TEST(KokudoGrid, TheSystemsAreKnownByTheirCodes)
{
    EXPECT_EQ(sheet::PlaneRectangularZone("EPSG:6669"), 1);
    EXPECT_EQ(sheet::PlaneRectangularZone("EPSG:6677"), 9);
    EXPECT_EQ(sheet::PlaneRectangularZone("EPSG:6687"), 19);
    EXPECT_EQ(sheet::PlaneRectangularZone("EPSG:2451"), 9);
    EXPECT_FALSE(sheet::PlaneRectangularZone("EPSG:6688"));
    EXPECT_FALSE(sheet::PlaneRectangularZone("EPSG:32654"));
}

TEST(SheetLayout, ASeriesFramesMeetExactlyCoverTheExtentAndEndWithTheIndex)
{
    cad::BuiltinHost host;
    host.AddDocument("区域", 1, 1000, cad::DrawingUnit::Metre);
    const auto document = host.ActiveDocument();
    auto line = host.NewLine();
    line->StartPoint() = {0.0, 0.0};
    line->EndPoint() = {410.0, 333.0};
    document->Primitives().Add(line);

    sheet::SheetRequest request;
    request.document = document.get();
    request.paper = cad::PaperSize::A4;
    request.orientation = cad::PaperOrientation::Landscape;
    const auto pages = sheet::LayOutSheets(request, sheet::SeriesKind::Sheets);
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(pages.back().name, "索引図");
    const std::size_t sheets = pages.size() - 1;
    EXPECT_EQ(pages.front().name, "1 / " + std::to_string(sheets));

    // Every frame at the scale (1 m a millimetre), and the neighbours of a
    // row sharing their edge to the last bit.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (std::size_t i = 0; i < sheets; ++i) {
        const auto& w = pages[i].window;
        EXPECT_DOUBLE_EQ(w.paperPerUnit, 1.0);
        EXPECT_NEAR(w.width, w.ground.maxX - w.ground.minX, 1e-9);
        minX = std::min(minX, w.ground.minX);
        minY = std::min(minY, w.ground.minY);
        maxX = std::max(maxX, w.ground.maxX);
        maxY = std::max(maxY, w.ground.maxY);
        int neighbours = 0;
        for (std::size_t j = 0; j < sheets; ++j) {
            const auto& o = pages[j].window.ground;
            if (o.minX == w.ground.maxX && o.minY == w.ground.minY) {
                ++neighbours;
            }
            if (o.maxY == w.ground.minY && o.minX == w.ground.minX) {
                ++neighbours;
            }
        }
        EXPECT_LE(neighbours, 2);
    }
    EXPECT_LE(minX, 0.0);
    EXPECT_LE(minY, 0.0);
    EXPECT_GE(maxX, 410.0);
    EXPECT_GE(maxY, 333.0);
    // No area twice: the frames' areas add up to the block they cover.
    double area = 0.0;
    for (std::size_t i = 0; i < sheets; ++i) {
        const auto& g = pages[i].window.ground;
        area += (g.maxX - g.minX) * (g.maxY - g.minY);
    }
    EXPECT_NEAR(area, (maxX - minX) * (maxY - minY), 1e-6);
}

TEST(SheetLayout, TicksComeAtOneTwoOrFiveTimesAPowerOfTen)
{
    const std::pair<double, double> cases[] = {{0.3, 0.5}, {1.0, 1.0},   {1.2, 2.0},
                                               {30.0, 50.0}, {150.0, 200.0}, {600.0, 1000.0}};
    for (const auto& [minimum, expected] : cases) {
        EXPECT_DOUBLE_EQ(sheet::RoundInterval(minimum), expected) << minimum;
    }
}

// A sheet template the program cannot use is refused naming the file, the
// section and the entry: in English on the command line, in Japanese in
// the desktop program's print.
TEST(SheetTemplate, RefusalsNameTheEntryInBothLanguages)
{
    const auto folder = quillane::testing::FreshFolder("sheet-template");
    struct Row {
        const char* name;
        const char* ini;
        const char* english;
        const char* japanese;
    };
    const Row rows[] = {
        {"panel", "[Sheet]\r\nPanel=Middle\r\n", "[Sheet] Panel=Middle: write Right or Left",
         "[Sheet] Panel=Middle: Right か Left を書いてください"},
        {"title", "[Sheet]\r\nTitleBlock=Side\r\n", "[Sheet] TitleBlock=Side: write Bottom or Top",
         "[Sheet] TitleBlock=Side: Bottom か Top を書いてください"},
        {"row", "[TitleBlock]\r\nRow1=Surveyor\r\n",
         "[TitleBlock] Row1=Surveyor: write the label, a comma and the value",
         "[TitleBlock] Row1=Surveyor: 項目名、コンマ、値の順に書いてください"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (folder / (std::string(row.name) + ".ini")).string();
        std::ofstream(path, std::ios::binary) << row.ini;
        try {
            sheet::ReadSheetTemplate(path);
            ADD_FAILURE() << "taken";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), path + ": " + row.english);
            EXPECT_EQ(JapaneseOf(error), path + ": " + row.japanese);
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace

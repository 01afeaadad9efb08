// `quillane print` checked in the readers a user has: pdfinfo for the
// paper, pdfimages for the picture, pdftotext for the title, scale, kinds
// and coordinates, qpdf for the outline, and the sheet drawn by pdftoppm,
// on which a legend line is measured to be true to scale.
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using quillane::testing::FreshFolderForThisTest;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;
using quillane::testing::ShellQuote;

namespace {

const fs::path kData = fs::path(QUILLANE_SOURCE_DIR) / "data";
const fs::path kSample = fs::path(QUILLANE_SOURCE_DIR) / "examples" / "sample-map";

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        work_ = FreshFolderForThisTest("print-");
        program_ = work_ / "program";
        fs::create_directories(program_);
        for (const char* name : {"Pattern.ini", "Combination.ini", "SheetTemplate.ini"}) {
            fs::copy_file(kData / name, program_ / name);
        }
    }
    void TearDown() override { fs::remove_all(work_); }

    // A drawing made by a replay of `script` in the work folder.
    void Replay(const std::string& script)
    {
        std::ofstream(work_ / "make.replay") << script;
        const auto result = RunQuillane("replay --definitions " + ShellQuote(program_.string()) +
                                            " make.replay --out drawing.json",
                                        work_);
        ASSERT_EQ(result.status, 0) << result.err;
    }
    quillane::testing::CommandResult RunPrint(const std::string& options)
    {
        return RunQuillane("print --definitions " + ShellQuote(program_.string()) +
                               " drawing.json " + options,
                           work_);
    }
    // What a reader prints for the file, its standard output.
    std::string Read(const std::string& command)
    {
        const fs::path out = work_ / "reader.txt";
        const std::string line = "cd " + ShellQuote(work_.string()) + " && " + command + " >" +
                                 ShellQuote(out.string()) + " 2>&1";
        EXPECT_EQ(std::system(line.c_str()), 0) << command;
        return ReadText(out);
    }

    fs::path work_;
    fs::path program_;
};

// Two legend lines of two kinds on the sample map at 1:2500, in its plane
// rectangular system IX.
const char* const kOnTheMap = R"(units m
scale 1:2500
map )";
const char* const kLegends = R"(
curve 0
start
click -11989.1 -37846.3
click -11999.2 -37998.9
click -11821.7 -37999.1
key 13
select 3
click -11700 -37750
click -11640 -37900
key 13
key 27
)";

TEST_F(PrintTest, OneSheetShowsItsMapsTitleScaleKindsAndCoordinates)
{
#ifndef QUILLANE_HAVE_GDAL
    GTEST_SKIP() << "built without GDAL";
#endif
    for (const char* name : {"orthophoto.tif", "orthophoto.tif.aux.xml", "compartments.gpkg"}) {
        fs::copy_file(kSample / name, work_ / name);
    }
    Replay(std::string(kOnTheMap) + "orthophoto.tif\nmap compartments.gpkg" + kLegends);
    const auto result = RunPrint("--paper A3 --landscape --title 保安林位置図 --out sheet.pdf");
    ASSERT_EQ(result.status, 0) << result.err;

    EXPECT_NE(Read("pdfinfo sheet.pdf").find("1190.55 x 841.89 pts (A3)"), std::string::npos);
    // The picture at its own resolution (240 pixels over 240 m at 1:2500:
    // about 25 dpi), well under 300 dpi, with its mask.
    const std::string images = Read("pdfimages -list sheet.pdf");
    EXPECT_NE(images.find(" image "), std::string::npos) << images;
    EXPECT_NE(images.find(" smask "), std::string::npos) << images;

    const std::string text = Read("pdftotext -raw sheet.pdf -");
    for (const char* expected :
         {"保安林位置図", "1:2500", "平面直角座標系 第IX系 (EPSG:6677)", "水源かん養保安林",
          "飛砂防備保安林", "凡例", "Y=-11900", "X=-37900", "図北", "○○森林管理署",
          // Some 12 km west of zone IX's meridian (139°50′ E) at 35°40′ N,
          // true north lies 4′ 35″ or so clockwise from grid north.
          "真北方向角 +0°4′"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // Only the kinds the drawing uses.
    EXPECT_EQ(text.find("土砂流出防備保安林"), std::string::npos) << text;
}

TEST_F(PrintTest, APictureFinerThanPrintIsPutOnPaperAtMost300Dpi)
{
#ifndef QUILLANE_HAVE_GDAL
    GTEST_SKIP() << "built without GDAL";
#endif
    // 2000 pixels over 100 m: at 1:5000, 20 mm of paper, 2540 dpi; read
    // from its overviews at a ninth of that, 282 dpi.
    Read("gdal_create -q -of GTiff -outsize 2000 2000 -bands 3 -burn 90 -burn 160 -burn 60 "
         "-a_srs EPSG:6677 -a_ullr -12000 -37700 -11900 -37800 fine.tif && "
         "gdaladdo -q fine.tif 2 4 8");
    Replay("units m\nscale 1:5000\nmap fine.tif\ncurve 0\nstart\nclick -11990 -37750\n"
           "click -11910 -37750\nkey 13\nkey 27\n");
    ASSERT_EQ(RunPrint("--paper A4 --out sheet.pdf").status, 0);
    std::istringstream images(Read("pdfimages -list sheet.pdf"));
    std::string line;
    int pictures = 0;
    while (std::getline(images, line)) {
        std::istringstream fields(line);
        std::string page, number, type, width, height, colour, comp, bpc, enc, interp, object, id;
        int xppi = 0, yppi = 0;
        if (fields >> page >> number >> type >> width >> height >> colour >> comp >> bpc >> enc >>
                interp >> object >> id >> xppi >> yppi &&
            type == "image") {
            ++pictures;
            EXPECT_LE(xppi, 300) << line;
            EXPECT_GE(xppi, 250) << line;
            EXPECT_LE(yppi, 300) << line;
        }
    }
    EXPECT_EQ(pictures, 1);
}

TEST_F(PrintTest, ALegendLineMeasuresOnTheSheetWhatTheScaleSays)
{
    // 500 m at 1:5000 is 100 mm on paper: at 254 dpi, 1000 pixels.
    Replay("units m\nscale 1:5000\ncurve 0\nstart\nclick 0 0\nclick 500 0\nkey 13\nkey 27\n");
    ASSERT_EQ(RunPrint("--paper A3 --landscape --out sheet.pdf").status, 0);
    Read("pdftoppm -r 254 -gray -f 1 -l 1 sheet.pdf page");
    std::ifstream file(work_ / "page-1.pgm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, top = 0;
    file >> magic >> width >> height >> top;
    file.get();
    ASSERT_EQ(magic, "P5");
    std::string pixels(static_cast<std::size_t>(width) * height, '\0');
    file.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    // The longest dark run of a row that is not the frame (which runs the
    // frame's whole width, more than 200 mm).
    int longest = 0;
    for (int y = 0; y < height; ++y) {
        int run = 0;
        for (int x = 0; x < width; ++x) {
            const auto v = static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]);
            if (v < 128) {
                ++run;
            }
            if (v >= 128 || x + 1 == width) {
                if (run < 1500) {
                    longest = std::max(longest, run);
                }
                run = 0;
            }
        }
    }
    // The centre line's round caps add half its width (0.25 mm) at each end.
    EXPECT_NEAR(longest, 1000 + 2.5, 4.0);
}

TEST_F(PrintTest, ADrawingLargerThanThePaperIsRefusedWithTheSizes)
{
    Replay("units m\nscale 1:1000\ncurve 0\nstart\nclick 0 0\nclick 400 0\nkey 13\nkey 27\n");
    const auto result = RunPrint("--paper A4 --out sheet.pdf");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("measures 40"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("does not fit A4"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--sheets"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(work_ / "sheet.pdf"));
}

// A sheet is never written over what it is made from: the drawing, even one
// saved under a .pdf name, or the sheet template.
TEST_F(PrintTest, TheSheetNeverReplacesTheDrawingOrItsTemplate)
{
    Replay("curve 0\nstart\nclick 0 0\nclick 40 0\nkey 13\nkey 27\n");
    fs::copy_file(work_ / "drawing.json", work_ / "drawing.pdf");
    const std::string drawing = ReadText(work_ / "drawing.pdf");
    const auto same = RunQuillane("print --definitions " + ShellQuote(program_.string()) +
                                      " drawing.pdf --paper A4 --out drawing.pdf",
                                  work_);
    EXPECT_EQ(same.status, 2) << same.err;
    EXPECT_NE(same.err.find("drawing.pdf"), std::string::npos) << same.err;
    EXPECT_EQ(ReadText(work_ / "drawing.pdf"), drawing);
    fs::create_symlink(program_ / "SheetTemplate.ini", work_ / "template.pdf");
    const auto onTemplate = RunPrint("--paper A4 --template template.pdf --out template.pdf");
    EXPECT_EQ(onTemplate.status, 2) << onTemplate.err;
    EXPECT_TRUE(fs::is_symlink(work_ / "template.pdf"));
    EXPECT_EQ(ReadText(program_ / "SheetTemplate.ini"), ReadText(kData / "SheetTemplate.ini"));
}

TEST_F(PrintTest, ASeriesCoversTheExtentWithNumberedSheetsAndAnIndex)
{
    Replay("units m\nscale 1:1000\ncurve 0\nstart\nclick 0 0\nclick 400 0\nkey 13\nkey 27\n");
    ASSERT_EQ(RunPrint("--paper A4 --landscape --sheets --out series.pdf").status, 0);
    // A4 landscape leaves a frame of 173 mm (173 m) across: three sheets
    // for 400 m, and the index.
    EXPECT_NE(Read("pdfinfo series.pdf").find("Pages:           4"), std::string::npos);
    const std::string text = Read("pdftotext -raw series.pdf -");
    for (const char* expected : {"1 / 3", "2 / 3", "3 / 3", "索引図"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

TEST_F(PrintTest, TheNationalGridGivesOnePagePerSheetThatHoldsAnythingNamedByItsCode)
{
    // Zone IX (EPSG:6677); a line across the edge between two level-5000
    // sheets: Y = -12000 is column 37 from the grid's west edge (-160 km),
    // X = -37800 row 112 from its north edge (300 km): division L (row 11),
    // D (column 3), sheets 2 6 and 2 7.
    Replay("units m\nscale 1:10000\ncurve 0\nstart\nclick -12500 -37800\nclick -11500 -37800\n"
           "key 13\nkey 27\n");
    std::string drawing = ReadText(work_ / "drawing.json");
    drawing.insert(drawing.find("\"name\""), "\"crs\": \"EPSG:6677\", ");
    std::ofstream(work_ / "drawing.json", std::ios::binary) << drawing;
    ASSERT_EQ(RunPrint("--paper A2 --sheet-grid kokudo --out grid.pdf").status, 0);
    EXPECT_NE(Read("pdfinfo grid.pdf").find("Pages:           2"), std::string::npos);
    const std::string outline = Read("qpdf --json --json-key=outlines grid.pdf");
    const auto first = outline.find("09LD26");
    EXPECT_NE(first, std::string::npos) << outline;
    EXPECT_NE(outline.find("09LD27", first), std::string::npos) << outline;
    EXPECT_NE(Read("pdftotext -raw grid.pdf -").find("09LD27"), std::string::npos);
}

} // namespace

// The PDF as the users' readers see it: poppler's fonts, text and picture,
// and qpdf's check of the file's structure where it is installed.
#include "cad/pdf/DrawingPdf.h"
#include "base/FileOutput.h"
#include "base/Utf8.h"
#include "cad/pdf/PdfFont.h"
#include "cad/model/BuiltinHost.h"
#include "support/ShellCommand.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace quillane::cad {
namespace {

namespace fs = std::filesystem;

// Checks PDFs by what outside tools make of them instead of by their bytes. Each test builds a
// small drawing in a BuiltinHost, writes it through WritePdf into a folder of its own, and runs
// shell commands on the file. Text and page size are looked up in the printed output, while curves
// are rendered to a grey picture and probed point by point through Picture.
std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// What `command` prints; fails the test when it does not succeed.
std::string OutputOf(const std::string& command)
{
    // Error output is joined to the result, so a failing tool's own message shows in the report.
    // The check does not stop the test: the caller still gets whatever was printed.
    const auto result = testing::RunShell(command + " 2>&1");
    EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
    return result.output;
}

// Without qpdf this returns with no failure, so the tests still pass on such a machine.
void ExpectQpdfAccepts(const fs::path& pdf)
{
    if (testing::RunShell("command -v qpdf").status != 0) {
        return; // qpdf is not installed
    }
    const auto check = testing::RunShell("qpdf --check " + Quoted(pdf) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.output;
}

fs::path WritePdf(const BuiltinDocument& document, const std::string& name)
{
    const fs::path folder = testing::FreshFolder("pdf-" + name);
    const fs::path path = folder / (name + ".pdf");
    WriteFileAtomically(path.string(), DrawingToPdf(document, {}));
    return path;
}

TEST(DrawingPdf, EmbedsTheGlyphsUsedAndKeepsTheTextReadable)
{
    BuiltinHost host;
    auto document = host.AddDocument("凡例", 1, 500);
    auto text = host.NewText();
    text->Position() = host::HostPoint(0.0, 0.0);
    text->SetHeight(2.5);
    text->SetText("水害防備保安林 No.3");
    document->Primitives().Add(text);
    auto line = host.NewLine();
    line->EndPoint() = host::HostPoint(50.0, 0.0);
    document->Primitives().Add(line);
    const fs::path pdf = WritePdf(*document, "font");

    const std::string fonts = OutputOf("pdffonts " + Quoted(pdf));
    EXPECT_NE(fonts.find("+IPAGothic"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
    // The run of spaces is part of the match: it follows the column layout of the pdffonts table.
    EXPECT_NE(fonts.find("Identity-H       yes yes yes"), std::string::npos)
        << "embedded, a subset, with a Unicode map:\n"
        << fonts;
    // Identity-H codes by themselves name no characters, so getting the text back shows that the
    // Unicode map is right, not merely present.
    EXPECT_NE(OutputOf("pdftotext " + Quoted(pdf) + " -").find("水害防備保安林 No.3"),
              std::string::npos);
    // The whole font is 6 MB; a subset of a dozen glyphs takes a few kB.
    EXPECT_LT(fs::file_size(pdf), 30000u);
    ExpectQpdfAccepts(pdf);
}

// The letters on paper are the font's: poppler's picture of a line of
// kanji, kana and Latin letters against the same text drawn from the font
// file by FreeType. A subset whose glyphs are broken prints boxes, blanks
// or other letters while its text still reads back.
TEST(DrawingPdf, PrintsTheFontsOwnLetters)
{
    if (testing::RunShell("/usr/bin/python3 -c 'import PIL' 2>/dev/null").status != 0) {
        GTEST_SKIP() << "PIL is not installed";
    }
    const std::string line = "水源かん養保安林 Quillane 土砂崩壊防備";
    BuiltinHost host;
    auto document = host.AddDocument("凡例", 1, 1);
    auto text = host.NewText();
    text->Position() = host::HostPoint(0.0, 0.0);
    text->SetHeight(5.0);
    text->SetText(line);
    document->Primitives().Add(text);
    const fs::path pdf = WritePdf(*document, "letters");

    std::istringstream compared(OutputOf("/usr/bin/python3 " QUILLANE_SOURCE_DIR
                                         "/tests/cad/pdf_text_ink.py " +
                                         Quoted(pdf) + " " + kPdfTextFontFile + " '" + line + "'"));
    double common = 0.0;
    double amount = 0.0;
    compared >> common >> amount;
    // The same letters share some 85 % of their ink, drawn by two renderers
    // and brought to one size; those of a broken font a tenth or less.
    EXPECT_GT(common, 0.7) << "the share of ink the two pictures have in common";
    EXPECT_NEAR(amount, 1.0, 0.1) << "the PDF's ink against the font's";
}

// Every letter reads back, in texts of more glyphs than one block of the
// text map holds (a hundred).
TEST(DrawingPdf, EveryLetterOfManyReadsBack)
{
    // 273 letters, each once, in lines of 30: hiragana, katakana, Latin
    // letters and digits, and the kanji of the legend kinds' names.
    const std::string letters =
        "ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとどなにぬねのはばぱひびぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをんゔゕゖ"
        "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトドナニヌネノハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヰヱヲンヴヵヶ"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
        "水源養保安林土砂流出防備崩壊飛風害潮干雪霧止落石火魚航行目標健致施設地区予定森";
    BuiltinHost host;
    auto document = host.AddDocument("文字", 1, 1);
    std::string expected;
    for (std::size_t at = 0, row = 0; at < letters.size(); ++row) {
        std::size_t end = at;
        for (int n = 0; n < 30 && end < letters.size(); ++n) {
            end += Utf8SequenceLength(static_cast<unsigned char>(letters[end]));
        }
        auto text = host.NewText();
        text->Position() = host::HostPoint(0.0, -10.0 * static_cast<double>(row));
        text->SetHeight(3.0);
        text->SetText(letters.substr(at, end - at));
        document->Primitives().Add(text);
        expected += letters.substr(at, end - at) + "\n";
        at = end;
    }
    const fs::path pdf = WritePdf(*document, "many");
    EXPECT_EQ(OutputOf("pdftotext -raw " + Quoted(pdf) + " -"), expected + "\f");
}

// The sheet a drawing is printed on: portrait wherever the drawing fits it,
// landscape where only that fits, the orientation asked for when one is;
// too small a sheet is refused by name.
struct SheetCase {
    const char* name;
    double width;  // of the drawing, millimetres at 1:1
    double height;
    PaperOrientation orientation;
    const char* page; // pdfinfo's page size; empty: does not fit
};

void PrintTo(const SheetCase& c, std::ostream* os)
{
    *os << c.name;
}

class SheetOrientation : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SheetOrientation, IsPortraitUnlessOnlyLandscapeFitsOrIsAsked)
{
    const SheetCase& c = GetParam();
    BuiltinHost host;
    auto document = host.AddDocument("用紙", 1, 1);
    auto line = host.NewLine();
    line->StartPoint() = host::HostPoint(0.0, 0.0);
    line->EndPoint() = host::HostPoint(c.width, c.height);
    document->Primitives().Add(line);
    PageOptions options;
    options.paper = PaperSize::A4;
    options.orientation = c.orientation;
    if (*c.page == '\0') {
        EXPECT_THROW(DrawingToPdf(*document, options), DrawingDoesNotFit);
        return;
    }
    const fs::path folder = testing::FreshFolder(std::string("pdf-sheet-") + c.name);
    const fs::path pdf = folder / "sheet.pdf";
    WriteFileAtomically(pdf.string(), DrawingToPdf(*document, options));
    const std::string info = OutputOf("pdfinfo " + Quoted(pdf));
    EXPECT_NE(info.find(std::string("Page size:       ") + c.page + " pts"), std::string::npos)
        << info;
    fs::remove_all(folder);
}

constexpr const char* kA4Portrait = "595.276 x 841.89";
constexpr const char* kA4Landscape = "841.89 x 595.276";

INSTANTIATE_TEST_SUITE_P(
    A4, SheetOrientation,
    ::testing::Values(
        SheetCase{"SmallFitsBothWays", 100, 50, PaperOrientation::Either, kA4Portrait},
        SheetCase{"TallFitsPortrait", 50, 250, PaperOrientation::Either, kA4Portrait},
        SheetCase{"WideFitsOnlyLandscape", 250, 50, PaperOrientation::Either, kA4Landscape},
        SheetCase{"LandscapeAsked", 100, 50, PaperOrientation::Landscape, kA4Landscape},
        SheetCase{"PortraitAskedOfAWideOne", 250, 50, PaperOrientation::Portrait, ""},
        SheetCase{"LandscapeAskedOfATallOne", 50, 250, PaperOrientation::Landscape, ""},
        SheetCase{"TooLargeEitherWay", 280, 280, PaperOrientation::Either, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawingPdf, DrawingWithoutPrimitivesIsAPageOfItsMargins)
{
    BuiltinHost host;
    const auto document = host.AddDocument("空", 1, 500);
    const fs::path pdf = WritePdf(*document, "empty");
    const std::string info = OutputOf("pdfinfo " + Quoted(pdf));
    // No extent leaves 10 mm on either side: 20 mm * 72 / 25.4 = 56.6929 points.
    EXPECT_NE(info.find("Page size:       56.6929 x 56.6929 pts"), std::string::npos) << info;
    ExpectQpdfAccepts(pdf);
}

// The picture at 8 pixels to a millimetre, and whether it is dark about a
// point of the drawing (drawn at 1:1 in millimetres, the page 10 mm round
// the drawing's extent).
class Picture {
public:
    Picture(const fs::path& pdf, double minX, double minY)
        : minX_(minX), minY_(minY)
    {
        const fs::path stem = pdf.parent_path() / "page";
        // 203.2 dots per inch / 25.4 = 8 pixels per millimetre, the factor DarkAbout uses; change
        // both together. With -singlefile the name gets no page number, hence page.pgm below.
        OutputOf("pdftoppm -gray -r 203.2 -singlefile " + Quoted(pdf) + " " + Quoted(stem));
        std::istringstream in(testing::ReadText(stem.string() + ".pgm"));
        std::string magic;
        int maximum = 0;
        in >> magic >> width_ >> height_ >> maximum;
        // Takes the one whitespace byte that ends the header. The pixels after it are binary, so
        // they are read raw; >> would skip bytes that look like spaces.
        in.get();
        pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        in.read(pixels_.data(), static_cast<std::streamsize>(pixels_.size()));
    }

    bool DarkAbout(double x, double y) const
    {
        const long px = std::lround((x - minX_ + 10.0) * 8.0);
        // Picture rows run downwards and the drawing's y upwards. With minY_ = -10 and a picture
        // 320 pixels high, y = 0 falls on row 320 - 160 = 160.
        const long py = std::lround(height_ - (y - minY_ + 10.0) * 8.0);
        // One pixel of slack each way, 0.125 mm, absorbs rounding and thin strokes.
        for (long dx = -1; dx <= 1; ++dx) {
            for (long dy = -1; dy <= 1; ++dy) {
                const long cx = px + dx;
                const long cy = py + dy;
                // Points off the page count as light. The cast matters where char is signed:
                // white, 255, would read as -1 and pass for dark.
                if (cx >= 0 && cx < width_ && cy >= 0 && cy < height_ &&
                    static_cast<unsigned char>(pixels_[static_cast<std::size_t>(cy * width_ + cx)]) <
                        128) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    double minX_;
    double minY_;
    long width_ = 0;
    long height_ = 0;
    // One byte a pixel, row after row from the top.
    std::string pixels_;
};

TEST(DrawingPdf, CurvesAndMarksLieWhereTheDrawingHasThem)
{
    BuiltinHost host;
    // At 1:1 a drawing millimetre is a page millimetre, as Picture assumes.
    auto document = host.AddDocument("曲線", 1, 1);
    auto circle = host.NewCircle();
    circle->Center() = host::HostPoint(0.0, 0.0);
    circle->SetRadius(10.0);
    document->Primitives().Add(circle);
    // Counter-clockwise from its start: the upper half.
    auto arc = host.NewArc();
    arc->Center() = host::HostPoint(40.0, 0.0);
    // Swapping start and end would give the lower half.
    arc->StartPoint() = host::HostPoint(50.0, 0.0);
    arc->EndPoint() = host::HostPoint(30.0, 0.0);
    arc->SetRadius(10.0);
    document->Primitives().Add(arc);
    auto mark = host.NewMark();
    mark->Place(0, host::HostPoint(70.0, 0.0), 4.0, "");
    document->Primitives().Add(mark);
    const fs::path pdf = WritePdf(*document, "curves");
    // The circle about the origin, radius 10, sets the extent's lower left corner.
    const Picture picture(pdf, -10.0, -10.0);

    const double diagonal = 10.0 / std::sqrt(2.0);
    EXPECT_TRUE(picture.DarkAbout(diagonal, diagonal));
    EXPECT_TRUE(picture.DarkAbout(-diagonal, -diagonal));
    EXPECT_FALSE(picture.DarkAbout(0.0, 0.0));
    EXPECT_TRUE(picture.DarkAbout(40.0 - diagonal, diagonal)) << "the arc's upper half";
    EXPECT_FALSE(picture.DarkAbout(40.0, -10.0)) << "the arc's lower half is not drawn";
    EXPECT_TRUE(picture.DarkAbout(71.5, 1.5)) << "the mark's cross";
    EXPECT_TRUE(picture.DarkAbout(68.5, -1.5));
    // Lies between the cross's diagonal arms, so a filled mark would fail here.
    EXPECT_FALSE(picture.DarkAbout(70.0, 1.8));
    ExpectQpdfAccepts(pdf);
}

} // namespace
} // namespace quillane::cad

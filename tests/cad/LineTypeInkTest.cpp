// The line types of the `Style2` codes as the users' readers draw them:
// every dash and every dot of a line on paper, in SVG (rsvg), PDF (poppler)
// and DXF (ezdxf's own drawing of the line type).
#include "base/FileOutput.h"
#include "cad/model/BuiltinHost.h"
#include "cad/output/DrawingDxf.h"
#include "cad/output/DrawingSvg.h"
#include "cad/pdf/DrawingPdf.h"
#include "support/ShellCommand.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace quillane::cad {
namespace {

namespace fs = std::filesystem;

struct LineTypeInk {
    const char* name;
    std::int32_t style2;
    int pieces; // dashes and dots along a line of 120 mm
};

void PrintTo(const LineTypeInk& row, std::ostream* os)
{
    *os << row.name;
}

class LineTypesOnPaper : public ::testing::TestWithParam<LineTypeInk> {};

// One line 120 mm long at 1:1 with the thin pen: dashes 6 mm with 2 mm
// gaps; dots 1.5 mm apart; a dash of 8 mm, 2 mm gaps and one or two dots
// between dashes (periods of 12 and 14 mm). A dot that a reader does not draw (a dash of no length
// with no cap to show it) is a piece short.
TEST_P(LineTypesOnPaper, ShowEveryDashAndDotInEveryReader)
{
    const LineTypeInk& row = GetParam();
    if (testing::RunShell("command -v rsvg-convert pdftoppm >/dev/null").status != 0 ||
        testing::RunShell("/usr/bin/python3 -c 'import ezdxf, matplotlib, PIL' 2>/dev/null")
                .status != 0) {
        GTEST_SKIP() << "rsvg-convert, poppler or ezdxf's drawing is not installed";
    }
    BuiltinHost host;
    auto document = host.AddDocument("line types", 1, 1);
    auto line = host.NewLine();
    line->StartPoint() = host::HostPoint(0.0, 0.0);
    line->EndPoint() = host::HostPoint(120.0, 0.0);
    line->SetStyle2(row.style2);
    document->Primitives().Add(line);

    const fs::path folder = testing::FreshFolder(std::string("line-ink-") + row.name);
    const std::pair<const char*, std::string> files[] = {
        {"line.svg", DrawingToSvg(*document)},
        {"line.pdf", DrawingToPdf(*document, {})},
        {"line.dxf", DrawingToDxf(*document)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        WriteFileAtomically((folder / name).string(), bytes);
        const auto counted =
            testing::RunShell("/usr/bin/python3 " QUILLANE_SOURCE_DIR "/tests/cad/line_ink.py '" +
                              (folder / name).string() + "' 2>&1");
        ASSERT_EQ(counted.status, 0) << counted.output;
        // A piece at the line's end may fall either side of it, and ezdxf
        // draws a very short dash somewhat longer (its least dash length),
        // which puts its dots a little further apart.
        const int pieces = std::atoi(counted.output.c_str());
        EXPECT_LE(std::abs(pieces - row.pieces), std::max(1, row.pieces / 10)) << counted.output;
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Codes, LineTypesOnPaper,
                         ::testing::Values(LineTypeInk{"Dashed", 1, 15},
                                           LineTypeInk{"Dotted", 2, 80},
                                           LineTypeInk{"DashDot", 3, 20},
                                           LineTypeInk{"DashDotDot", 4, 25}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillane::cad

// `quillane catalogue`: the legend sheet. One legend and one name per kind,
// in list order, in rows that keep clear of each other, at any scale.
#include "RunCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace fs = std::filesystem;
using quillane::testing::CommandResult;
using quillane::testing::FreshFolderForThisTest;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;
using quillane::testing::ShellQuote;

namespace {

// Tests the `catalogue` command from outside: each test puts definitions in a scratch folder, runs
// the program on them, and judges only the exit status, the messages and the drawings that come
// back. The `kinds` command supplies the names to expect, and CheckRows() holds a JSON sheet
// against them, measuring its geometry with AddSpan() into a Span. A Span starts inverted, low at
// plus infinity and high at minus infinity, so the first value added sets both ends. The
// definitions have to be in place before a run, since the program reads them from the folder named
// on its command line.
struct Span {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void Add(double y)
    {
        low = std::min(low, y);
        high = std::max(high, y);
    }
};

// How far a legend group's lines, polylines, circles and arcs reach along
// one axis (0 x, 1 y).
// Kana and kanji: the three-byte UTF-8 characters of a Japanese name.
std::size_t FullWidthLetters(const std::string& utf8)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Only the lead byte of a three-byte character has the form 1110xxxx; continuation bytes
        // are 10xxxxxx and ASCII is below 0x80. So E7 B7 9A 41, one kanji and an A, counts as 1.
        count += (static_cast<unsigned char>(utf8[i]) & 0xF0) == 0xE0 ? 1 : 0;
    }
    return count;
}

// Widens the span rather than resetting it, so several primitives can share one. Groups recurse to
// any depth. Types not listed here, text among them, add nothing, which is why CheckRows() adds
// the name's height itself.
void AddSpan(const nlohmann::json& primitive, Span& span, int axis = 1)
{
    const std::string type = primitive["type"];
    if (type == "group") {
        for (const auto& member : primitive["members"]) {
            AddSpan(member, span, axis);
        }
    } else if (type == "line") {
        span.Add(primitive["start"][axis]);
        span.Add(primitive["end"][axis]);
    } else if (type == "polyline") {
        for (const auto& point : primitive["points"]) {
            span.Add(point[axis]);
        }
    } else if (type == "circle" || type == "arc") {
        // An arc is measured as its full circle, so its reach may come out too large but never too
        // small: centre 10 and radius 3 give 7 to 13 whatever the angles.
        const double c = primitive["center"][axis];
        const double r = primitive["radius"];
        span.Add(c - r);
        span.Add(c + r);
    } else if (type == "mark") {
        span.Add(primitive["position"][axis]);
    }
}

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        work_ = FreshFolderForThisTest("catalogue-");
        // Lies inside work_, so removing work_ in TearDown() takes the definitions along with the
        // outputs.
        program_ = work_ / "program";
        fs::create_directories(program_);
    }
    void TearDown() override { fs::remove_all(work_); }

    void UseDefinitions(const fs::path& folder)
    {
        quillane::testing::CopyDefinitions(folder, program_);
    }
    // Relative `--out` names end up in work_, where the tests look for them, apart from the
    // definitions in program_.
    CommandResult Run(const std::string& command, const std::string& arguments)
    {
        return RunQuillane(
            command + " --definitions " + ShellQuote(program_.string()) + " " + arguments, work_);
    }
    std::vector<std::string> Kinds()
    {
        const auto result = Run("kinds", "");
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::string> kinds;
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) {
            kinds.push_back(line);
        }
        return kinds;
    }
    // `--out -` sends the JSON to standard output. After a failed run that output is not parsed;
    // the caller gets an empty object and the failure is already recorded.
    nlohmann::json Sheet(const std::string& arguments)
    {
        const auto result = Run("catalogue", arguments + " --out -");
        EXPECT_EQ(result.status, 0) << result.err;
        return result.status == 0 ? nlohmann::json::parse(result.out)["documents"][0]
                                  : nlohmann::json::object();
    }

    // Checks the sheet's rows: legend group, then its name; and that each
    // row lies wholly below the one before. Returns the texts' heights.
    std::vector<double> CheckRows(const nlohmann::json& sheet,
                                  const std::vector<std::string>& kinds)
    {
        std::vector<double> heights;
        const auto& primitives = sheet["primitives"];
        EXPECT_EQ(primitives.size(), 2 * kinds.size());
        // The ASSERT macros cannot be used in a function that returns a value, so the size is
        // tested again to leave before indexing. With 3 kinds there must be 6 primitives; kind 1
        // owns numbers 2 and 3.
        if (primitives.size() != 2 * kinds.size()) {
            return heights;
        }
        // Infinity lets the first row pass the comparison with a row above it.
        double previousLow = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            SCOPED_TRACE(kinds[i]);
            const auto& legend = primitives[2 * i];
            const auto& name = primitives[2 * i + 1];
            EXPECT_EQ(legend["type"], "group");
            EXPECT_FALSE(legend["members"].empty());
            EXPECT_EQ(name["type"], "text");
            EXPECT_EQ(name["text"], kinds[i]);
            Span row;
            AddSpan(legend, row);
            const double height = name["height"];
            const double baseline = name["position"][1];
            // The name counts as part of the row from baseline to capital height, so a tall name
            // over a flat sample still has to clear its neighbours.
            row.Add(baseline);
            row.Add(baseline + height);
            // The name stands left of the sample, clear of it as ezdxf and
            // LibreCAD draw it: capitals as tall as the height, so a kanji
            // or kana as wide as IPA Gothic's em, 2048/1538 heights.
            Span across;
            AddSpan(legend, across, 0);
            // Three kanji at height 1538 take 3 * 2048 = 6144; with the half-height gap of 769,
            // the sample must start more than 6913 to the right of the name's position.
            const double nameWidth =
                FullWidthLetters(name["text"].get<std::string>()) * 2048.0 / 1538.0 * height;
            EXPECT_LT(name["position"][0].get<double>() + nameWidth + 0.5 * height, across.low);
            // Y grows upwards, so later rows have smaller values. Rows that merely touch fail.
            EXPECT_LT(row.high, previousLow);
            previousLow = row.low;
            heights.push_back(height);
        }
        return heights;
    }

    fs::path work_;
    fs::path program_;
};

TEST_F(Catalogue, ShowsEveryKindOfTheShippedLibraryInListOrder)
{
    UseDefinitions(fs::path(QUILLANE_SOURCE_DIR) / "data");
    const auto kinds = Kinds();
    ASSERT_FALSE(kinds.empty());
    const auto sheet = Sheet("--scale 1:500");
    const auto heights = CheckRows(sheet, kinds);
    for (const double height : heights) {
        EXPECT_DOUBLE_EQ(height, heights.front());
    }
}

TEST_F(Catalogue, SizesFollowTheScaleAndTheSamplesTheMagnification)
{
    UseDefinitions(fs::path(QUILLANE_SOURCE_DIR) / "tests/replay/definitions");
    const auto kinds = Kinds();
    const auto small = Sheet("--scale 1:1 --mag 100");
    const auto large = Sheet("--scale 1:500 --mag 100");
    const auto magnified = Sheet("--scale 1:1 --mag 200");
    const auto smallHeights = CheckRows(small, kinds);
    const auto largeHeights = CheckRows(large, kinds);
    CheckRows(magnified, kinds);
    ASSERT_FALSE(smallHeights.empty());
    ASSERT_EQ(largeHeights.size(), smallHeights.size());
    // The magnification is the same in both runs, so only the scale can account for the factor: a
    // height of 3 at 1:1 must be 1500 at 1:500.
    EXPECT_DOUBLE_EQ(largeHeights[0], 500 * smallHeights[0]);
    EXPECT_EQ(large["scale"], nlohmann::json::array({1, 500}));
    // Twice the magnification: the first legend reaches twice as far.
    Span plain;
    Span doubled;
    AddSpan(small["primitives"][0], plain);
    AddSpan(magnified["primitives"][0], doubled);
    // Extents are compared, not positions, because the legend may sit elsewhere on the magnified
    // sheet. The tolerance absorbs rounding from the subtractions.
    EXPECT_NEAR(doubled.high - doubled.low, 2 * (plain.high - plain.low), 1e-9);
}

TEST_F(Catalogue, LeavesTheSavedSettingsAsTheyWere)
{
    UseDefinitions(fs::path(QUILLANE_SOURCE_DIR) / "tests/replay/definitions");
    ASSERT_EQ(Run("catalogue", "--mag 150 --out a.json").status, 0);
    // With no settings file to begin with, the run must not create one.
    EXPECT_FALSE(fs::exists(program_ / "ZudeVava.ini"));

    // Mag differs from the 150 passed below, so writing the option back would show. Binary mode
    // keeps the CRLF endings exact for the byte comparison.
    const std::string saved = "[Main]\r\nPoly=1\r\nMag=120\r\nDir=1\r\n";
    std::ofstream(program_ / "ZudeVava.ini", std::ios::binary) << saved;
    const auto result = Run("catalogue", "--mag 150 --out b.json");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadText(program_ / "ZudeVava.ini"), saved);
}

TEST_F(Catalogue, WritesTheNamesAsDxfTextThatAnotherReaderReads)
{
    UseDefinitions(fs::path(QUILLANE_SOURCE_DIR) / "data");
    const auto kinds = Kinds();
    ASSERT_EQ(Run("catalogue", "--scale 1:500 --out sheet.dxf --out sheet.svg").status, 0);
    // The stream is a temporary, closed at the end of the statement, so the script is complete on
    // disk before Python starts. Audit errors make it exit with a non-zero status, which fails the
    // check on std::system.
    std::ofstream(work_ / "texts.py") << R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
if auditor.has_errors:
    sys.exit("audit errors")
for text in doc.modelspace().query("TEXT"):
    print(text.dxf.text)
)";
    const std::string command = "/usr/bin/python3 " + ShellQuote((work_ / "texts.py").string()) +
                                " " + ShellQuote((work_ / "sheet.dxf").string()) + " > " +
                                ShellQuote((work_ / "texts.txt").string());
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string expected;
    for (const auto& kind : kinds) {
        expected += kind + "\n";
    }
    // Compares the whole output, so a missing, extra, altered or reordered name fails.
    EXPECT_EQ(ReadText(work_ / "texts.txt"), expected);
    const std::string svg = ReadText(work_ / "sheet.svg");
    for (const auto& kind : kinds) {
        // The bracket and the closing tag pin both ends of the name, so a kind A is not satisfied
        // by a longer AB. Order is not checked here.
        EXPECT_NE(svg.find(">" + kind + "</text>"), std::string::npos) << kind;
    }
}

TEST_F(Catalogue, RefusesALibraryWithoutKinds)
{
    // Both files exist but define nothing, so the refusal comes from the empty list and not from
    // an absent file.
    std::ofstream(program_ / "Combination.ini") << "; nothing yet\n";
    std::ofstream(program_ / "Pattern.ini") << "";
    const auto result = Run("catalogue", "--out a.json");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Combination.ini lists no legend kinds"), std::string::npos)
        << result.err;
    // A refused run must leave no output behind.
    EXPECT_FALSE(fs::exists(work_ / "a.json"));
}

} // namespace

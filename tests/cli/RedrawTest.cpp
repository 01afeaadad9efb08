// `quillane redraw`: legend lines drawn again from the source their drawing
// keeps. A redrawn drawing is byte for byte the one `draw` makes for the same
// picks, kind, curve type, magnification and scale; what has no source, and
// what no definition can draw any more, stays as it was.
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using quillane::testing::CommandResult;
using quillane::testing::FreshFolderForThisTest;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;
using quillane::testing::ShellQuote;

namespace {

class Redraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        work_ = FreshFolderForThisTest("redraw-");
        program_ = work_ / "program";
        // The shipped library: patterns of lines, polylines, circles and arcs.
        quillane::testing::CopyDefinitions(fs::path(QUILLANE_SOURCE_DIR) / "data", program_);
        Write("a.txt", "0 0\n1000 0\n1800 700\n2600 600\n");
        Write("b.txt", "-500 -2000\n-500 -200\n800 -100\n");
    }
    void TearDown() override { fs::remove_all(work_); }

    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(work_ / name, std::ios::binary) << text;
    }
    CommandResult Run(const std::string& command, const std::string& arguments)
    {
        return RunQuillane(
            command + " --definitions " + ShellQuote(program_.string()) + " " + arguments, work_);
    }
    void ExpectRuns(const std::string& command, const std::string& arguments)
    {
        const auto result = Run(command, arguments);
        ASSERT_EQ(result.status, 0) << command << " " << arguments << ": " << result.err;
    }

    fs::path work_;
    fs::path program_;
};

struct Case {
    const char* name;
    const char* kind; // --kind-index
    int curve;
    int mag;
    const char* from;  // the scale the drawing was drawn at
    const char* to;    // the scale it is redrawn at
    const char* units; // of the drawing and its picks
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class RedrawCases : public Redraw, public ::testing::WithParamInterface<Case> {};

// Drawn at one scale and redrawn at another, a drawing of two lines is the
// one drawn afresh at the second, in every format; redrawn at its own scale
// it is itself.
TEST_P(RedrawCases, GivesWhatDrawGives)
{
    const Case& c = GetParam();
    const std::string options = std::string(" --kind-index ") + c.kind + " --curve " +
                                std::to_string(c.curve) + " --mag " + std::to_string(c.mag) +
                                " --units " + c.units + " --points a.txt --points b.txt";
    ExpectRuns("draw", options + " --scale " + c.from + " --out old.json");
    ExpectRuns("draw",
               options + " --scale " + c.to + " --out fresh.json --out fresh.svg --out fresh.dxf");
    const std::string before = ReadText(work_ / "old.json");
    ExpectRuns("redraw", std::string("old.json --scale ") + c.to +
                             " --out new.json --out new.svg --out new.dxf");
    EXPECT_EQ(ReadText(work_ / "new.json"), ReadText(work_ / "fresh.json"));
    EXPECT_EQ(ReadText(work_ / "new.svg"), ReadText(work_ / "fresh.svg"));
    EXPECT_EQ(ReadText(work_ / "new.dxf"), ReadText(work_ / "fresh.dxf"));
    EXPECT_EQ(ReadText(work_ / "old.json"), before) << "the input was changed";

    ExpectRuns("redraw", "fresh.json --out same.json");
    EXPECT_EQ(ReadText(work_ / "same.json"), ReadText(work_ / "fresh.json"));
}

INSTANTIATE_TEST_SUITE_P(
    KindsCurvesMagnificationsScales, RedrawCases,
    ::testing::Values(Case{"polyline_smaller", "0", 0, 100, "1:500", "1:1000", "mm"},
                      Case{"near_larger", "1", 1, 150, "1:5000", "1:2500", "mm"},
                      Case{"through_circles", "15", 2, 50, "1:250", "1:250", "mm"},
                      Case{"arcs_doubled", "5", 2, 200, "1:1000", "1:500", "mm"},
                      Case{"lines_offset", "2", 0, 75, "1:500", "3:1000", "mm"},
                      Case{"metres", "13", 1, 100, "1:5000", "1:25000", "m"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The first group of a drawing's primitives, as its file has it.
std::string FirstGroupLine(const std::string& json)
{
    std::istringstream lines(json);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("    {\"operation\"", 0) == 0) {
            return line;
        }
    }
    return {};
}

// A drawing written before legends kept their source: its groups are kept
// as they are, counted on stderr; the rest of the drawing is redrawn, and the
// document's unit, grid and reference system stay.
TEST_F(Redraw, KeepsGroupsWithoutSourceAndTheDocumentsHead)
{
    ExpectRuns("draw", "--kind-index 0 --units m --scale 1:5000 --points a.txt --points b.txt "
                       "--out new.json");
    ExpectRuns("draw", "--kind-index 0 --units m --scale 1:2500 --points a.txt --points b.txt "
                       "--out fresh.json");
    std::string old = ReadText(work_ / "new.json");
    // The first line's source taken away, as a drawing of an earlier version.
    const std::regex source(R"(, "legend": \{[^}]*\})");
    old = std::regex_replace(old, source, "", std::regex_constants::format_first_only);
    old = std::regex_replace(old, std::regex(R"("currentLayer": 0)"),
                             R"("currentLayer": 0, "grid": 5, "crs": "EPSG:6677")");
    Write("old.json", old);

    const auto result = Run("redraw", "old.json --scale 1:2500 --out out.json");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "1 legend line has no source and is kept as it was\n");
    const std::string out = ReadText(work_ / "out.json");
    EXPECT_EQ(FirstGroupLine(out), FirstGroupLine(old));
    EXPECT_NE(out.find(R"("scale": [1, 2500], "units": "m", "currentLayer": 0, "grid": 5, )"
                       R"("crs": "EPSG:6677")"),
              std::string::npos)
        << out.substr(0, 300);
    // The second line is the one drawn afresh at the new scale.
    const std::string fresh = ReadText(work_ / "fresh.json");
    const auto second = [](const std::string& json) {
        return json.substr(json.find("\n    {\"operation\"", json.find("\"primitives\"") + 20));
    };
    EXPECT_EQ(second(out), second(fresh));

    // Without any source, every group is kept and counted.
    old = std::regex_replace(old, source, "");
    Write("old.json", old);
    const auto none = Run("redraw", "old.json --out out.json");
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.err, "2 legend lines have no source and are kept as they were\n");
    EXPECT_EQ(ReadText(work_ / "out.json"), old);
}

// An office that edits Pattern.ini brings its drawings up to date: the
// redrawn drawing is what the new definitions draw; a kind that is gone
// keeps its old geometry and says so.
TEST_F(Redraw, FollowsChangedDefinitions)
{
    quillane::testing::CopyDefinitions(fs::path(QUILLANE_SOURCE_DIR) / "tests/goldens/definitions",
                                       program_);
    ExpectRuns("draw", "--kind-index 0 --scale 1:500 --points a.txt --out old.json");
    ExpectRuns("draw", "--kind-index 1 --scale 1:500 --points b.txt --out gone.json");

    const fs::path pattern = program_ / "Pattern.ini";
    std::string text = ReadText(pattern);
    const std::string shape = "P1=100 -150 200 0 300 -150";
    ASSERT_NE(text.find(shape), std::string::npos);
    text.replace(text.find(shape), shape.size(), "P1=100 -250 200 0 300 -250");
    std::ofstream(pattern, std::ios::binary) << text;
    ExpectRuns("draw", "--kind-index 0 --scale 1:500 --points a.txt --out fresh.json");
    ASSERT_NE(ReadText(work_ / "fresh.json"), ReadText(work_ / "old.json"));
    ExpectRuns("redraw", "old.json --out new.json");
    EXPECT_EQ(ReadText(work_ / "new.json"), ReadText(work_ / "fresh.json"));

    // The second kind taken out of Combination.ini.
    const fs::path combination = program_ / "Combination.ini";
    text = ReadText(combination);
    const auto section = text.find("\n[", text.find("\n[") + 1);
    const auto next = text.find("\n[", section + 1);
    text.erase(section, next - section);
    std::ofstream(combination, std::ios::binary) << text;
    const auto result = Run("redraw", "gone.json --out kept.json");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("gone.json: drawing \"保安林凡例図面\", primitive 1: the legend kind "
                              "\"土砂流出防備保安林\" is no longer in Combination.ini; the line is "
                              "kept as it was"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadText(work_ / "kept.json"), ReadText(work_ / "gone.json"));
}

// The input is never changed: an output that is the input is refused, and
// so is a scale the drawing's unit cannot take; nothing is written then, and
// the user's settings stay as they were.
TEST_F(Redraw, RefusesToWriteOverItsInput)
{
    ExpectRuns("draw", "--kind-index 0 --curve 1 --mag 120 --points a.txt --out d.json");
    const std::string before = ReadText(work_ / "d.json");
    const std::string settings = ReadText(program_ / "ZudeVava.ini");
    for (const char* output : {"d.json", "./d.json", "../"}) {
        const std::string given =
            std::string(output) == "../" ? "../" + work_.filename().string() + "/d.json" : output;
        const auto result = Run("redraw", "d.json --out x.svg --out " + ShellQuote(given));
        EXPECT_EQ(result.status, 2) << given;
        EXPECT_NE(result.err.find("is the drawing being redrawn"), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(work_ / "x.svg"));
    }
    EXPECT_EQ(ReadText(work_ / "d.json"), before);

    ExpectRuns("redraw", "d.json --scale 1:2500 --out e.json");
    EXPECT_EQ(ReadText(program_ / "ZudeVava.ini"), settings);
    EXPECT_EQ(ReadText(work_ / "d.json"), before);
}

} // namespace

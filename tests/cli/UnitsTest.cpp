// Drawings in metres and feet from the command line: the same legend as in
// millimetres, a thousand times smaller in numbers, and the unit taken from a
// map's coordinate system.
#include "RunCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

namespace fs = std::filesystem;
using nlohmann::json;
using quillane::testing::FreshFolder;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;
using quillane::testing::ShellQuote;

namespace {

// Keys whose numbers are codes or counts, never lengths.
const std::set<std::string> kNotLengths = {"layer",        "style1", "style2", "curveType",
                                           "currentLayer", "number", "scale",  "version"};

// Expects `small` to be `large` with every length divided by `factor`:
// the same members in the same order, codes equal, lengths within
// `tolerance` (in the small drawing's units).
void ExpectScaledDown(const json& large, const json& small, double factor, double tolerance,
                      const std::string& path = "")
{
    if (large.is_number() && small.is_number()) {
        EXPECT_NEAR(small.get<double>(), large.get<double>() / factor, tolerance) << path;
        return;
    }
    ASSERT_EQ(large.type(), small.type()) << path;
    if (large.is_object()) {
        for (const auto& [key, value] : large.items()) {
            ASSERT_TRUE(small.contains(key)) << path << "." << key;
            if (kNotLengths.count(key) > 0) {
                EXPECT_EQ(value, small[key]) << path << "." << key;
            } else {
                ExpectScaledDown(value, small[key], factor, tolerance, path + "." + key);
            }
        }
        for (const auto& [key, value] : small.items()) {
            EXPECT_TRUE(large.contains(key) || key == "units") << path << "." << key;
        }
    } else if (large.is_array()) {
        ASSERT_EQ(large.size(), small.size()) << path;
        for (std::size_t i = 0; i < large.size(); ++i) {
            ExpectScaledDown(large[i], small[i], factor, tolerance,
                             path + "[" + std::to_string(i) + "]");
        }
    } else {
        EXPECT_EQ(large, small) << path;
    }
}

class Units : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work_ = FreshFolder(std::string("units-") + info->name());
        // The shipped library: real patterns, circles and arcs included.
        program_ = work_ / "program";
        quillane::testing::CopyDefinitions(fs::path(QUILLANE_SOURCE_DIR) / "data", program_);
    }
    void TearDown() override { fs::remove_all(work_); }

    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(work_ / name, std::ios::binary) << text;
    }
    quillane::testing::CommandResult Run(const std::string& command, const std::string& arguments)
    {
        return RunQuillane(
            command + " --definitions " + ShellQuote(program_.string()) + " " + arguments, work_);
    }
    // The drawing the command writes (replay prints its transcript on
    // standard output, so the drawing goes to a file).
    json RunJson(const std::string& command, const std::string& arguments)
    {
        fs::remove(work_ / "out.json");
        const auto result = Run(command, arguments + " --out out.json");
        EXPECT_EQ(result.status, 0) << arguments << ": " << result.err;
        return result.status == 0 ? json::parse(ReadText(work_ / "out.json")) : json();
    }

    fs::path work_;
    fs::path program_;
};

// The acceptance case: points in millimetres, and the same points in
// metres, at the same scale. Curves through the points, so the curve
// building is compared too.
TEST_F(Units, TheSameLegendInMetresIsAThousandTimesSmallerInNumbers)
{
    Write("mm.txt", "0 0\n60000 0\n60000 40000\n100000 50000\n");
    Write("m.txt", "0 0\n60 0\n60 40\n100 50\n");
    const std::string legend = "--kind-index 0 --curve 2 --mag 100 --scale 1:500 ";
    const auto mm = RunJson("draw", legend + "--points mm.txt");
    const auto m = RunJson("draw", legend + "--points m.txt --units m");
    ASSERT_FALSE(mm.is_null() || m.is_null());
    const auto& document = m["documents"][0];
    EXPECT_EQ(document["units"], "m");
    EXPECT_EQ(document["scale"], json::array({1, 500}));
    EXPECT_FALSE(mm["documents"][0].contains("units"));
    ASSERT_FALSE(document["primitives"][0]["members"].empty());
    ExpectScaledDown(mm, m, 1000.0, 1e-9);

    // Feet: the same legend at 304.8 mm a unit.
    Write("ft.txt", "0 0\n" + std::to_string(60000 / 304.8) + " 0\n" +
                        std::to_string(60000 / 304.8) + " " + std::to_string(40000 / 304.8) + "\n" +
                        std::to_string(100000 / 304.8) + " " + std::to_string(50000 / 304.8) +
                        "\n");
    const auto ft = RunJson("draw", legend + "--points ft.txt --units ft");
    ASSERT_FALSE(ft.is_null());
    EXPECT_EQ(ft["documents"][0]["units"], "ft");
    // The points file holds six decimals of a foot.
    ExpectScaledDown(mm, ft, 304.8, 1e-5);
}

TEST_F(Units, TheLegendSheetAndReplayGoByTheUnitToo)
{
    const auto sheet = RunJson("catalogue", "--scale 1:250");
    const auto sheetInMetres = RunJson("catalogue", "--scale 1:250 --units m");
    ASSERT_FALSE(sheet.is_null() || sheetInMetres.is_null());
    EXPECT_EQ(sheetInMetres["documents"][0]["units"], "m");
    ExpectScaledDown(sheet, sheetInMetres, 1000.0, 1e-9);

    // replay: the drawing that Start opens and one that `view 2` opens.
    Write("mm.replay", "start\nclick 0 0\nclick 3000 0\ndblclick 3000 2000\nview 2\nend\n");
    Write("m.replay", "start\nclick 0 0\nclick 3 0\ndblclick 3 2\nview 2\nend\n");
    const auto replay = RunJson("replay", "mm.replay");
    const auto replayInMetres = RunJson("replay", "m.replay --units m");
    ASSERT_FALSE(replay.is_null() || replayInMetres.is_null());
    ASSERT_EQ(replayInMetres["documents"].size(), 2u);
    for (const auto& document : replayInMetres["documents"]) {
        EXPECT_EQ(document["units"], "m");
    }
    ExpectScaledDown(replay, replayInMetres, 1000.0, 1e-9);
}

TEST_F(Units, RefusesAUnitOrAScaleItCannotDrawIn)
{
    Write("m.txt", "0 0\n60 0\n");
    struct Case {
        std::string command;
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"draw", "--kind-index 0 --points m.txt --units km --out a.json",
         "--units km: write mm, m or ft"},
        {"draw", "--kind-index 0 --points m.txt --units m --scale 3000000:1 --out a.json",
         "--scale 3000000:1: the numerator is too large for a drawing in m"},
        {"catalogue", "--units M --out a.json", "--units M: write mm, m or ft"},
        {"replay", "--units inch --out a.json", "--units inch: write mm, m or ft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.arguments);
        const auto result = Run(c.command, c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(work_ / "a.json"));
        EXPECT_FALSE(fs::exists(program_ / "ZudeVava.ini")) << "settings written by a failed run";
    }
}

} // namespace

// The sample map's replay: a legend line picked on compartment 1 with vertex
// snapping. Its transcript is a golden file, and every mark must be a vertex
// of the map exactly, as an independent reader (ezdxf) reads the file.
#include "RunCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using quillane::testing::FreshFolderForThisTest;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;
using quillane::testing::ShellQuote;

namespace {

const fs::path kSample = fs::path(QUILLANE_SOURCE_DIR) / "examples" / "sample-map";
const fs::path kExpected = fs::path(QUILLANE_SOURCE_DIR) / "tests" / "cli" / "sample_map";

// Each test gets its own work folder holding a copy of the test definitions. Replay runs there, so
// relative names in a script or in the arguments resolve inside it.
class SampleMap : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef QUILLANE_HAVE_GDAL
        // The skip returns from SetUp before work_ is set. GoogleTest then passes over the test
        // body but still calls TearDown.
        GTEST_SKIP() << "built without GDAL";
#endif
        work_ = FreshFolderForThisTest("sample-map-");
        program_ = work_ / "program";
        quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, program_);
    }
    void TearDown() override
    {
        // An empty work_ means SetUp skipped and there is no folder to remove.
        if (!work_.empty()) {
            fs::remove_all(work_);
        }
    }
    // `script` is quoted here, but `more` is appended as it stands: it must begin with a space and
    // already be fit for the shell.
    quillane::testing::CommandResult Replay(const std::string& script, const std::string& more = {})
    {
        return RunQuillane("replay --definitions " + ShellQuote(program_.string()) + " " +
                               ShellQuote(script) + more,
                           work_);
    }

    fs::path work_;
    fs::path program_;
};

// "X Y" of every vertex of the DXF's compartment boundaries, as ezdxf reads them.
std::set<std::string> BoundaryVertices(const fs::path& work)
{
    const fs::path out = work / "vertices.txt";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python starts. repr prints enough digits for std::stod to get the same double back.
    std::ofstream(work / "vertices.py", std::ios::binary)
        << "import sys, ezdxf\n"
           "for e in ezdxf.readfile(sys.argv[1]).modelspace().query('LWPOLYLINE'):\n"
           "    if e.dxf.layer == '林班界':\n"
           "        for x, y in e.vertices(): print(repr(x), repr(y))\n";
    const std::string command = "/usr/bin/python3 " + ShellQuote((work / "vertices.py").string()) +
                                " " + ShellQuote((kSample / "compartments.dxf").string()) + " > " +
                                ShellQuote(out.string());
    // EXPECT, because ASSERT cannot be used in a function that returns a value. The caller stops
    // if the set comes back empty.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::set<std::string> vertices;
    std::istringstream lines(ReadText(out));
    for (std::string x, y; lines >> x >> y;) {
        // Vertices are compared as text with the six decimals of std::to_string: 12.5 and 40
        // become "12.500000 40.000000". Every lookup in this set must format its numbers the same
        // way. A corner shared by two boundaries is kept once.
        vertices.insert(std::to_string(std::stod(x)) + " " + std::to_string(std::stod(y)));
    }
    return vertices;
}

TEST_F(SampleMap, ReplayMarksLandExactlyOnTheMapsVertices)
{
    const auto result = Replay((kSample / "along-boundary.replay").string(),
                               " --out drawing.json --out drawing.svg");
    // Nothing below makes sense without the two drawings, so a failed run ends the test here.
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string expected = ReadText(kExpected / "along-boundary.txt");
    if (result.out != expected) {
        std::ofstream(kExpected / "along-boundary.actual.txt", std::ios::binary) << result.out;
    }
    EXPECT_EQ(result.out, expected);

    const auto vertices = BoundaryVertices(work_);
    ASSERT_FALSE(vertices.empty());
    int marks = 0;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        // rfind from position 0 matches only at the start of the line, and 8 is the length of
        // "AddMark ". From "AddMark 12.5 40" the stream reads 12.5 and 40.
        if (line.rfind("AddMark ", 0) == 0) {
            std::istringstream at(line.substr(8));
            double x = 0, y = 0;
            at >> x >> y;
            EXPECT_TRUE(vertices.count(std::to_string(x) + " " + std::to_string(y))) << line;
            ++marks;
        }
    }
    // Without this count, a transcript with no marks would pass the loop above.
    EXPECT_EQ(marks, 4);

    // The boundary's edges are straight: the centre line goes from corner to
    // corner in straight lines, as the pick is a polyline, not a curve.
    const auto drawing = nlohmann::json::parse(ReadText(work_ / "drawing.json"));
    std::vector<std::string> centre;
    // The pieces lie two levels down: members of the primitive, then their own members. A member
    // without any yields an empty array and is passed over.
    for (const auto& member : drawing["documents"][0]["primitives"][0]["members"]) {
        for (const auto& piece : member.value("members", nlohmann::json::array())) {
            if (piece.value("part", "") == "centre line") {
                EXPECT_EQ(piece["type"], "line") << piece;
                for (const char* end : {"start", "end"}) {
                    const std::string at = std::to_string(piece[end][0].get<double>()) + " " +
                                           std::to_string(piece[end][1].get<double>());
                    EXPECT_TRUE(vertices.count(at)) << piece;
                }
                centre.push_back(piece.dump());
            }
        }
    }
    // Four marks joined in order give 4 - 1 = 3 edges.
    EXPECT_EQ(centre.size(), 3u);

    // The map is in metres and the legend at 1:500: the pattern Tri, 400 mm
    // long on paper, is 200 m of the boundary, and the picture is printed at
    // 2 mm a metre.
    const auto& document = drawing["documents"][0];
    EXPECT_EQ(document["units"], "m");
    EXPECT_EQ(document["scale"], nlohmann::json::array({1, 500}));
    const auto& tri = document["primitives"][0]["members"][0];
    ASSERT_EQ(tri["name"], "Tri") << tri;
    const auto& points = tri["members"][0]["points"];
    // The distance between the first and last points holds whichever way the boundary runs: 0.4 m
    // on paper times 500 is 200 m.
    EXPECT_NEAR(std::hypot(points.back()[0].get<double>() - points[0][0].get<double>(),
                           points.back()[1].get<double>() - points[0][1].get<double>()),
                200.0, 1e-6);
    const std::string svg = ReadText(work_ / "drawing.svg");
    double viewX = 0, viewY = 0, viewWidth = 0, width = 0;
    // 9 is the length of viewBox=" and the third number is the width in drawing units.
    std::istringstream(svg.substr(svg.find("viewBox=\"") + 9)) >> viewX >> viewY >> viewWidth;
    // The leading space keeps names that merely end in width, such as stroke-width, from matching.
    std::istringstream(svg.substr(svg.find(" width=\"") + 8)) >> width;
    // One metre at 1:500 is 1000 / 500 = 2 mm on paper.
    EXPECT_NEAR(width, viewWidth * 2, 1e-6) << svg.substr(0, 300);
    // The drawing keeps the map, relative to where it was written.
    EXPECT_NE(ReadText(work_ / "drawing.json")
                  .find("\"path\": \"" +
                        (kSample / "compartments.dxf").lexically_relative(work_).generic_string()),
              std::string::npos);
}

TEST_F(SampleMap, MapAndSnapLinesSayWhatIsWrong)
{
    // A pipe nobody writes to: a plain blocking open for reading would wait forever, so the tool
    // must turn it down without one.
    ASSERT_EQ(::mkfifo((work_ / "pipe.dxf").c_str(), 0600), 0);
    struct Case {
        std::string script;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"map /dev/zero\n", 1, "script.replay:1: /dev/zero: is a device, not a map file"},
        {"# a pipe\nmap pipe.dxf\n", 1, "script.replay:2: " + (work_ / "pipe.dxf").string()},
        {"map http://127.0.0.1:9/a.gpkg\n", 1, "http://127.0.0.1:9/a.gpkg: is a URL"},
        {"map missing.gpkg\n", 1, "missing.gpkg: no such file"},
        {"map\n", 2, "map needs a FILE"},
        {"snap vertex\n", 2, "script.replay:1"},
        {"snap line -1\n", 2, "the snap tolerance must be a number of at least 0"},
        {"snap corner 1\n", 2, "snap needs free, grid G, reject, vertex T or line T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Opening the stream empties the file, so each case replays only its own lines.
        std::ofstream(work_ / "script.replay", std::ios::binary) << c.script;
        const auto result = Replay((work_ / "script.replay").string());
        EXPECT_EQ(result.status, c.status);
        // The message need only occur somewhere in stderr, so a case may give just the part that
        // matters.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

} // namespace

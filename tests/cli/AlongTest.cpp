// `quillane draw --along`: legends along the lines of existing CAD and GIS
// files. Each file's legends must be the very ones that picking the same
// points by hand (--points) gives.
#include "RunCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using quillane::testing::CommandResult;
using quillane::testing::FreshFolder;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;
using quillane::testing::ShellQuote;

namespace {

// Two layers: Roads (a LINE, an open LWPOLYLINE, a TEXT, a LINE of no
// length) and Ridges (a closed LWPOLYLINE, a POINT). Written by ezdxf, a
// reader and writer independent of ours and of GDAL.
constexpr const char* kDxfScript = R"(import sys, ezdxf
doc = ezdxf.new("R2000")
doc.layers.add("Roads")
doc.layers.add("Ridges")
msp = doc.modelspace()
msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "Roads"})
msp.add_lwpolyline([(0, 50), (40, 50), (40, 90), (100, 90)], dxfattribs={"layer": "Roads"})
msp.add_text("note", dxfattribs={"layer": "Roads", "insert": (5, 5), "height": 2})
msp.add_lwpolyline([(200, 0), (260, 0), (260, 60), (200, 60)], close=True,
                   dxfattribs={"layer": "Ridges"})
msp.add_point((7, 7), dxfattribs={"layer": "Ridges"})
msp.add_line((30, 30), (30, 30), dxfattribs={"layer": "Roads"})
doc.saveas(sys.argv[1])
)";

// The points of the DXF's lines, as a user would pick them; the closed
// polyline runs round to its first vertex again.
const std::vector<std::pair<std::string, std::string>> kDxfLines = {
    {"road1.txt", "0 0\n100 0\n"},
    {"road2.txt", "0 50\n40 50\n40 90\n100 90\n"},
    {"ridge.txt", "200 0\n260 0\n260 60\n200 60\n200 0\n"},
};

// A line string (with Z, and a repeated vertex that picking drops), a
// point, a polygon with a hole, and a multi-line string of two parts.
constexpr const char* kGeoJson = R"({"type": "FeatureCollection", "features": [
 {"type": "Feature", "properties": {}, "geometry": {"type": "LineString",
  "coordinates": [[0, 0, 5], [100, 0, 5], [100, 0, 5], [100, 100, 7]]}},
 {"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": [5, 5]}},
 {"type": "Feature", "properties": {}, "geometry": {"type": "Polygon", "coordinates": [
  [[0, 200], [300, 200], [300, 500], [0, 500], [0, 200]],
  [[100, 300], [200, 300], [200, 400], [100, 300]]]}},
 {"type": "Feature", "properties": {}, "geometry": {"type": "MultiLineString", "coordinates": [
  [[0, 600], [100, 600]], [[0, 700], [50, 750], [100, 700]]]}}
]}
)";

const std::vector<std::pair<std::string, std::string>> kGeoJsonLines = {
    {"g1.txt", "0 0\n100 0\n100 0\n100 100\n"},
    {"g2.txt", "0 200\n300 200\n300 500\n0 500\n0 200\n"},
    {"g3.txt", "100 300\n200 300\n200 400\n100 300\n"},
    {"g4.txt", "0 600\n100 600\n"},
    {"g5.txt", "0 700\n50 750\n100 700\n"},
};

class Along : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef QUILLANE_HAVE_GDAL
        GTEST_SKIP() << "built without GDAL";
#endif
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work_ = FreshFolder(std::string("along-") + info->name());
        program_ = work_ / "program";
        fs::create_directories(program_);
        for (const char* name : {"Pattern.ini", "Combination.ini"}) {
            fs::copy_file(fs::path(QUILLANE_SOURCE_DIR) / "tests/replay/definitions" / name,
                          program_ / name);
        }
    }
    void TearDown() override
    {
        if (!work_.empty()) {
            fs::remove_all(work_);
        }
    }

    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(work_ / name, std::ios::binary) << text;
    }
    void WriteDxf(const std::string& name)
    {
        Write("make_dxf.py", kDxfScript);
        const std::string command = "/usr/bin/python3 " + ShellQuote((work_ / "make_dxf.py").string()) +
                                    " " + ShellQuote((work_ / name).string());
        ASSERT_EQ(std::system(command.c_str()), 0) << "ezdxf could not write the DXF";
    }
    CommandResult Draw(const std::string& arguments)
    {
        return RunQuillane("draw --definitions " + ShellQuote(program_.string()) +
                               " --kind 試験凡例 --curve 0 --mag 100 --scale 1:2 " + arguments,
                           work_);
    }
    // The legends of a run that writes its drawing to stdout.
    static nlohmann::json Legends(const CommandResult& result)
    {
        EXPECT_EQ(result.status, 0) << result.err;
        if (result.status != 0) {
            return nlohmann::json::array();
        }
        return nlohmann::json::parse(result.out)["documents"][0]["primitives"];
    }
    // The legends drawn from the same points picked by hand, one --points
    // file a line.
    nlohmann::json PickedLegends(const std::vector<std::pair<std::string, std::string>>& lines)
    {
        std::string arguments;
        for (const auto& [name, points] : lines) {
            Write(name, points);
            arguments += " --points " + name;
        }
        return Legends(Draw(arguments + " --out -"));
    }

    fs::path work_;
    fs::path program_;
};

TEST_F(Along, DxfLinesGiveTheLegendsOfTheirPickedPoints)
{
    WriteDxf("map.dxf");
    const auto result = Draw("--along map.dxf --out -");
    const auto legends = Legends(result);
    ASSERT_EQ(legends.size(), 3u);
    EXPECT_EQ(legends, PickedLegends(kDxfLines));
    // The text, the point and the line of no length.
    EXPECT_NE(result.err.find("3 lines drawn, 3 features passed over\n"), std::string::npos)
        << result.err;
}

TEST_F(Along, GeoJsonLinesRingsAndPartsGiveTheLegendsOfTheirPickedPoints)
{
    Write("shapes.geojson", kGeoJson);
    const auto result = Draw("--along shapes.geojson --out -");
    const auto legends = Legends(result);
    ASSERT_EQ(legends.size(), 5u);
    EXPECT_EQ(legends, PickedLegends(kGeoJsonLines));
    EXPECT_NE(result.err.find("5 lines drawn, 1 feature passed over\n"), std::string::npos)
        << result.err;
}

TEST_F(Along, PointsFilesComeFirstThenTheFilesLines)
{
    WriteDxf("map.dxf");
    Write("shapes.geojson", kGeoJson);
    Write("extra.txt", "0 -100\n50 -100\n");
    const auto legends =
        Legends(Draw("--along map.dxf --points extra.txt --along shapes.geojson --out -"));
    auto lines = kDxfLines;
    lines.insert(lines.begin(), {"extra.txt", "0 -100\n50 -100\n"});
    lines.insert(lines.end(), kGeoJsonLines.begin(), kGeoJsonLines.end());
    EXPECT_EQ(legends, PickedLegends(lines));
}

TEST_F(Along, LayerKeepsTheLinesOfTheNamedLayersOnly)
{
    WriteDxf("map.dxf");
    Write("shapes.geojson", kGeoJson);
    struct Case {
        std::string arguments;
        std::vector<std::pair<std::string, std::string>> lines;
    };
    const Case cases[] = {
        {"--along map.dxf --layer Ridges", {kDxfLines[2]}},
        {"--along map.dxf --layer Roads", {kDxfLines[0], kDxfLines[1]}},
        {"--along map.dxf --layer Ridges --layer Roads", kDxfLines},
        // A GeoJSON file is one layer, named after the file.
        {"--along shapes.geojson --layer shapes", kGeoJsonLines},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Legends(Draw(c.arguments + " --out -")), PickedLegends(c.lines));
    }
}

TEST_F(Along, RefusesFilesWithoutLinesWithAMessageThatNamesThem)
{
    WriteDxf("map.dxf");
    Write("points.geojson", R"({"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": [1, 2]}}
    ]})");
    Write("garbage.dxf", "this is not a drawing\n");
    Write("line.txt", "0 0\n10 0\n");
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"--along missing.geojson", 1, "missing.geojson: no such file"},
        {"--along garbage.dxf", 1, "garbage.dxf: cannot be read"},
        {"--along points.geojson", 1, "points.geojson: holds no line"},
        {"--along map.dxf --layer Rivers", 1, "map.dxf: holds no line on layer Rivers"},
        // A bad file spoils the run before anything is drawn.
        {"--points line.txt --along garbage.dxf", 1, "garbage.dxf"},
        {"--layer Roads --points line.txt", 2, "--layer"},
        {"", 2, "draw needs --points FILE or --along FILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto result = Draw(c.arguments + " --out a.json");
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(work_ / "a.json"));
    }
}

TEST_F(Along, ALongRunShowsHowFarItHasGot)
{
    std::string features;
    const int count = 150;
    for (int i = 0; i < count; ++i) {
        features += std::string(i == 0 ? "" : ",\n") +
                    R"({"type": "Feature", "properties": {}, "geometry": {"type": "LineString", )" +
                    R"("coordinates": [[0, )" + std::to_string(i * 10) + "], [100, " +
                    std::to_string(i * 10) + "]]}}";
    }
    Write("many.geojson", R"({"type": "FeatureCollection", "features": [)" + features + "]}");
    const auto result = Draw("--along many.geojson --out a.json");
    ASSERT_EQ(result.status, 0) << result.err;
    // Not a terminal: a line at every tenth, then the summary.
    EXPECT_NE(result.err.find("15 of 150 lines drawn (10 %)\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("150 of 150 lines drawn (100 %)\n150 lines drawn, 0 features "
                              "passed over\n"),
              std::string::npos)
        << result.err;
    const auto drawing = nlohmann::json::parse(ReadText(work_ / "a.json"));
    EXPECT_EQ(drawing["documents"][0]["primitives"].size(), static_cast<std::size_t>(count));
}

} // namespace

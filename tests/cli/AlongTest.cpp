// `quillane draw --along`: legends along the lines of existing CAD and GIS
// files. Each file's legends must be the very ones that picking the same
// points by hand (--points) gives.
#include "RunCommand.h"
#include "support/DxfExtent.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

#ifdef QUILLANE_HAVE_GDAL
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#endif

namespace fs = std::filesystem;
using quillane::testing::CommandResult;
using quillane::testing::FreshFolderForThisTest;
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

// An ARC, an LWPOLYLINE with a bulge (a half circle round (150, 0)) and an
// old-style POLYLINE.
constexpr const char* kCurvesScript = R"(import sys, ezdxf
doc = ezdxf.new("R2000")
msp = doc.modelspace()
msp.add_arc((0, 0), 50, 0, 90)
msp.add_lwpolyline([(100, 0, 0, 0, 1), (200, 0)])
msp.add_polyline2d([(300, 0), (350, 20), (400, 0)])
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
    // The polygon's hole, walked clockwise so that its area (outside the
    // hole) is on the legend's left.
    {"g3.txt", "100 300\n200 400\n200 300\n100 300\n"},
    {"g4.txt", "0 600\n100 600\n"},
    {"g5.txt", "0 700\n50 750\n100 700\n"},
};

#ifdef QUILLANE_HAVE_GDAL
// Writes a GIS file with GDAL itself: one layer per entry, each feature a
// geometry in WKT.
void WriteGis(const fs::path& path, const char* driverName,
              const std::vector<std::pair<std::string, std::vector<std::string>>>& layers)
{
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName);
    ASSERT_NE(driver, nullptr) << driverName;
    GDALDataset* dataset = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr) << path;
    for (const auto& [name, shapes] : layers) {
        OGRLayer* layer = dataset->CreateLayer(name.c_str(), nullptr, wkbUnknown, nullptr);
        ASSERT_NE(layer, nullptr) << name;
        for (const auto& wkt : shapes) {
            OGRFeature feature(layer->GetLayerDefn());
            OGRGeometry* geometry = nullptr;
            ASSERT_EQ(OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &geometry),
                      OGRERR_NONE)
                << wkt;
            feature.SetGeometryDirectly(geometry);
            ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE) << wkt;
        }
    }
    GDALClose(dataset);
}
#endif

class Along : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef QUILLANE_HAVE_GDAL
        GTEST_SKIP() << "built without GDAL";
#endif
        work_ = FreshFolderForThisTest("along-");
        program_ = work_ / "program";
        quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, program_);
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
    void WriteDxf(const std::string& name, const char* script = kDxfScript)
    {
        Write("make_dxf.py", script);
        const std::string command = "/usr/bin/python3 " +
                                    ShellQuote((work_ / "make_dxf.py").string()) + " " +
                                    ShellQuote((work_ / name).string());
        ASSERT_EQ(std::system(command.c_str()), 0) << "ezdxf could not write the DXF";
    }
    CommandResult Draw(const std::string& arguments)
    {
        return RunQuillane("draw --definitions " + ShellQuote(program_.string()) +
                               " --kind 試験凡例 --curve 0 --mag 100 --scale 1:2 " + arguments,
                           work_);
    }
    // The legends of a run that writes its drawing to stdout, without
    // where each came from (a legend picked by hand has no origin; the
    // origins are the register's tests' matter).
    static nlohmann::json Legends(const CommandResult& result)
    {
        EXPECT_EQ(result.status, 0) << result.err;
        if (result.status != 0) {
            return nlohmann::json::array();
        }
        auto primitives = nlohmann::json::parse(result.out)["documents"][0]["primitives"];
        for (auto& primitive : primitives) {
            primitive.erase("origin");
        }
        return primitives;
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

// Centre line first, then offset line 1, each one segment per picked
// segment: the first half of the line group follows the picked points.
void ExpectCentreLineOnCircle(const nlohmann::json& legend, double cx, double cy, double r)
{
    const auto& lines = legend["members"].back()["members"];
    const std::size_t centre = lines.size() / 2;
    EXPECT_GT(centre, 4u) << "the arc is not flattened into pieces";
    for (std::size_t i = 0; i < centre; ++i) {
        for (const char* end : {"start", "end"}) {
            const double x = lines[i][end][0];
            const double y = lines[i][end][1];
            EXPECT_NEAR(std::hypot(x - cx, y - cy), r, 1e-6) << i << " " << end;
        }
    }
}

TEST_F(Along, DxfArcsAndBulgesBecomeStraightPieces)
{
    WriteDxf("curves.dxf", kCurvesScript);
    const auto legends = Legends(Draw("--along curves.dxf --out -"));
    ASSERT_EQ(legends.size(), 3u);
    ExpectCentreLineOnCircle(legends[0], 0, 0, 50);
    ExpectCentreLineOnCircle(legends[1], 150, 0, 50);
    EXPECT_EQ(legends[2], PickedLegends({{"p.txt", "300 0\n350 20\n400 0\n"}})[0]);
}

TEST_F(Along, GeoJsonLinesRingsAndPartsGiveTheLegendsOfTheirPickedPoints)
{
    Write("shapes.geojson", kGeoJson);
    const auto result = Draw("--along shapes.geojson --no-merge --out -");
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
        Legends(Draw("--along map.dxf --points extra.txt --along shapes.geojson --no-merge "
                     "--out -"));
    auto lines = kDxfLines;
    lines.insert(lines.begin(), {"extra.txt", "0 -100\n50 -100\n"});
    lines.insert(lines.end(), kGeoJsonLines.begin(), kGeoJsonLines.end());
    EXPECT_EQ(legends, PickedLegends(lines));
}

TEST_F(Along, LayerKeepsTheLinesOfTheNamedLayersOnly)
{
    WriteDxf("map.dxf");
    Write("shapes.geojson", kGeoJson);
    // A DXF before 2007 writes a layer name outside its code page as \U+XXXX.
    WriteDxf("japanese.dxf", R"(import sys, ezdxf
doc = ezdxf.new("R2000")
doc.layers.add("保安林")
msp = doc.modelspace()
msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "保安林"})
msp.add_line((0, 50), (100, 50), dxfattribs={"layer": "other"})
doc.saveas(sys.argv[1])
)");
    struct Case {
        std::string arguments;
        std::vector<std::pair<std::string, std::string>> lines;
    };
    const Case cases[] = {
        {"--along map.dxf --layer Ridges", {kDxfLines[2]}},
        {"--along map.dxf --layer Roads", {kDxfLines[0], kDxfLines[1]}},
        {"--along map.dxf --layer Ridges --layer Roads", kDxfLines},
        // A GeoJSON file is one layer, named after the file.
        {"--along shapes.geojson --layer shapes --no-merge", kGeoJsonLines},
        {"--along japanese.dxf --layer 保安林", {{"jp.txt", "0 0\n100 0\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Legends(Draw(c.arguments + " --out -")), PickedLegends(c.lines));
    }
}

// A DXF's CAD layers come mixed; the lines are drawn layer by layer in the
// order each layer first appears, whatever the number of jobs and however
// far the reading has got when the drawing starts.
TEST_F(Along, MixedDxfLayersAreDrawnLayerByLayer)
{
    WriteDxf("mixed.dxf", R"(import sys, ezdxf
doc = ezdxf.new("R2000")
msp = doc.modelspace()
for i in range(40):
    layer = ("A", "B", "C")[i % 3]
    msp.add_line((0, i * 10), (50 + i, i * 10), dxfattribs={"layer": layer})
doc.saveas(sys.argv[1])
)");
    std::vector<std::pair<std::string, std::string>> ordered;
    for (int layer = 0; layer < 3; ++layer) {
        for (int i = layer; i < 40; i += 3) {
            ordered.push_back({"l" + std::to_string(i) + ".txt",
                               "0 " + std::to_string(i * 10) + "\n" + std::to_string(50 + i) + " " +
                                   std::to_string(i * 10) + "\n"});
        }
    }
    const auto expected = PickedLegends(ordered);
    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(jobs);
        const auto result = Draw(std::string("--along mixed.dxf --jobs ") + jobs + " --out -");
        EXPECT_EQ(Legends(result), expected);
        EXPECT_NE(result.err.find("40 lines drawn, 0 features passed over"), std::string::npos)
            << result.err;
    }
}

#ifdef QUILLANE_HAVE_GDAL
TEST_F(Along, GeoPackageLayersAndShapefilesAreReadToo)
{
    WriteGis(work_ / "map.gpkg", "GPKG",
             {{"roads", {"LINESTRING (0 0, 100 0, 100 50)", "POINT (1 1)"}},
              {"parcels", {"POLYGON ((0 100, 80 100, 80 180, 0 100))"}}});
    WriteGis(work_ / "lines.shp", "ESRI Shapefile", {{"lines", {"LINESTRING (5 5, 60 5)"}}});
    const std::pair<std::string, std::string> road{"road.txt", "0 0\n100 0\n100 50\n"};
    const std::pair<std::string, std::string> parcel{"parcel.txt",
                                                     "0 100\n80 100\n80 180\n0 100\n"};
    const auto all = Draw("--along map.gpkg --out -");
    EXPECT_EQ(Legends(all), PickedLegends({road, parcel}));
    EXPECT_NE(all.err.find("2 lines drawn, 1 feature passed over"), std::string::npos) << all.err;
    EXPECT_EQ(Legends(Draw("--along map.gpkg --layer parcels --out -")), PickedLegends({parcel}));
    EXPECT_EQ(Legends(Draw("--along lines.shp --out -")),
              PickedLegends({{"shp.txt", "5 5\n60 5\n"}}));
}
#endif

// Each file is opened once, its system taken from the same reading as its
// lines: a source that can be read only once, such as another program's
// output on standard input, is drawn along too. The file is larger than
// what GDAL keeps of standard input to look at again.
TEST_F(Along, AFileIsReadOnceSoStandardInputCanBeDrawnAlong)
{
    const std::string map =
        R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name": )"
        R"("EPSG:6677"}}, "features": [{"type": "Feature", "properties": {"note": ")" +
        std::string(3 << 20, 'x') +
        R"("}, "geometry": {"type": "LineString", "coordinates": [[0, 0], [100, 0], )"
        R"([100, 100]]}}]})";
    const auto result = RunQuillane("draw --definitions " + ShellQuote(program_.string()) +
                                        " --kind 試験凡例 --curve 0 --mag 100 --scale 1:2 "
                                        "--units mm --along /vsistdin/ --any-map-source --out -",
                                    work_, map);
    EXPECT_EQ(Legends(result), PickedLegends({{"line.txt", "0 0\n100 0\n100 100\n"}}));
}

// The lines of a map are drawn as polylines whatever curve type the
// settings keep, so that the legends lie on them; --curve still chooses,
// and a run of points files alone takes the settings' type as before.
TEST_F(Along, DrawsPolylinesUnlessCurveSaysOtherwise)
{
    Write("shapes.geojson", kGeoJson);
    Write("bend.txt", "0 0\n50 40\n100 0\n150 40\n");
    const std::string base = "draw --definitions " + ShellQuote(program_.string()) +
                             " --kind 試験凡例 --mag 100 --scale 1:2 --out - ";
    const auto legends = [&](const std::string& arguments) {
        std::ofstream(program_ / "ZudeVava.ini", std::ios::binary) << "[Main]\r\nPoly=2\r\n";
        return Legends(RunQuillane(base + arguments, work_));
    };
    // Each row's drawing is that of the same run with the curve type given.
    const struct {
        const char* name;
        std::string arguments;
        std::string sameAs;
    } rows[] = {
        {"along alone", "--along shapes.geojson", "--curve 0 --along shapes.geojson"},
        {"along with a points file", "--points bend.txt --along shapes.geojson",
         "--curve 0 --points bend.txt --along shapes.geojson"},
        {"points files alone", "--points bend.txt", "--curve 2 --points bend.txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto drawn = legends(row.arguments);
        ASSERT_FALSE(drawn.empty());
        EXPECT_TRUE(drawn == legends(row.sameAs));
    }
    // --curve still chooses along a map, and its curves differ from the
    // polylines, so the rows above tell them apart.
    EXPECT_FALSE(legends("--along shapes.geojson --curve 0") ==
                 legends("--along shapes.geojson --curve 2"));
}

// More files than a run holds open at once: those past the first are
// opened again when their turn comes, and every line is drawn in order.
TEST_F(Along, ManyFilesAreDrawnInTheOrderGiven)
{
    std::string arguments;
    std::vector<std::pair<std::string, std::string>> picked;
    for (int i = 0; i < 70; ++i) {
        const std::string y = std::to_string(i * 10);
        const std::string name = "line" + std::to_string(i) + ".geojson";
        Write(name, R"({"type": "FeatureCollection", "features": [{"type": "Feature", )"
                    R"("properties": {}, "geometry": {"type": "LineString", "coordinates": )"
                    "[[0, " +
                        y + "], [" + std::to_string(40 + i) + ", " + y + "]]}}]}");
        arguments += " --along " + name;
        picked.push_back({"p" + std::to_string(i) + ".txt",
                          "0 " + y + "\n" + std::to_string(40 + i) + " " + y + "\n"});
    }
    EXPECT_EQ(Legends(Draw("--units mm" + arguments + " --out -")), PickedLegends(picked));
}

TEST_F(Along, RefusesFilesWithoutLinesWithAMessageThatNamesThem)
{
    WriteDxf("map.dxf");
    Write("points.geojson", R"({"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": [1, 2]}}
    ]})");
    Write("garbage.dxf", "this is not a drawing\n");
    Write("line.txt", "0 0\n10 0\n");
    // A map in a local system of its own, which no operation takes into
    // another, after one that can be drawn.
    Write("good.geojson", R"({"type": "FeatureCollection", "crs": {"type": "name", )"
                          R"("properties": {"name": "EPSG:6677"}}, "features": [{"type": )"
                          R"("Feature", "properties": {}, "geometry": {"type": "LineString", )"
                          R"("coordinates": [[0, 0], [100, 0]]}}]})");
    const std::string local =
        "ogr2ogr -f GPKG " + ShellQuote((work_ / "local.gpkg").string()) + " " +
        ShellQuote((work_ / "good.geojson").string()) +
        " -a_srs 'LOCAL_CS[\"site\",LOCAL_DATUM[\"site\",0],UNIT[\"metre\",1],"
        "AXIS[\"X\",EAST],AXIS[\"Y\",NORTH]]'";
    ASSERT_EQ(std::system(local.c_str()), 0) << local;
    // One legend line takes at most 32767 points.
    std::string coordinates;
    for (int i = 0; i < 32768; ++i) {
        coordinates += (i == 0 ? "[" : ", [") + std::to_string(i) + ", 0]";
    }
    Write("long.geojson", R"({"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": [1, 2]}},
        {"type": "Feature", "properties": {}, "geometry": {"type": "MultiLineString",
         "coordinates": [[[0, 5], [1, 5]], [)" +
                              coordinates + "]]}}]}");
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
        {"--along long.geojson", 1,
         "long.geojson: feature 1, part 2: has 32768 vertices; one legend line takes at most "
         "32767"},
        // A bad file spoils the run before anything is drawn.
        {"--points line.txt --along garbage.dxf", 1, "garbage.dxf"},
        {"--along good.geojson --along local.gpkg --crs EPSG:6677", 1,
         "local.gpkg: its reference system cannot be transformed into the drawing's"},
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
    // Not a terminal: the lines are drawn while the file is read, so the
    // total is known only once it is read; from then on a line at every
    // tenth, counting up to the whole, then the summary.
    // The lines are shorter than one copy of the test legend, which a
    // warning between the progress and the summary says.
    EXPECT_TRUE(result.err.ends_with("150 of 150 lines drawn (100 %)\nwarning: 150 lines are "
                                     "shorter than one copy of the legend\n150 lines drawn, 0 "
                                     "features passed over\n"))
        << result.err;
    std::istringstream shown(result.err);
    std::size_t last = 0;
    for (std::string line; std::getline(shown, line);) {
        if (line.find(" of 150 lines drawn") == line.npos) {
            continue;
        }
        const std::size_t done = std::stoul(line);
        EXPECT_GT(done, last) << result.err;
        last = done;
    }
    EXPECT_EQ(last, 150u) << result.err;
    const auto drawing = nlohmann::json::parse(ReadText(work_ / "a.json"));
    EXPECT_EQ(drawing["documents"][0]["primitives"].size(), static_cast<std::size_t>(count));
}

// A map read whole before anything is drawn (a GeoJSON, whose coordinates
// tell whether they are degrees) shows its features read as it goes.
TEST_F(Along, AMapReadWholeShowsHowFarItsReadingHasGot)
{
    std::string features;
    const int count = 200000;
    features.reserve(static_cast<std::size_t>(count) * 100);
    for (int i = 0; i < count; ++i) {
        features += std::string(i == 0 ? "" : ",\n") +
                    R"({"type": "Feature", "properties": {}, "geometry": {"type": "Point", )" +
                    R"("coordinates": [)" + std::to_string(1000 + i) + ", 500]}}";
    }
    features += R"(, {"type": "Feature", "properties": {}, "geometry": {"type": "LineString", )"
                R"("coordinates": [[1000, 500], [1100, 500]]}})";
    Write("points.geojson", R"({"type": "FeatureCollection", "features": [)" + features + "]}");
    const auto result = Draw("--along points.geojson --out a.json");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("points.geojson: 100000 features read\npoints.geojson: 200000 "
                              "features read\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("1 line drawn, 200000 features passed over"), std::string::npos)
        << result.err;

    // The same file as a script's reference map, read whole by GDAL.
    Write("on-map.replay", "map points.geojson\nstart\nend\n");
    const auto replay = RunQuillane("replay --definitions " + ShellQuote(program_.string()) +
                                        " on-map.replay",
                                    work_);
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.err,
              "points.geojson: 100000 features read\npoints.geojson: 200000 features read\n");
}

} // namespace

TEST_F(Along, GeoJsonLinesGiveTheSameDrawingsByEitherReader)
{
    // Lines, rings and parts in plane metres, with features that give no
    // line among them; and a file broken after its first lines.
    std::string features;
    for (int i = 0; i < 40; ++i) {
        const std::string y = std::to_string(i * 7.25);
        features += std::string(i == 0 ? "" : ",\n") + R"({"type": "Feature", "id": )" +
                    std::to_string(100 - i) + R"(, "properties": {"n": )" + std::to_string(i) +
                    R"(}, "geometry": )" +
                    (i % 5 == 3   ? std::string("null")
                     : i % 5 == 4 ? R"({"type": "Polygon", "coordinates": [[[0, )" + y +
                                        R"(], [6, )" + y + R"(], [6, 1e1], [0, )" + y + "]]]}"
                                  : R"({"type": "MultiLineString", "coordinates": [[[0.125, )" + y +
                                        R"(], [12.5, )" + y +
                                        R"(, 3], [25, 1.5e1]], [[1, 2], [-3, -4]]]})") +
                    "}";
    }
    const std::string head =
        R"({"type": "FeatureCollection", "name": "区画", "crs": {"type": "name", "properties": )"
        R"({"name": "urn:ogc:def:crs:EPSG::6677"}}, "features": [)";
    Write("map.geojson", head + features + "]}");
    Write("broken.geojson", head + features.substr(0, features.size() / 2));
    struct Run {
        std::string text;
        std::string json;
        std::string dxf;
    };
    const auto run = [&](const char* reader, const std::string& map) {
        ::setenv("QUILLANE_MAPS_READER", reader, 1);
        fs::remove(work_ / "a.json");
        fs::remove(work_ / "a.dxf");
        const auto result = Draw("--along " + map + " --jobs 3 --out a.json --out a.dxf");
        ::unsetenv("QUILLANE_MAPS_READER");
        return Run{std::to_string(result.status) + "\n" + result.err,
                   quillane::testing::ReadText(work_ / "a.json"),
                   quillane::testing::ReadText(work_ / "a.dxf")};
    };
    const Run own = run("own", "map.geojson");
    const Run gdal = run("gdal", "map.geojson");
    EXPECT_TRUE(own.text.starts_with("0\n")) << own.text;
    EXPECT_EQ(own.text, gdal.text);
    EXPECT_FALSE(own.json.empty());
    EXPECT_TRUE(own.json == gdal.json) << "the JSON drawings differ";
    EXPECT_TRUE(own.dxf == gdal.dxf) << "the DXF drawings differ";

    // The broken file is left to GDAL's reading, which refuses it, naming
    // it, with nothing written.
    const Run broken = run("", "broken.geojson");
    EXPECT_TRUE(broken.text.starts_with("1\n")) << broken.text;
    EXPECT_NE(broken.text.find("broken.geojson: "), std::string::npos) << broken.text;
    EXPECT_EQ(broken.json, "");
    EXPECT_FALSE(fs::exists(work_ / "a.json"));
    const Run refused = run("own", "broken.geojson");
    EXPECT_NE(refused.text.find("not taken by the streaming reader"), std::string::npos)
        << refused.text;
}

// A DXF whose legends' blocks outgrow what is kept in memory goes straight
// into its file, its head written before them and again at the end: the
// file is the one written when the blocks wait for the head, but for the
// spaces that keep the extent's numbers in fixed places, whatever the
// windows. What is kept in memory is lowered to 8 KiB, so that a few dozen
// lines go the way of many thousands.
TEST_F(Along, ALargeDxfIsWrittenOnceAsTheSameFile)
{
    std::string features;
    for (int i = 0; i < 60; ++i) {
        const std::string y = std::to_string(i * 10);
        features += std::string(i == 0 ? "" : ",\n") +
                    R"({"type": "Feature", "properties": {}, "geometry": {"type": "LineString", )" +
                    R"("coordinates": [[0, )" + y + "], [200, " + y + ".5], [400, " + y + "]]}}";
    }
    Write("many.geojson", R"({"type": "FeatureCollection", "features": [)" + features + "]}");
    const auto waited = Draw("--along many.geojson --jobs 2 --out waited.dxf");
    ASSERT_EQ(waited.status, 0) << waited.err;
    const std::string expected = ReadText(work_ / "waited.dxf");
    ASSERT_GT(expected.size(), 16u << 10) << "too small a drawing to go straight";
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const std::string arguments = "draw --definitions " + ShellQuote(program_.string()) +
                                      " --kind 試験凡例 --curve 0 --mag 100 --scale 1:2" +
                                      " --along many.geojson --out straight.dxf --jobs " + jobs;
        const auto straight = RunQuillane(arguments, work_, {}, "QUILLANE_BODY_IN_MEMORY_KIB=8");
        ASSERT_EQ(straight.status, 0) << straight.err;
        const std::string written = ReadText(work_ / "straight.dxf");
        EXPECT_NE(written, expected) << "the extent is not padded: the blocks waited";
        EXPECT_TRUE(quillane::testing::WithExtentUnpadded(written) == expected)
            << quillane::testing::WithExtentUnpadded(written).substr(0, 200);
    }
    for (const auto& entry : fs::directory_iterator(work_)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".quillane"))
            << "a temporary file left behind: " << entry.path();
    }
}

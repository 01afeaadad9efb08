// Drawings in metres and feet from the command line: the same legend as in
// millimetres, a thousand times smaller in numbers, and the unit taken from a
// map's coordinate system.
#include "RunCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <iomanip>
#include <set>
#include <sstream>
#include <tuple>

#ifdef QUILLANE_HAVE_GDAL
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#endif

namespace fs = std::filesystem;
using nlohmann::json;
using quillane::testing::FreshFolderForThisTest;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;
using quillane::testing::ShellQuote;

namespace {

// Keys whose numbers are codes or counts, never lengths.
const std::set<std::string> kNotLengths = {"layer",  "style1", "style2", "curveType",
                                           "curve",  "mag",    "dir",    "currentLayer",
                                           "number", "scale",  "version"};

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
            // The drawing in the map's unit names the map's system too, and
            // a legend drawn along the map the feature it came from.
            EXPECT_TRUE(large.contains(key) || key == "units" || key == "crs" ||
                        key == "origin")
                << path << "." << key;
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
        work_ = FreshFolderForThisTest("units-");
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

    // A script (with `start` after it) that replay refuses as bad usage,
    // naming `message`, and writes nothing.
    void ExpectRefusedScript(const std::string& script, const std::string& arguments,
                             const std::string& message)
    {
        SCOPED_TRACE(script + " " + arguments);
        Write("s.replay", script + "start\n");
        const auto result = Run("replay", "s.replay --out a.json " + arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(work_ / "a.json"));
    }

    fs::path work_;
    fs::path program_;
};

// The script, the command line and the message of a refused replay.
struct RefusedScript {
    std::string script;
    std::string arguments;
    std::string message;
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

// A script's `units` line means what --units means; it stands before the
// first drawing opens, and it agrees with --units and with itself.
TEST_F(Units, AReplayScriptGivesItsUnitOnALineOfItsOwn)
{
    const std::string picks = "start\nclick 0 0\nclick 3 0\ndblclick 3 2\nview 2\nend\n";
    Write("m.replay", picks);
    Write("units.replay", "# in metres\nunits m\n" + picks);
    const auto byOption = RunJson("replay", "m.replay --units m");
    ASSERT_FALSE(byOption.is_null());
    EXPECT_EQ(RunJson("replay", "units.replay"), byOption);
    EXPECT_EQ(RunJson("replay", "units.replay --units m"), byOption);
    Write("twice.replay", "units m\nunits m\n" + picks);
    EXPECT_EQ(RunJson("replay", "twice.replay"), byOption);

    const RefusedScript cases[] = {
        {"units km\n", "", "s.replay:1: units km: write mm, m or ft"},
        {"units\n", "", "s.replay:1: units takes 1 argument, not 0"},
        {"units m ft\n", "", "s.replay:1: units takes 1 argument, not 2"},
        {"start\nunits m\n", "", "s.replay:2: units must come before the first drawing is opened"},
        {"view 2\nunits m\n", "", "s.replay:2: units must come before the first drawing"},
        {"units m\nunits ft\n", "", "s.replay:2: units ft differs from units m at line 1"},
        {"units m\n", "--units mm",
         "s.replay:1: units m differs from --units mm on the command line; give the unit once"},
    };
    for (const auto& c : cases) {
        ExpectRefusedScript(c.script, c.arguments, c.message);
    }
}

// A script's `scale` line means what --scale means, to replay and to draw
// alike: the scale of every drawing the script opens, with the unit as draw
// combines them. It stands and agrees as a `units` line does.
TEST_F(Units, AReplayScriptGivesItsScaleOnALineOfItsOwn)
{
    Write("m.txt", "0 0\n60 0\n60 40\n100 50\n");
    const auto drawn = RunJson("draw", "--kind-index 0 --curve 2 --mag 100 --scale 1:500 "
                                       "--units m --points m.txt");
    ASSERT_FALSE(drawn.is_null());
    const std::string picks = "select 0\ncurve 2\nmag 100\nstart\nclick 0 0\nclick 60 0\n"
                              "click 60 40\nclick 100 50\nkey 13\nview 2\n";
    struct Accepted {
        std::string script;
        std::string arguments;
        json scale; // as the drawings keep it: the first one given
    };
    const Accepted accepted[] = {
        {"units m\nscale 1:500\n", "", {1, 500}},
        {"scale 1:500\nunits m\n", "", {1, 500}},
        {"", "--scale 1:500 --units m", {1, 500}},
        {"scale 1:500\n", "--scale 1:500 --units m", {1, 500}},
        {"scale 1:500\nscale 1:500\n", "--units m", {1, 500}},
        // 2:1000 is the same scale as 1:500.
        {"scale 2:1000\nscale 1:500\n", "--units m", {2, 1000}},
    };
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.script + " " + c.arguments);
        Write("s.replay", c.script + picks);
        const auto replayed = RunJson("replay", "s.replay " + c.arguments);
        ASSERT_EQ(replayed["documents"].size(), 2u);
        for (const auto& document : replayed["documents"]) {
            EXPECT_EQ(document["units"], "m");
            EXPECT_EQ(document["scale"], c.scale);
        }
        EXPECT_EQ(replayed["documents"][0]["primitives"], drawn["documents"][0]["primitives"]);
    }

    const RefusedScript refused[] = {
        {"scale 1:0\n", "", "s.replay:1: scale 1:0: the denominator of a scale cannot be 0"},
        {"scale 0:500\n", "", "s.replay:1: scale 0:500: the numerator of a scale cannot be 0"},
        {"scale 1/500\n", "", "s.replay:1: scale 1/500: write the scale as NUM:DEN, e.g. 1:500"},
        {"scale -1:500\n", "", "s.replay:1: scale -1:500: write the scale as NUM:DEN"},
        {"scale\n", "", "s.replay:1: scale takes 1 argument, not 0"},
        {"scale 1 : 500\n", "", "s.replay:1: scale takes 1 argument, not 3"},
        {"start\nscale 1:500\n", "",
         "s.replay:2: scale must come before the first drawing is opened (by start, view or map), "
         "as the scale is that of every drawing of the script"},
        {"view 2\nscale 1:500\n", "", "s.replay:2: scale must come before the first drawing"},
        {"scale 1:500\nscale 1:1000\n", "", "s.replay:2: scale 1:1000 differs from scale 1:500 at line 1"},
        {"scale 1:500\n", "--scale 1:1000",
         "s.replay:1: scale 1:500 differs from --scale 1:1000 on the command line; give the "
         "scale once"},
        {"units m\nscale 3000000:1\n", "",
         "s.replay:2: scale 3000000:1: the numerator is too large for a drawing in m"},
        {"scale 3000000:1\nunits m\n", "",
         "s.replay:2: scale 3000000:1: the numerator is too large for a drawing in m"},
        {"units m\n", "--scale 3000000:1",
         "s.replay:1: --scale 3000000:1: the numerator is too large for a drawing in m"},
        {"", "--scale 3000000:1 --units m", "--scale 3000000:1: the numerator is too large"},
        {"", "--scale 1:0", "--scale 1:0: the denominator of a scale cannot be 0"},
        {"", "--scale 500", "--scale 500: write the scale as NUM:DEN, e.g. 1:500"},
    };
    for (const auto& c : refused) {
        ExpectRefusedScript(c.script, c.arguments, c.message);
    }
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

// ---- the unit of a map's reference system ----------------------------------

#ifdef QUILLANE_HAVE_GDAL
// A GeoPackage (or another GDAL format) of line strings in WKT, its layer
// in the system EPSG:`epsg` (none for 0), written with GDAL itself.
void WriteLines(const fs::path& path, int epsg, const std::vector<std::string>& wkts,
                const char* driverName = "GPKG")
{
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName);
    ASSERT_NE(driver, nullptr) << driverName;
    GDALDataset* dataset = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr) << path;
    OGRSpatialReference srs;
    if (epsg != 0) {
        ASSERT_EQ(srs.importFromEPSG(epsg), OGRERR_NONE) << epsg;
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    }
    OGRLayer* layer =
        dataset->CreateLayer("lines", epsg != 0 ? &srs : nullptr, wkbLineString, nullptr);
    ASSERT_NE(layer, nullptr);
    for (const auto& wkt : wkts) {
        OGRFeature feature(layer->GetLayerDefn());
        OGRGeometry* geometry = nullptr;
        ASSERT_EQ(OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &geometry), OGRERR_NONE);
        feature.SetGeometryDirectly(geometry);
        ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
    }
    GDALClose(dataset);
}

// One line of a points file, in all the digits a double has.
std::string FormatPoint(const std::array<double, 2>& point)
{
    std::ostringstream text;
    text << std::setprecision(17) << point[0] << ' ' << point[1] << '\n';
    return text.str();
}

// `x`, `y` in EPSG:`from` as EPSG:`to` has them (x east, y north).
std::array<double, 2> Transformed(int from, int to, double x, double y)
{
    OGRSpatialReference source;
    OGRSpatialReference target;
    source.importFromEPSG(from);
    target.importFromEPSG(to);
    source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> transform(
        OGRCreateCoordinateTransformation(&source, &target));
    EXPECT_TRUE(transform && transform->Transform(1, &x, &y));
    return {x, y};
}
#endif

class MapUnits : public Units {
protected:
    void SetUp() override
    {
        Units::SetUp();
#ifndef QUILLANE_HAVE_GDAL
        GTEST_SKIP() << "built without GDAL";
#endif
        // The small test library: 試験凡例 is a triangle 400 x 300 mm
        // (W 40000), a blank of 100 mm and a circle of 50 mm radius
        // (W 20000), with a centre line and an offset line.
        quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, program_);
        Write("p.txt", "0 0\n20000 0\n");
    }
    std::string Legend() const
    {
        return "--kind 試験凡例 --curve 0 --mag 100 --scale 1:25000 ";
    }
};

// The acceptance case: a map in metres at 1:25000 gets pattern copies of
// their paper size times 25 m, not 25000 m.
TEST_F(MapUnits, AMapInMetresGetsPatternsOfTheirPaperSizeInMetres)
{
#ifdef QUILLANE_HAVE_GDAL
    // A straight 60 km line in the plane rectangular zone IX (EPSG:6677).
    WriteLines(work_ / "coast.gpkg", 6677, {"LINESTRING (-40000 -10000, 20000 -10000)"});
    const auto drawing = RunJson("draw", Legend() + "--along coast.gpkg");
    ASSERT_FALSE(drawing.is_null());
    const auto& document = drawing["documents"][0];
    EXPECT_EQ(document["units"], "m");
    EXPECT_EQ(document["scale"], json::array({1, 25000}));
    const auto& members = document["primitives"][0]["members"];
    ASSERT_GE(members.size(), 3u);
    // The triangle: 400 mm x 300 mm on paper, 10000 m x 7500 m on the
    // ground, from the start of the line.
    const auto& triangle = members[0]["members"][0]["points"];
    ASSERT_EQ(triangle.size(), 3u);
    EXPECT_NEAR(triangle[0][0].get<double>(), -40000.0, 1e-6);
    EXPECT_NEAR(triangle[1][0].get<double>() - triangle[0][0].get<double>(), 5000.0, 1e-6);
    EXPECT_NEAR(triangle[1][1].get<double>() - triangle[0][1].get<double>(), 7500.0, 1e-6);
    EXPECT_NEAR(triangle[2][0].get<double>() - triangle[0][0].get<double>(), 10000.0, 1e-6);
    // The circle's pattern after a blank of 100 mm (2500 m): its centre
    // 100 mm (2500 m) into the pattern, its radius 50 mm (1250 m).
    const auto& circle = members[1]["members"][0];
    EXPECT_EQ(circle["type"], "circle");
    EXPECT_NEAR(circle["radius"].get<double>(), 1250.0, 1e-6);
    EXPECT_NEAR(circle["center"][0].get<double>(), -40000.0 + 12500.0 + 2500.0, 1e-6);
    // One repeat is 17500 m: seven copies along 60 km and the line group,
    // where a drawing taken in millimetres had not one whole copy.
    EXPECT_EQ(members.size(), 8u);

    // The same as the points picked in a metre drawing by hand.
    Write("coast.txt", "-40000 -10000\n20000 -10000\n");
    ExpectScaledDown(RunJson("draw", Legend() + "--points coast.txt --units m"), drawing, 1.0,
                     1e-9);
#endif
}

TEST_F(MapUnits, DegreesAreRefusedOrReprojectedWithCrs)
{
#ifdef QUILLANE_HAVE_GDAL
    // A line near Tokyo in JGD2011 longitude and latitude.
    WriteLines(work_ / "tokyo.gpkg", 6668, {"LINESTRING (139.70 35.65, 139.80 35.70)"});
    const auto refused = Run("draw", Legend() + "--along tokyo.gpkg --out a.json");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("tokyo.gpkg: its coordinates are degrees (EPSG:6668); reproject "
                               "it to a projected system, or draw it in one with --crs EPSG:N"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(work_ / "a.json"));
    EXPECT_FALSE(fs::exists(program_ / "ZudeVava.ini")) << "settings written by a failed run";

    // Drawn in zone IX: the vertices are those PROJ gives, the unit metres.
    const auto drawing = RunJson("draw", Legend() + "--along tokyo.gpkg --crs EPSG:6677");
    ASSERT_FALSE(drawing.is_null());
    EXPECT_EQ(drawing["documents"][0]["units"], "m");
    const auto start = Transformed(6668, 6677, 139.70, 35.65);
    const auto end = Transformed(6668, 6677, 139.80, 35.70);
    Write("tokyo.txt", FormatPoint(start) + FormatPoint(end));
    ExpectScaledDown(RunJson("draw", Legend() + "--points tokyo.txt --units m"), drawing, 1.0,
                     1e-6);
#endif
}

// A reference system is named, never fetched: --crs and a drawing's "crs"
// go to GDAL with file and network access turned off, so a name that is a
// file holding a valid definition (or a URL) names nothing.
TEST_F(MapUnits, ACrsIsANameNotAFileToRead)
{
    Write("zone.prj",
          "PROJCS[\"zone\",GEOGCS[\"GRS80\",DATUM[\"d\",SPHEROID[\"GRS80\",6378137,"
          "298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
          "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",36],"
          "PARAMETER[\"central_meridian\",139.833333333333],PARAMETER[\"scale_factor\",0.9999],"
          "PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]");
    const std::vector<std::string> names = {"zone.prj", (work_ / "zone.prj").string(),
                                            "http://127.0.0.1:9/6677.prj"};
    for (const auto& crs : names) {
        SCOPED_TRACE(crs);
        const auto result =
            Run("draw", Legend() + "--points p.txt --crs " + ShellQuote(crs) + " --out a.json");
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find("names no reference system"), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(work_ / "a.json"));
    }
}

struct MapUnitCase {
    const char* name;
    // Each map: file name, EPSG code (0: none), one line string.
    std::vector<std::tuple<std::string, int, std::string>> maps;
    std::string arguments;
    int status;
    std::string expected; // the drawing's "units" (absent: "") or a message on stderr
};

void PrintTo(const MapUnitCase& c, std::ostream* out)
{
    *out << c.name;
}

class MapUnitCases : public MapUnits, public ::testing::WithParamInterface<MapUnitCase> {};

TEST_P(MapUnitCases, GiveTheDrawingsUnitOrAreRefusedByName)
{
#ifdef QUILLANE_HAVE_GDAL
    const auto& c = GetParam();
    for (const auto& [name, epsg, wkt] : c.maps) {
        WriteLines(work_ / name, epsg, {wkt}, name.ends_with(".geojson") ? "GeoJSON" : "GPKG");
    }
    const auto result = Run("draw", Legend() + c.arguments + " --out a.json");
    ASSERT_EQ(result.status, c.status) << result.err;
    if (c.status != 0) {
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(work_ / "a.json"));
        return;
    }
    const auto document = json::parse(ReadText(work_ / "a.json"))["documents"][0];
    EXPECT_EQ(document.value("units", ""), c.expected);
#endif
}

const std::string kMetreLine = "LINESTRING (0 0, 20000 0)";

INSTANTIATE_TEST_SUITE_P(
    Cases, MapUnitCases,
    ::testing::Values(
        MapUnitCase{"FeetFromASurveyFootSystem",
                    {{"ca.gpkg", 2227, "LINESTRING (6000000 2000000, 6060000 2000000)"}},
                    "--along ca.gpkg",
                    0,
                    "ft"},
        MapUnitCase{
            "NoSystemIsMillimetres", {{"plain.gpkg", 0, kMetreLine}}, "--along plain.gpkg", 0, ""},
        MapUnitCase{"UnitsOverrideTheSystem",
                    {{"zone.gpkg", 6677, kMetreLine}},
                    "--along zone.gpkg --units mm",
                    0,
                    ""},
        MapUnitCase{"UnitsForAMapWithoutASystem",
                    {{"plain.gpkg", 0, kMetreLine}},
                    "--along plain.gpkg --units m",
                    0,
                    "m"},
        MapUnitCase{"CrsSetsTheUnitOfPointsToo", {}, "--points p.txt --crs EPSG:6677", 0, "m"},
        // GeoJSON is in degrees by its standard; coordinates beyond them
        // show that this file is not.
        MapUnitCase{"GeoJsonBeyondDegreesHasNoSystem",
                    {{"lines.geojson", 4326, "LINESTRING (0 0, 60000 0)"}},
                    "--along lines.geojson",
                    0,
                    ""},
        MapUnitCase{"TwoMapsInDifferentUnits",
                    {{"zone.gpkg", 6677, kMetreLine},
                     {"ca.gpkg", 2227, "LINESTRING (6000000 2000000, 6060000 2000000)"}},
                    "--along zone.gpkg --along ca.gpkg",
                    1,
                    "ca.gpkg: its coordinates are in ft, those of zone.gpkg in m"},
        MapUnitCase{"CrsInDegrees",
                    {},
                    "--points p.txt --crs EPSG:4326",
                    2,
                    "--crs EPSG:4326: a geographic system (degrees)"},
        MapUnitCase{"CrsThatNamesNothing",
                    {},
                    "--points p.txt --crs EPSG:99999999",
                    2,
                    "--crs EPSG:99999999: names no reference system"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

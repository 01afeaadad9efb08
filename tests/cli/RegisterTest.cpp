// `quillane draw --along` over a register of areas: kinds from an
// attribute, areas walked on the side asked for whatever the format's ring
// order, touching areas of one kind merged, outputs cut to a sheet, and the
// warnings of a run that would come out wrong without a word.
#include "RunCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <optional>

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

struct Shape {
    std::string wkt;
    std::optional<std::string> kind; // the attribute; none: null
};

// Squares 100 wide side by side: A and B touch along x = 100, C stands
// above both, D overlaps A.
const char* const kSquareA = "POLYGON ((0 0,100 0,100 100,0 100,0 0))";
const char* const kSquareB = "POLYGON ((100 0,200 0,200 100,100 100,100 0))";
const char* const kSquareC = "POLYGON ((0 100,200 100,200 200,0 200,0 100))";
const char* const kSquareD = "POLYGON ((50 -50,150 -50,150 50,50 50,50 -50))";

// Twice the signed area of a closed run of points: positive when it runs
// counter-clockwise.
double TwiceArea(const std::vector<std::array<double, 2>>& ring)
{
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        sum += ring[i][0] * ring[i + 1][1] - ring[i + 1][0] * ring[i][1];
    }
    return sum;
}

// What a legend group of the drawing says: its kind and its centre line
// as the points it runs through.
struct Drawn {
    std::string kind;
    std::vector<std::array<double, 2>> centre;
};

std::vector<Drawn> DrawnLegends(const nlohmann::json& primitives)
{
    std::vector<Drawn> drawn;
    for (const auto& group : primitives) {
        Drawn d;
        d.kind = group["name"];
        for (const auto& member : group["members"]) {
            if (!member.contains("members")) {
                continue;
            }
            for (const auto& line : member["members"]) {
                if (line.value("part", "") != "centre line") {
                    continue;
                }
                if (d.centre.empty()) {
                    d.centre.push_back({line["start"][0], line["start"][1]});
                }
                d.centre.push_back({line["end"][0], line["end"][1]});
            }
        }
        drawn.push_back(std::move(d));
    }
    return drawn;
}

class Register : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef QUILLANE_HAVE_GDAL
        GTEST_SKIP() << "built without GDAL";
#endif
        work_ = FreshFolderForThisTest("register-");
        program_ = work_ / "program";
        quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, program_);
    }
    void TearDown() override
    {
        if (!work_.empty()) {
            fs::remove_all(work_);
        }
    }

    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(work_ / name, std::ios::binary) << bytes;
    }

#ifdef QUILLANE_HAVE_GDAL
    // A GIS file written by GDAL itself: one layer "forest" in EPSG:6677
    // (or no system), its features with a text field "kind".
    void WriteGis(const std::string& name, const char* driverName,
                  const std::vector<Shape>& shapes, bool withSystem = true)
    {
        GDALAllRegister();
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName);
        ASSERT_NE(driver, nullptr) << driverName;
        GDALDataset* dataset =
            driver->Create((work_ / name).c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        ASSERT_NE(dataset, nullptr) << name;
        OGRSpatialReference srs;
        srs.importFromEPSG(6677);
        OGRLayer* layer =
            dataset->CreateLayer("forest", withSystem ? &srs : nullptr, wkbUnknown, nullptr);
        ASSERT_NE(layer, nullptr);
        OGRFieldDefn field("kind", OFTString);
        ASSERT_EQ(layer->CreateField(&field), OGRERR_NONE);
        for (const auto& shape : shapes) {
            OGRFeature feature(layer->GetLayerDefn());
            OGRGeometry* geometry = nullptr;
            ASSERT_EQ(OGRGeometryFactory::createFromWkt(shape.wkt.c_str(), nullptr, &geometry),
                      OGRERR_NONE)
                << shape.wkt;
            feature.SetGeometryDirectly(geometry);
            if (shape.kind) {
                feature.SetField("kind", shape.kind->c_str());
            }
            ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
        }
        GDALClose(dataset);
    }
#endif

    // A run of the test definitions at a size where one copy of 試験凡例
    // (a triangle, a blank, a circle) is 70 units long.
    CommandResult Draw(const std::string& arguments)
    {
        return RunQuillane("draw --definitions " + ShellQuote(program_.string()) +
                               " --mag 10 --scale 1:1 " + arguments,
                           work_);
    }
    std::vector<Drawn> Legends(const CommandResult& result)
    {
        EXPECT_EQ(result.status, 0) << result.err;
        if (result.status != 0) {
            return {};
        }
        return DrawnLegends(nlohmann::json::parse(result.out)["documents"][0]["primitives"]);
    }

    fs::path work_;
    fs::path program_;
};

#ifdef QUILLANE_HAVE_GDAL

// The same polygon with a hole, its rings written in either order, read
// from each format: the outer ring's centre line runs counter-clockwise
// and the hole's clockwise for inside, the other way for outside.
TEST_F(Register, AnAreasSideDoesNotDependOnTheFilesRingOrder)
{
    const std::string ccw =
        "POLYGON ((0 0,300 0,300 300,0 300,0 0),(100 100,100 200,200 200,200 100,100 100))";
    const std::string cw =
        "POLYGON ((0 0,0 300,300 300,300 0,0 0),(100 100,200 100,200 200,100 200,100 100))";
    struct Row {
        const char* name;
        const char* driver;
        const char* file;
        std::string wkt;
    };
    const Row rows[] = {
        {"GeoJSON counter-clockwise", "GeoJSON", "a.geojson", ccw},
        {"GeoJSON clockwise", "GeoJSON", "a.geojson", cw},
        {"GeoPackage counter-clockwise", "GPKG", "a.gpkg", ccw},
        {"GeoPackage clockwise", "GPKG", "a.gpkg", cw},
        // GDAL writes a Shapefile's outer rings clockwise whatever it is given.
        {"Shapefile", "ESRI Shapefile", "a.shp", ccw},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& entry : fs::directory_iterator(work_)) {
            if (entry.path().stem() == "a") {
                fs::remove(entry.path());
            }
        }
        WriteGis(row.file, row.driver, {{row.wkt, "試験凡例"}});
        for (const std::string merge : {"", " --no-merge"}) {
            for (const std::string side : {"inside", "outside"}) {
                SCOPED_TRACE(side + merge);
                const auto legends =
                    Legends(Draw("--kind 試験凡例 --along " + std::string(row.file) + " --side " +
                                 side + merge + " --out -"));
                ASSERT_EQ(legends.size(), 2u);
                const double sign = side == "inside" ? 1.0 : -1.0;
                // The outer ring first, then its hole.
                EXPECT_NEAR(TwiceArea(legends[0].centre), sign * 2 * 300 * 300, 1e-6);
                EXPECT_NEAR(TwiceArea(legends[1].centre), -sign * 2 * 100 * 100, 1e-6);
            }
        }
    }
}

// Lines are no areas: they keep the order the file gives them.
TEST_F(Register, LinesKeepTheirOrder)
{
    WriteGis("l.gpkg", "GPKG", {{"LINESTRING (100 0,0 0,0 100)", "試験凡例"}});
    for (const char* side : {"inside", "outside"}) {
        const auto legends =
            Legends(Draw(std::string("--kind 試験凡例 --along l.gpkg --side ") + side + " --out -"));
        ASSERT_EQ(legends.size(), 1u);
        EXPECT_EQ(legends[0].centre,
                  (std::vector<std::array<double, 2>>{{100, 0}, {0, 0}, {0, 100}}));
    }
}

// Touching areas of one kind give one boundary; one of another kind keeps
// its own, so that the edge between the kinds carries both legends, each
// on its own side; an overlapping area joins the union; the parts of a
// multipolygon that do not touch stay apart.
TEST_F(Register, TouchingAreasOfOneKindAreMergedBeforeDrawing)
{
    WriteGis("f.gpkg", "GPKG",
             {{kSquareA, "試験凡例"},
              {kSquareB, "試験凡例"},
              {kSquareC, "LinesOnly"},
              {kSquareD, "試験凡例"},
              {"MULTIPOLYGON (((500 0,600 0,600 100,500 100,500 0)),"
               "((700 0,800 0,800 100,700 100,700 0)))",
               "LinesOnly"}});
    struct Row {
        const char* name;
        const char* options;
        // Each legend's kind and twice its area, in drawing order.
        std::vector<std::pair<std::string, double>> expected;
    };
    const Row rows[] = {
        {"merged",
         "",
         {// A, B and D as one outline: 200 x 100 and the part of D below.
          {"試験凡例", 2 * (200 * 100 + 100 * 50)},
          // C, and the two parts of the multipolygon, in list order of kinds.
          {"LinesOnly", 2 * 200 * 100},
          {"LinesOnly", 2 * 100 * 100},
          {"LinesOnly", 2 * 100 * 100}}},
        {"every ring",
         " --no-merge",
         {{"試験凡例", 2 * 100 * 100},
          {"試験凡例", 2 * 100 * 100},
          {"LinesOnly", 2 * 200 * 100},
          {"試験凡例", 2 * 100 * 100},
          {"LinesOnly", 2 * 100 * 100},
          {"LinesOnly", 2 * 100 * 100}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto legends =
            Legends(Draw(std::string("--along f.gpkg --kind-field kind --out -") + row.options));
        ASSERT_EQ(legends.size(), row.expected.size());
        for (std::size_t i = 0; i < legends.size(); ++i) {
            EXPECT_EQ(legends[i].kind, row.expected[i].first) << i;
            EXPECT_NEAR(TwiceArea(legends[i].centre), row.expected[i].second, 1e-6) << i;
        }
    }
    // The edge between the kinds (y = 100, x 0 to 200) is on both outlines,
    // walked one way by each: each kind's area on its own side.
    const auto merged = Legends(Draw("--along f.gpkg --kind-field kind --out -"));
    // How far the outline runs along that edge, eastwards (positive) or
    // westwards (negative); the union may keep a vertex where A met B.
    const auto alongEdge = [](const Drawn& d) {
        double run = 0.0;
        for (std::size_t i = 0; i + 1 < d.centre.size(); ++i) {
            if (d.centre[i][1] == 100 && d.centre[i + 1][1] == 100) {
                run += d.centre[i + 1][0] - d.centre[i][0];
            }
        }
        return run;
    };
    ASSERT_GE(merged.size(), 2u);
    EXPECT_EQ(alongEdge(merged[0]), -200) << "試験凡例 runs westwards, its area below";
    EXPECT_EQ(alongEdge(merged[1]), 200) << "LinesOnly runs eastwards, its area above";
}

// The kind by the attribute's value: the kind's name itself, or a code
// through a table in UTF-8 or CP932; values that name no kind are passed
// over and told with their counts.
TEST_F(Register, KindsComeFromAnAttribute)
{
    WriteGis("k.gpkg", "GPKG",
             {{kSquareA, "1"},
              {"POLYGON ((300 0,400 0,400 100,300 100,300 0))", "2"},
              {"POLYGON ((600 0,700 0,700 100,600 100,600 0))", "99"},
              {"POLYGON ((900 0,1000 0,1000 100,900 100,900 0))", "99"},
              {"POLYGON ((1200 0,1300 0,1300 100,1200 100,1200 0))", std::nullopt}});
    WriteGis("n.gpkg", "GPKG",
             {{kSquareA, "LinesOnly"}, {"POLYGON ((300 0,400 0,400 100,300 100,300 0))", "試験凡例"}});
    const std::string utf8 = "code,kind\n1,試験凡例\n\"2\", LinesOnly \n";
    Write("utf8.csv", "\xEF\xBB\xBF" + utf8);
    // "試験凡例" in CP932, with Windows line ends.
    Write("cp932.csv", "code,kind\r\n1,\x8E\x8E\x8C\xB1\x96\x7D\x97\xE1\r\n2,LinesOnly\r\n");
    struct Row {
        const char* name;
        std::string options;
        std::vector<std::string> kinds;
        std::vector<std::string> told;
    };
    const Row rows[] = {
        {"names", "--along n.gpkg --kind-field kind", {"試験凡例", "LinesOnly"}, {}},
        {"codes in UTF-8",
         "--along k.gpkg --kind-field kind --kind-map utf8.csv",
         {"試験凡例", "LinesOnly"},
         {"'99' names no legend kind: 2 features passed over",
          "no value names no legend kind: 1 feature passed over"}},
        {"codes in CP932",
         "--along k.gpkg --kind-field kind --kind-map cp932.csv",
         {"試験凡例", "LinesOnly"},
         {"'99' names no legend kind: 2 features passed over"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = Draw(row.options + " --out -");
        std::vector<std::string> kinds;
        for (const auto& legend : Legends(result)) {
            kinds.push_back(legend.kind);
        }
        EXPECT_EQ(kinds, row.kinds);
        for (const auto& text : row.told) {
            EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
        }
    }
}

// A file none of whose values names a kind holds nothing to draw: the run
// fails and says which values it found.
TEST_F(Register, ARunWhereNoValueNamesAKindFails)
{
    WriteGis("k.gpkg", "GPKG", {{kSquareA, "1"}, {kSquareB, "1"}, {kSquareC, std::nullopt}});
    const auto result = Draw("--along k.gpkg --kind-field kind --out a.json");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("k.gpkg: no value of --kind-field kind names a legend kind ('1': "
                              "2 features, no value: 1 feature)"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(work_ / "a.json"));
}

// A table of codes that names a kind not in the list, and the other
// mistakes of a run by attribute, are refused before anything is drawn.
TEST_F(Register, BadKindOptionsAreRefusedBeforeDrawing)
{
    WriteGis("k.gpkg", "GPKG", {{kSquareA, "1"}});
    Write("unknown.csv", "code,kind\n1,試験凡例\n2,防風保安林\n");
    Write("header.csv", "value,name\n1,試験凡例\n");
    Write("twice.csv", "code,kind\n1,試験凡例\n1,LinesOnly\n");
    struct Row {
        std::string options;
        std::string message;
    };
    const Row rows[] = {
        {"--kind-field kind --kind-map unknown.csv",
         "unknown.csv:3: '防風保安林' is no legend kind"},
        {"--kind-field kind --kind-map header.csv", "header.csv:1: the first line must be the header"},
        {"--kind-field kind --kind-map twice.csv", "twice.csv:3: the code 1 is given twice"},
        {"--kind-field kind --kind-map missing.csv", "missing.csv: cannot open"},
        {"--kind-field 種別 ", "k.gpkg: has no field 種別 on layer forest; its fields: kind"},
        {"--kind-field kind --kind 試験凡例", "excludes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.options);
        const auto result = Draw("--along k.gpkg " + row.options + " --out a.json");
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(work_ / "a.json"));
    }
}

// Every legend line in the GIS layers says where it came from: a merged
// boundary names every feature it was made of. The drawing file keeps it,
// so that the layers of the saved drawing drawn again still say it.
TEST_F(Register, LegendLayersSayWhereEachLegendCameFrom)
{
    WriteGis("f.gpkg", "GPKG",
             {{kSquareA, "試験凡例"}, {kSquareB, "試験凡例"}, {kSquareC, "LinesOnly"}});
    ASSERT_EQ(
        Draw("--along f.gpkg --kind-field kind --out o.geojson --out o.gpkg --out o.json").status,
        0);
    const auto later = RunQuillane("redraw --definitions " + ShellQuote(program_.string()) +
                                       " o.json --scale 1:2 --out later.geojson",
                                   work_);
    ASSERT_EQ(later.status, 0) << later.err;
    for (const char* output : {"o.geojson", "o.gpkg", "later.geojson"}) {
        SCOPED_TRACE(output);
        GDALDataset* dataset = GDALDataset::Open((work_ / output).c_str(), GDAL_OF_VECTOR);
        ASSERT_NE(dataset, nullptr);
        std::map<std::string, std::string> byKind;
        OGRLayer* layer = dataset->GetLayer(0);
        for (const auto& feature : *layer) {
            EXPECT_STREQ(feature->GetFieldAsString("src_file"), "f.gpkg");
            EXPECT_STREQ(feature->GetFieldAsString("src_layer"), "forest");
            byKind[feature->GetFieldAsString("kind")] =
                std::string(feature->GetFieldAsString("src_fids")) + " " +
                feature->GetFieldAsString("kind_value");
        }
        GDALClose(dataset);
        // A GeoPackage's features are numbered from 1.
        EXPECT_EQ(byKind["試験凡例"], "1,2 試験凡例");
        EXPECT_EQ(byKind["LinesOnly"], "3 LinesOnly");
    }
}

// A sheet takes what falls on it of legends drawn along whole boundaries:
// no line leaves it, none runs along its border, and the circles of two
// sheets side by side are those of the whole drawing, each on one sheet.
TEST_F(Register, ASheetCutsTheLegendsAtItsBorder)
{
    WriteGis("s.gpkg", "GPKG", {{"POLYGON ((0 0,1000 0,1000 1000,0 1000,0 0))", "試験凡例"}});
    struct Counted {
        std::size_t circles = 0;
        std::size_t lines = 0;
    };
    const auto run = [&](const std::string& clip, double x0, double y0, double x1, double y1) {
        const auto result = Draw("--kind 試験凡例 --along s.gpkg" + clip + " --out -");
        EXPECT_EQ(result.status, 0) << result.err;
        Counted counted;
        const auto walk = [&](const auto& self, const nlohmann::json& primitive) -> void {
            const std::string type = primitive["type"];
            if (type == "group") {
                for (const auto& member : primitive["members"]) {
                    self(self, member);
                }
            } else if (type == "line") {
                ++counted.lines;
                const double ax = primitive["start"][0], ay = primitive["start"][1];
                const double bx = primitive["end"][0], by = primitive["end"][1];
                for (const double x : {ax, bx}) {
                    EXPECT_GE(x, x0 - 1e-9);
                    EXPECT_LE(x, x1 + 1e-9);
                }
                for (const double y : {ay, by}) {
                    EXPECT_GE(y, y0 - 1e-9);
                    EXPECT_LE(y, y1 + 1e-9);
                }
                const bool alongBorder = (ax == bx && (ax == x0 || ax == x1)) ||
                                         (ay == by && (ay == y0 || ay == y1));
                EXPECT_FALSE(alongBorder && clip.size() > 0)
                    << ax << "," << ay << " " << bx << "," << by;
            } else if (type == "circle" || type == "arc") {
                ++counted.circles;
                const double cx = primitive["center"][0], cy = primitive["center"][1];
                EXPECT_TRUE(cx >= x0 && cx < x1 && cy >= y0 && cy < y1) << cx << "," << cy;
            }
        };
        const auto drawing = nlohmann::json::parse(result.out);
        for (const auto& primitive : drawing["documents"][0]["primitives"]) {
            walk(walk, primitive);
        }
        return counted;
    };
    const Counted whole = run("", -1e9, -1e9, 1e9, 1e9);
    const Counted west = run(" --clip -100,-100,500,1100", -100, -100, 500, 1100);
    const Counted east = run(" --clip 500,-100,1100,1100", 500, -100, 1100, 1100);
    EXPECT_GT(west.circles, 0u);
    EXPECT_GT(east.circles, 0u);
    EXPECT_EQ(west.circles + east.circles, whole.circles);
    // A sheet beside the area holds nothing.
    EXPECT_EQ(run(" --clip 5000,5000,6000,6000", 5000, 5000, 6000, 6000).lines, 0u);
}

// Warnings that leave the run going: a map without a system, lines shorter
// than one copy of the legend.
TEST_F(Register, WarningsSayWhatWouldComeOutWrong)
{
    WriteGis("none.shp", "ESRI Shapefile", {{"LINESTRING (0 0,1000 0)", "試験凡例"}}, false);
    WriteGis("short.gpkg", "GPKG",
             {{"LINESTRING (0 0,10 0)", "試験凡例"},
              {"LINESTRING (0 50,20 50)", "試験凡例"},
              {"LINESTRING (0 100,1000 100)", "試験凡例"}},
             false);
    struct Row {
        std::string options;
        std::string told;
        bool tells;
    };
    const Row rows[] = {
        {"--along none.shp",
         "warning: none.shp: has no reference system; drawn in millimetres; say --units or --crs",
         true},
        {"--along none.shp --units m", "has no reference system", false},
        {"--along short.gpkg --units mm",
         "warning: 2 lines are shorter than one copy of the legend", true},
        {"--along short.gpkg --units mm", "has no reference system", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.options);
        const auto result = Draw("--kind 試験凡例 " + row.options + " --out a.json");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err.find(row.told) != std::string::npos, row.tells) << result.err;
    }
}

#endif

} // namespace

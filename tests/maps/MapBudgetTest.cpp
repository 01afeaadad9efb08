// Small map files that would unfold without end are refused under the
// budget of one map, naming the file and the limit, before they fill the
// memory: a DXF insert of a block in 30000 columns and rows, inserts nested
// twenty deep, a GeoPackage whose feature table is a recursive view, and
// plain files past a lowered budget. The hostile files are made here.
#include "maps/MapReader.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillane::maps;

namespace {

// A DXF of one block `L0` holding a line, blocks `L1` .. `Ldepth` each
// inserting the one below `perLevel` times, and in the drawing one insert
// of the top block in `columns` by `rows` copies.
std::string InsertsDxf(int depth, int perLevel, int columns, int rows)
{
    std::string dxf = "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n"
                      "0\nBLOCK\n2\nL0\n70\n0\n10\n0\n20\n0\n"
                      "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDBLK\n";
    for (int level = 1; level <= depth; ++level) {
        dxf += "0\nBLOCK\n2\nL" + std::to_string(level) + "\n70\n0\n10\n0\n20\n0\n";
        for (int i = 0; i < perLevel; ++i) {
            dxf += "0\nINSERT\n8\n0\n2\nL" + std::to_string(level - 1) + "\n10\n" +
                   std::to_string(2 * i) + "\n20\n0\n";
        }
        dxf += "0\nENDBLK\n";
    }
    dxf += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nL" + std::to_string(depth) +
           "\n10\n0\n20\n0\n70\n" + std::to_string(columns) + "\n71\n" + std::to_string(rows) +
           "\n44\n2\n45\n2\n0\nENDSEC\n0\nEOF\n";
    return dxf;
}

// A GeoJSON of `features` lines of `vertices` vertices each.
std::string LinesGeoJson(int features, int vertices)
{
    std::string json = R"({"type": "FeatureCollection", "features": [)";
    for (int f = 0; f < features; ++f) {
        json += std::string(f == 0 ? "" : ",") +
                R"({"type": "Feature", "properties": {}, "geometry": {"type": "LineString", )"
                R"("coordinates": [)";
        for (int v = 0; v < vertices; ++v) {
            json += std::string(v == 0 ? "" : ",") + "[" + std::to_string(f) + ", " +
                    std::to_string(v) + "]";
        }
        json += "]}}";
    }
    return json + "]}";
}

// A GeoPackage whose layer `endless` is a view of one line repeated by a
// recursive query without end: made with GDAL's Python bindings, the view
// added through SQLite.
const char* const kEndlessView = R"py(
import sqlite3, sys
from osgeo import ogr, osr
ogr.UseExceptions()
path = sys.argv[1]
ds = ogr.GetDriverByName("GPKG").CreateDataSource(path)
srs = osr.SpatialReference()
srs.ImportFromEPSG(6677)
layer = ds.CreateLayer("base", srs, ogr.wkbLineString)
feature = ogr.Feature(layer.GetLayerDefn())
feature.SetGeometry(ogr.CreateGeometryFromWkt("LINESTRING (0 0, 10 0)"))
layer.CreateFeature(feature)
ds = None
db = sqlite3.connect(path)
db.execute("CREATE VIEW endless AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
           "FROM n) SELECT n.i AS fid, base.geom AS geom FROM n, base")
db.execute("INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) "
           "VALUES ('endless', 'features', 'endless', 6677)")
db.execute("INSERT INTO gpkg_geometry_columns VALUES ('endless', 'geom', 'LINESTRING', 6677, 0, 0)")
db.commit()
)py";

class MapBudgets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = quillane::testing::FreshFolder("map-budgets");
        const auto write = [](const std::string& name, const std::string& text) {
            std::ofstream(folder_ / name, std::ios::binary) << text;
        };
        write("minsert.dxf", InsertsDxf(0, 0, 30000, 30000));
        write("nested.dxf", InsertsDxf(20, 10, 1, 1));
        write("minsert30.dxf", InsertsDxf(0, 0, 30, 30));
        write("nested3.dxf", InsertsDxf(3, 3, 1, 1));
        write("fifty.geojson", LinesGeoJson(50, 2));
        write("long.geojson", LinesGeoJson(3, 40));
        write("endless.py", kEndlessView);
        const std::string command = "/usr/bin/python3 '" + (folder_ / "endless.py").string() +
                                    "' '" + (folder_ / "endless.gpkg").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << "the GeoPackage could not be made";
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }
    void SetUp() override
    {
        if (!MapReadingAvailable()) {
            GTEST_SKIP() << "built without GDAL";
        }
    }
    void TearDown() override { ::unsetenv("QUILLANE_MAP_BUDGET"); }

    static std::string Fixture(const std::string& name) { return (folder_ / name).string(); }

    static fs::path folder_;
};

fs::path MapBudgets::folder_;

class CountingSink final : public LineSink {
public:
    bool Begin(const MapCrs&, const MapCrs&, bool) override { return true; }
    bool Feature(const std::string&, std::vector<MapPolyline>& lines, const MapBounds&) override
    {
        this->lines += lines.size();
        return true;
    }
    std::size_t lines = 0;
};

// Reads `path` as a reference map (whole) or for its lines (as `--along`
// does): the lines it gives, or the message it is refused with.
struct Outcome {
    std::optional<std::size_t> lines;
    std::string refusal;
};

Outcome Read(const std::string& path, bool forLines)
{
    Outcome outcome;
    try {
        if (forLines) {
            CountingSink sink;
            OpenMapLines(path, {}).Read(sink);
            outcome.lines = sink.lines;
        } else {
            std::size_t lines = 0;
            for (const auto& layer : OpenMap(path).layers) {
                lines += layer.lines.size();
            }
            outcome.lines = lines;
        }
    } catch (const MapError& e) {
        EXPECT_EQ(e.Problem(), MapProblem::TooLarge) << e.what();
        outcome.refusal = e.what();
    }
    return outcome;
}

std::string Refusal(const std::string& path, const std::string& limit)
{
    return path + ": holds more than one map is read to; a real map sheet holds far less (" +
           limit + ")";
}

// At the budget in force, as a user's run has it: the DXFs are refused
// from their text, before GDAL unfolds an insert.
TEST_F(MapBudgets, UnfoldingInsertsAreRefusedBeforeTheyAreUnfolded)
{
    for (const char* name : {"minsert.dxf", "nested.dxf"}) {
        for (const bool forLines : {false, true}) {
            SCOPED_TRACE(std::string(name) + (forLines ? " for its lines" : " as a map"));
            const Outcome outcome = Read(Fixture(name), forLines);
            EXPECT_FALSE(outcome.lines);
            EXPECT_EQ(outcome.refusal, Refusal(Fixture(name), "more than 1000000 block inserts"));
        }
    }
}

// Under a lowered budget: a map exactly at a limit is read whole (so the
// inserts are counted as GDAL unfolds them), one past it is refused with
// the limit it passed, through both ways of reading.
TEST_F(MapBudgets, MapsPastALoweredBudgetAreRefusedNamingTheLimit)
{
    const struct {
        const char* name;
        const char* file;
        const char* budget;
        std::optional<std::size_t> lines; // none: refused
        const char* limit;
    } cases[] = {
        {"MinsertAtTheLimit", "minsert30.dxf", "inserts=900", 900, ""},
        {"MinsertPastIt", "minsert30.dxf", "inserts=899", std::nullopt, "more than 899 block inserts"},
        // 1 + 3 + 9 + 27 placements, the 27 lines merged by GDAL into one
        // feature.
        {"NestedAtTheLimit", "nested3.dxf", "inserts=40", 27, ""},
        {"NestedPastIt", "nested3.dxf", "inserts=39", std::nullopt, "more than 39 block inserts"},
        {"NestedEntitiesPastTheFeatures", "nested3.dxf", "features=26", std::nullopt,
         "more than 26 features"},
        {"FeaturesAtTheLimit", "fifty.geojson", "features=50", 50, ""},
        {"FeaturesPastIt", "fifty.geojson", "features=49", std::nullopt, "more than 49 features"},
        {"VerticesPastIt", "long.geojson", "vertices=119", std::nullopt,
         "more than 119 vertices"},
        {"RecursiveView", "endless.gpkg", "features=1000", std::nullopt,
         "more than 1000 features"},
    };
    for (const auto& c : cases) {
        ::setenv("QUILLANE_MAP_BUDGET", c.budget, 1);
        for (const bool forLines : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (forLines ? " for its lines" : " as a map"));
            const Outcome outcome = Read(Fixture(c.file), forLines);
            if (c.lines) {
                EXPECT_EQ(outcome.lines, c.lines) << outcome.refusal;
            } else {
                EXPECT_EQ(outcome.refusal, Refusal(Fixture(c.file), c.limit));
            }
        }
    }
}

// The window says the limit in Japanese.
TEST_F(MapBudgets, RefusalIsSaidInJapanese)
{
    try {
        OpenMap(Fixture("minsert.dxf"));
        ADD_FAILURE() << "opened";
    } catch (const MapError& e) {
        EXPECT_EQ(e.JapaneseText(),
                  Fixture("minsert.dxf") +
                      "：一つの地図として読める上限を超えています。実際の図葉ははるかに小さいもの"
                      "です（ブロックの挿入が 1000000 個を超えます）");
    }
}

} // namespace

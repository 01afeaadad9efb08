// The map reader on real files: the sample map's DXF, GeoPackage and
// GeoTIFF (made by scripts/make_sample_map.py), small fixtures written by
// GDAL's Python bindings, and the names a map may not have.
#include "maps/MapReader.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace quillane::maps;

namespace {

// QUILLANE_SOURCE_DIR has to be a string literal, since SetUpTestSuite also joins it to the
// literals beside it at compile time.
const fs::path kSample = fs::path(QUILLANE_SOURCE_DIR) / "examples" / "sample-map";

// The fixtures are made once for a suite and shared by its tests through the static folder.
// BadMaps derives from this class but is a suite of its own, so the folder is made afresh for it
// and removed again after it.
class MapFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = quillane::testing::FreshFolder("map-fixtures");
        // The single quotes keep a path with spaces as one argument of the shell's command line.
        const std::string command = "/usr/bin/python3 '" QUILLANE_SOURCE_DIR
                                    "/tests/maps/make_fixtures.py' '" +
                                    folder_.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << "the fixtures could not be written";
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }
    void SetUp() override
    {
        // A skip in SetUp keeps the test's body from running, so the bodies call OpenMap without
        // asking again.
        if (!MapReadingAvailable()) {
            GTEST_SKIP() << "built without GDAL";
        }
    }
    // Joins the name to the folder without looking whether the file exists; the rows for a missing
    // file and for a pipe not yet made rely on that.
    static std::string Fixture(const std::string& name) { return (folder_ / name).string(); }

    static fs::path folder_;
};

fs::path MapFiles::folder_;

const MapLayer& LayerOf(const MapFile& map, const std::string& name)
{
    const MapLayer* layer = map.FindLayer(name);
    if (layer == nullptr) {
        ADD_FAILURE() << "no layer " << name;
        static const MapLayer none;
        return none;
    }
    return *layer;
}

// Looks at the vertices of lines, not at the places of texts. With the default distance of 0 a
// vertex must match exactly, as the comparison includes equality.
bool HasVertex(const MapLayer& layer, MapPoint p, double within = 0.0)
{
    for (const auto& line : layer.lines) {
        for (const auto& q : line.points) {
            if (std::hypot(q.x - p.x, q.y - p.y) <= within) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(MapFiles, DxfGivesItsCadLayersWithColoursTextsAndFlattenedCurves)
{
    const MapFile map = OpenMap((kSample / "compartments.dxf").string());
    EXPECT_EQ(map.kind, MapKind::Vector);
    EXPECT_EQ(map.driver, "DXF");
    EXPECT_TRUE(map.crs.Empty());
    std::vector<std::string> names;
    for (const auto& layer : map.layers) {
        names.push_back(layer.name);
    }
    // Comparing whole vectors checks the order of the layers too, not just their names.
    EXPECT_EQ(names, (std::vector<std::string>{"林班界", "林班名", "道路", "地物"}));

    // The compartments: closed rings with their vertices exactly, in the
    // layer's colour (3, green).
    const auto& boundaries = LayerOf(map, "林班界");
    ASSERT_EQ(boundaries.lines.size(), 3u);
    // Four corners give five points: a closed ring comes back with its first point repeated at the
    // end.
    const std::vector<MapPoint> first = {{-12000, -38000},
                                         {-11820.5, -38000},
                                         {-11805.25, -37860.75},
                                         {-11990.4, -37845.1},
                                         {-12000, -38000}};
    EXPECT_EQ(boundaries.lines[0].points, first);
    EXPECT_EQ(boundaries.lines[0].colour, 0x00FF00u);
    EXPECT_EQ(boundaries.features, 3);

    // TEXT and MTEXT with their text and height.
    const auto& names_ = LayerOf(map, "林班名");
    ASSERT_EQ(names_.texts.size(), 4u);
    EXPECT_EQ(names_.texts[0].text, "1林班");
    EXPECT_DOUBLE_EQ(names_.texts[0].height, 8.0);
    EXPECT_TRUE(std::any_of(names_.texts.begin(), names_.texts.end(),
                            [](const MapText& t) { return t.text == "保安林区域 参考図"; }));

    // The road: a POLYLINE, an ARC in straight pieces, a LINE; red.
    const auto& road = LayerOf(map, "道路");
    ASSERT_EQ(road.lines.size(), 3u);
    EXPECT_EQ(road.lines[0].colour, 0xFF0000u);
    // More than four points show that the arc was not reduced to its chord. The loop then measures
    // every point from the centre (-11730, -37900): vertices of the straight pieces lie on the
    // radius of 40, and the tolerance covers rounding.
    EXPECT_GT(road.lines[1].points.size(), 4u);
    for (const auto& p : road.lines[1].points) {
        EXPECT_NEAR(std::hypot(p.x + 11730, p.y + 37900), 40.0, 1e-6);
    }

    // The pond's CIRCLE in its own colour (4, cyan) and the exploded INSERT
    // of the triangulation point: its triangle scaled by 4 at (-11900, -37780).
    const auto& features = LayerOf(map, "地物");
    // The colour, the number of points and the first point's distance from the centre together
    // pick the circle out, wherever it stands among the layer's lines.
    EXPECT_TRUE(std::any_of(features.lines.begin(), features.lines.end(), [](const MapPolyline& l) {
        return l.colour == 0x00FFFFu && l.points.size() > 8 &&
               std::abs(std::hypot(l.points[0].x + 11720, l.points[0].y + 37790) - 15.5) < 1e-6;
    }));
    // Scaled by 4 about the insertion point, the block's corner (-1, -0.6) lands at -11900 - 4 =
    // -11904 and -37780 - 2.4 = -37782.4, and (0, 1.1) at -37780 + 4.4 = -37775.6. The products
    // may round, hence the small tolerance.
    EXPECT_TRUE(HasVertex(features, {-11904, -37782.4}, 1e-9));
    EXPECT_TRUE(HasVertex(features, {-11900, -37775.6}, 1e-9));
    EXPECT_FALSE(map.bounds.Empty());
}

TEST_F(MapFiles, DxfNamesWrittenAsEscapesComeBackAsText)
{
    const MapFile map = OpenMap(Fixture("escaped.dxf"));
    ASSERT_EQ(map.layers.size(), 1u);
    EXPECT_EQ(map.layers[0].name, "林班界");
    ASSERT_EQ(map.layers[0].texts.size(), 1u);
    EXPECT_EQ(map.layers[0].texts[0].text, "1林班");
}

TEST_F(MapFiles, GeoPackageGivesItsLayersAndReferenceSystem)
{
    const MapFile map = OpenMap((kSample / "compartments.gpkg").string());
    EXPECT_EQ(map.driver, "GPKG");
    EXPECT_EQ(map.crs.name, "EPSG:6677");
    EXPECT_FALSE(map.crs.wkt.empty());
    ASSERT_EQ(map.layers.size(), 2u);
    EXPECT_EQ(map.layers[0].name, "compartments");
    EXPECT_EQ(map.layers[0].lines.size(), 3u);
    // A line without a colour of its own has an empty value, which stays distinct from black.
    EXPECT_FALSE(map.layers[0].lines[0].colour.has_value());
    EXPECT_TRUE(HasVertex(map.layers[0], {-11805.25, -37860.75}));
    EXPECT_EQ(map.layers[1].name, "road");
}

TEST_F(MapFiles, GeoTiffIsReadInWindowsAtTheSizeAsked)
{
    const MapFile map = OpenMap((kSample / "orthophoto.tif").string());
    ASSERT_EQ(map.kind, MapKind::Raster);
    ASSERT_TRUE(map.raster);
    EXPECT_EQ(map.crs.name, "EPSG:6677");
    const RasterInfo& info = map.raster->Info();
    EXPECT_EQ(info.width, 240);
    EXPECT_EQ(info.height, 190);
    EXPECT_EQ(info.overviews, 2);
    EXPECT_DOUBLE_EQ(info.bounds.minX, -12060);
    EXPECT_DOUBLE_EQ(info.bounds.maxY, -37660);
    // A pixel is 2 units wide and high: 240 columns span 480 and 190 rows span 380. Rows run
    // downwards from maxY, so the height is subtracted.
    EXPECT_DOUBLE_EQ(info.bounds.maxX, -12060 + 480);
    EXPECT_DOUBLE_EQ(info.bounds.minY, -37660 - 380);

    // The pond's centre pixel, at full size: the water's colour.
    const RasterImage pixel = map.raster->ReadWindow(170, 65, 1, 1, 1, 1);
    ASSERT_EQ(pixel.pixels.size(), 1u);
    // Column 170 begins at -12060 + 340 = -11720 and row 65 at -37660 - 130 = -37790, the centre
    // of the circle in the DXF. The value holds alpha in its top byte, then red, green and blue.
    EXPECT_EQ(pixel.pixels[0], 0xFF285AAAu);
    EXPECT_DOUBLE_EQ(pixel.bounds.minX, -12060 + 340);

    // The whole raster at a quarter; a window clipped to the raster.
    const RasterImage small = map.raster->ReadWindow(0, 0, 240, 190, 60, 48);
    EXPECT_EQ(small.width, 60);
    EXPECT_EQ(small.pixels.size(), 60u * 48u);
    const RasterImage clipped = map.raster->ReadWindow(200, 150, 100, 100, 40, 40);
    // From column 200 just 40 of the 100 columns asked for exist, so the bounds end at the
    // raster's edge and describe the clipped window, not the one asked for.
    EXPECT_DOUBLE_EQ(clipped.bounds.maxX, info.bounds.maxX);
    // Column 300 lies past the width of 240. A window wholly outside gives an empty image, not an
    // exception.
    EXPECT_TRUE(map.raster->ReadWindow(300, 0, 10, 10, 5, 5).pixels.empty());

    // A map area: the window that covers it, never more pixels than it has.
    const RasterImage area = map.raster->ReadArea({-11740, -37810, -11700, -37770}, 1000, 1000);
    // The area is 40 units wide, which is 20 pixels of 2 units, so the 1000 asked for is not
    // reached by enlarging. Its edges fall on pixel borders (column 160, row 55), so the bounds
    // equal the area exactly.
    EXPECT_EQ(area.width, 20);
    EXPECT_EQ(area.height, 20);
    EXPECT_DOUBLE_EQ(area.bounds.minX, -11740);
    EXPECT_DOUBLE_EQ(area.bounds.maxY, -37770);
}

TEST_F(MapFiles, PictureIsPlacedByItsWorldFile)
{
    const MapFile map = OpenMap(Fixture("placed.png"));
    ASSERT_EQ(map.kind, MapKind::Raster);
    const RasterInfo& info = map.raster->Info();
    // Bounds are the picture's outer edges, whereas a world file gives the centre of the top-left
    // pixel, half a pixel further in.
    EXPECT_DOUBLE_EQ(info.bounds.minX, 1000);
    EXPECT_DOUBLE_EQ(info.bounds.maxY, 2000);
    EXPECT_DOUBLE_EQ(info.bounds.maxX, 1300);
    EXPECT_DOUBLE_EQ(info.bounds.minY, 1800);
    EXPECT_EQ(map.raster->ReadWindow(7, 5, 1, 1, 1, 1).pixels.at(0), 0xFFC8C8C8u);
}

TEST_F(MapFiles, MapInAnotherSystemIsTransformedIntoTheTarget)
{
    OpenOptions options;
    options.target = CrsFromText("EPSG:6677");
    EXPECT_EQ(options.target.name, "EPSG:6677");
    const MapFile map = OpenMap(Fixture("lonlat.geojson"), options);
    // `crs` keeps the file's own system even after a transformation; `transformedTo` names the one
    // the points are now in.
    EXPECT_EQ(map.crs.name, "EPSG:4326");
    EXPECT_EQ(map.transformedTo.name, "EPSG:6677");
    ASSERT_EQ(map.layers.at(0).lines.size(), 1u);
    const auto& points = map.layers[0].lines[0].points;
    EXPECT_NEAR(points[0].x, -12000, 1e-3);
    EXPECT_NEAR(points[0].y, -38000, 1e-3);
    EXPECT_NEAR(points[1].x, -11820.5, 1e-3);

    // The same system needs nothing; a raster in it stays as it is.
    const MapFile same = OpenMap((kSample / "orthophoto.tif").string(), options);
    // An empty `transformedTo` means that nothing was transformed, although a target was given.
    EXPECT_TRUE(same.transformedTo.Empty());
    // A raster in another system is seen through a warped view.
    options.target = CrsFromText("EPSG:4326");
    const MapFile warped = OpenMap((kSample / "orthophoto.tif").string(), options);
    EXPECT_EQ(warped.transformedTo.name, "EPSG:4326");
    // The wide tolerance tests the unit and the rough place: a longitude in degrees near 139,
    // where the untransformed edge would be -12060.
    EXPECT_NEAR(warped.raster->Info().bounds.minX, 139.0, 2.0);
}

// One refusal to provoke. `problem` is the expected result, but the value Pipe also makes the test
// create the pipe first.
struct BadMap {
    std::string name;
    std::string path; // a fixture's name, or a path as it stands when it begins with '/' or has ':'
    MapProblem problem;
    OpenOptions options;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadMap;
// without it a failing row would be printed as raw bytes.
void PrintTo(const BadMap& c, std::ostream* out)
{
    *out << c.name;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second Test base
// beside the one from MapFiles.
class BadMaps : public MapFiles, public ::testing::WithParamInterface<BadMap> {};

TEST_P(BadMaps, AreRefusedNamingTheFile)
{
    const BadMap& c = GetParam();
    // "PG:dbname=forest" passes as it stands because of its colon, while "cut.tif" is looked up in
    // the fixture folder. The path must not be empty, as front() reads its first character.
    const bool asIs = c.path.front() == '/' || c.path.find(':') != std::string::npos;
    const std::string path = asIs ? c.path : Fixture(c.path);
    if (c.problem == MapProblem::Pipe) {
        // mkfifo fails if the name is taken, so two rows cannot share a pipe's name. Opening a
        // pipe for reading normally waits for a writer, so a reader that did open it could hang
        // here.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    try {
        OpenMap(path, c.options);
        ADD_FAILURE() << path << " was opened";
    } catch (const MapError& error) {
        EXPECT_EQ(error.Problem(), c.problem) << error.what();
        EXPECT_EQ(error.Path(), path);
        // rfind with position 0 tests for a prefix. The Japanese message below is checked with its
        // full-width colon.
        EXPECT_EQ(std::string(error.what()).rfind(path + ": ", 0), 0u) << error.what();
        EXPECT_EQ(error.JapaneseText().rfind(path + "：", 0), 0u) << error.JapaneseText();
        EXPECT_NE(error.JapaneseText(), error.what());
    }
}

OpenOptions RasterOnly()
{
    OpenOptions options;
    options.vector = false;
    return options;
}

// Fills in the name alone, without CrsFromText. The rows are built while tests are registered,
// before SetUp can skip for a missing GDAL.
OpenOptions Into(const std::string& crs)
{
    OpenOptions options;
    options.target = MapCrs{crs, {}};
    return options;
}

// Some files appear twice to show what the options change: empty.geojson has no layers when
// vectors are allowed but is unreadable as a raster, and unknown_crs.geojson is refused with or
// without a target. The row names become test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    MapReader, BadMaps,
    ::testing::Values(
        BadMap{"Missing", "missing.dxf", MapProblem::NotFound, {}},
        BadMap{"Garbage", "garbage.dxf", MapProblem::Unreadable, {}},
        BadMap{"NothingToDraw", "empty.geojson", MapProblem::NoLayers, {}},
        BadMap{"RasterWithoutPlace", "bare.png", MapProblem::NotGeoreferenced, {}},
        BadMap{"VectorWhereRasterAsked", "empty.geojson", MapProblem::Unreadable, RasterOnly()},
        BadMap{"LocalGridCannotBeTransformed", "local.gpkg", MapProblem::CannotTransform,
               Into("EPSG:6677")},
        BadMap{"UnknownSystemCannotBeTransformed", "unknown_crs.geojson",
               MapProblem::CannotTransform, Into("EPSG:6677")},
        BadMap{"UnknownSystemOfItsOwn", "unknown_crs.geojson", MapProblem::CannotTransform, {}},
        BadMap{"GeoTiffCutShort", "cut.tif", MapProblem::ReadFailed, {}},
        BadMap{"GeoTiffCutShortWarped", "cut.tif", MapProblem::ReadFailed, Into("EPSG:4326")},
        BadMap{"FileNamingAUrl", "remote.vrt", MapProblem::ReferringFormat, {}},
        BadMap{"Folder", "/tmp", MapProblem::Folder, {}},
        BadMap{"Device", "/dev/zero", MapProblem::Device, {}},
        BadMap{"Pipe", "pipe.gpkg", MapProblem::Pipe, {}},
        BadMap{"Url", "https://example.com/map.gpkg", MapProblem::Url, {}},
        BadMap{"VirtualFile", "/vsicurl/http://127.0.0.1:9/map.tif", MapProblem::VirtualFile, {}},
        BadMap{"VirtualFileAnyCase", "/VSIZIP//tmp/a.zip", MapProblem::VirtualFile, {}},
        BadMap{"ConnectionString", "PG:dbname=forest", MapProblem::ConnectionString, {}},
        BadMap{"InlineXml", "<OGRVRTDataSource/>:", MapProblem::ConnectionString, {}}),
    [](const auto& info) { return info.param.name; });

// A system the file names but PROJ does not know is named in both
// languages, not taken for WGS 84 and then failed on as bad coordinates.
TEST_F(MapFiles, AnUnknownSystemIsNamedInBothLanguages)
{
    try {
        OpenMap(Fixture("unknown_crs.geojson"), Into("EPSG:6677"));
        ADD_FAILURE() << "opened";
    } catch (const MapError& error) {
        EXPECT_EQ(std::string(error.what()),
                  Fixture("unknown_crs.geojson") +
                      ": its reference system cannot be transformed into the drawing's "
                      "(EPSG:999999 -> EPSG:6677)");
        EXPECT_EQ(error.JapaneseText(), Fixture("unknown_crs.geojson") +
                                            "：座標系を図面の座標系に変換できません（EPSG:999999 -> EPSG:6677）");
    }
    // Read line by line (as a large map is), the same.
    try {
        // The sink is never reached: the refusal has to come from opening, before Read is called.
        OpenMapLines(Fixture("unknown_crs.geojson"), Into("EPSG:6677"));
        ADD_FAILURE() << "opened line by line";
    } catch (const MapError& error) {
        EXPECT_EQ(error.Problem(), MapProblem::CannotTransform) << error.what();
        EXPECT_EQ(error.Detail(), "EPSG:999999 -> EPSG:6677");
    }
}

// The GeoTIFF that cut.tif is broken off from opens and gives its picture:
// the check at opening refuses only a file that is truly short.
TEST_F(MapFiles, AWholeGeoTiffGivesItsPicture)
{
    const MapFile whole = OpenMap(Fixture("whole.tif"));
    const RasterImage image = whole.raster->ReadWindow(0, 0, 64, 64, 8, 8);
    // The 64 counts the 8 by 8 pixels of the output, not the width of the window, which is shrunk
    // eightfold. The mask below leaves alpha out of the comparison.
    ASSERT_EQ(image.pixels.size(), 64u);
    EXPECT_EQ(image.pixels[0] & 0xffffffu, 0xc8c8c8u);
}

// Tests the check of names by itself. It needs neither GDAL nor the fixtures, and names of files
// that are not created here still pass.
TEST(MapSource, NamesThatArePlainFilesPass)
{
    struct Case {
        const char* path;
        MapProblem named;
    };
    // A slash before the colon makes the name a path, so "./PG:odd name.dxf" passes where
    // "PG:dbname=forest" is refused as a connection string.
    const Case cases[] = {
        {"map.dxf", MapProblem::None},
        {"./PG:odd name.dxf", MapProblem::None},
        {"C:/maps/a.dxf", MapProblem::None}, // one letter is a drive, not a driver
        {"sub/file:with colon.gpkg", MapProblem::None},
        {"file:///tmp/a.gpkg", MapProblem::Url},
        {"WFS:https://example.com", MapProblem::ConnectionString},
        {"", MapProblem::NotFound},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckMapName(c.path), c.named) << c.path;
    }
    // Any source: the name is passed on as it stands.
    EXPECT_EQ(CheckMapSource("/vsicurl/http://x", MapSource::Any), MapProblem::None);
}

} // namespace

// Reference maps beneath a drawing of the built-in host: adding them,
// their reference system, snapping to them, and keeping them in the
// drawing's JSON. The maps are the sample map of examples/sample-map.
#include "cad/refmaps/ReferenceMaps.h"
#include "cad/model/BuiltinHost.h"
#include "cad/drawing/DrawingJson.h"
#include "cad/output/DrawingOutput.h"
#include "cad/model/DrawingSnap.h"
#include "cad/primitives/Primitives.h"
#include "cad/snap/SnapIndex.h"
#include "maps/MapReader.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace quillane;
using cad::SnapMode;

namespace {

// Checks maps laid beneath a drawing, mostly through one document of the built-in host. Tests add
// the sample files to the document's map list, change order or settings there, and read the effect
// back from the list, from SnapInDrawing or from the drawing's JSON. Saving writes paths relative
// to the folder handed to it and loading resolves them against its own folder argument, so the two
// calls belong together. The snap index is also compared on its own with a search of every vertex
// and piece. Tests on the fixture are skipped where maps cannot be read; the index and the
// malformed JSON entries are tested without it.
const fs::path kSample = fs::path(QUILLANE_SOURCE_DIR) / "examples" / "sample-map";
const std::string kDxf = (kSample / "compartments.dxf").string();
const std::string kGpkg = (kSample / "compartments.gpkg").string();
const std::string kTiff = (kSample / "orthophoto.tif").string();

class ReferenceMapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but gtest still calls TearDown, which
        // then meets a work_ that was never set.
        if (!maps::MapReadingAvailable()) {
            GTEST_SKIP() << "built without GDAL";
        }
        work_ = quillane::testing::FreshFolderForThisTest("refmaps-");
    }
    void TearDown() override
    {
        // Empty after a skip: there is no folder to remove then.
        if (!work_.empty()) {
            fs::remove_all(work_);
        }
    }
    // Looks for a point of the wanted kind within t of (x, y), in drawing units. The result is
    // empty when nothing is that near, so a test must check it, or know of a point there, before
    // dereferencing.
    std::optional<host::HostPoint> Snap(cad::SnapTarget target, double x, double y, double t)
    {
        return cad::SnapInDrawing(*doc_, target, host::HostPoint(x, y), t);
    }

    // Must stay declared before doc_, whose initializer calls AddDocument on it; members are
    // initialized in the order of declaration.
    cad::BuiltinHost host_;
    std::shared_ptr<cad::BuiltinDocument> doc_ = host_.AddDocument("d");
    fs::path work_;
};

TEST_F(ReferenceMapsTest, DrawingTakesTheSystemOfItsFirstMapThatHasOne)
{
    auto& maps = doc_->Maps();
    maps.Add(kDxf); // no system of its own
    EXPECT_TRUE(maps.Crs().Empty());
    maps.Add(kGpkg);
    // The second map is the first with a system, so the drawing takes that one; the DXF before it
    // left the drawing's system empty.
    EXPECT_EQ(maps.Crs().name, "EPSG:6677");
    const auto& raster = maps.Add(kTiff);
    EXPECT_TRUE(raster.layers.empty());
    // The raster is used in its own coordinates: an empty transformedTo means that nothing was
    // transformed. Compare the next test, where it names the target system.
    EXPECT_TRUE(raster.data->transformedTo.Empty());
    ASSERT_EQ(maps.Count(), 3u);
    EXPECT_EQ(maps.At(0).layers.size(), 4u);
    EXPECT_EQ(maps.At(0).layers[0].name, "林班界");
}

TEST_F(ReferenceMapsTest, MapInAnotherSystemIsTransformedOrRefusedLeavingTheDrawingAsItWas)
{
    auto& maps = doc_->Maps();
    // Set before the map is added, so the drawing already has a system and the GeoPackage's plane
    // metres must be turned into degrees instead of setting the system themselves.
    maps.SetCrs(maps::CrsFromText("EPSG:4326"));
    const auto& added = maps.Add(kGpkg);
    EXPECT_EQ(added.data->transformedTo.name, "EPSG:4326");
    // Accepts 137 to 141, degrees of longitude in x. Untransformed metres would be near -12000,
    // and latitude put first would be about 35, so both mistakes fail here.
    EXPECT_NEAR(added.data->bounds.minX, 139.0, 2.0);

    // A raster without georeferencing; a local grid no transformation reaches.
    const fs::path bare = work_ / "bare.png";
    // Makes a 4 by 4 image of one band in memory and copies it out, because GDAL's PNG driver
    // writes files only as copies of another dataset.
    const std::string make =
        "/usr/bin/python3 -c \"from osgeo import gdal; m = gdal.GetDriverByName('MEM').Create('', "
        "4, 4, 1); gdal.GetDriverByName('PNG').CreateCopy('" +
        bare.string() + "', m)\"";
    // A failed script has to stop the test. Without the PNG, Add would throw MapError for a
    // missing file, as it does two lines further on, and the check would pass for the wrong
    // reason.
    ASSERT_EQ(std::system(make.c_str()), 0);
    // Taken after the one successful Add, so that a refused map which still counted as a change
    // would show as a higher number.
    const auto revision = maps.Revision();
    EXPECT_THROW(maps.Add(bare.string()), maps::MapError);
    EXPECT_THROW(maps.Add((work_ / "missing.dxf").string()), maps::MapError);
    EXPECT_EQ(maps.Count(), 1u);
    EXPECT_EQ(maps.Revision(), revision);
}

TEST_F(ReferenceMapsTest, SnapsToVerticesAndLinesOfVisibleLayersOnly)
{
    auto& maps = doc_->Maps();
    maps.Add(kDxf);
    using cad::SnapTarget;
    // A compartment corner, exactly as the file holds it.
    auto at = Snap(SnapTarget::Vertex, -11806.0, -37862.0, 2.0);
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, host::HostPoint(-11805.25, -37860.75));
    // The corner is 0.75 and 1.25 away along the axes, hypot(0.75, 1.25) = 1.46 in all: inside the
    // tolerance of 2 above, outside 1 here.
    EXPECT_FALSE(Snap(SnapTarget::Vertex, -11806.0, -37862.0, 1.0));
    // On a line: the nearest point of the edge from (-12000, -38000) to
    // (-11820.5, -38000).
    at = Snap(SnapTarget::Line, -11900.0, -37998.5, 2.0);
    ASSERT_TRUE(at);
    // The edge is horizontal, so the nearest point keeps the cursor's x and takes the edge's y,
    // 1.5 away and thus within 2.
    EXPECT_DOUBLE_EQ(at->X(), -11900.0);
    EXPECT_DOUBLE_EQ(at->Y(), -38000.0);

    // Hidden: the layer, then the whole map; shown again.
    maps.SetLayerVisible(0, "林班界", false);
    EXPECT_FALSE(Snap(SnapTarget::Vertex, -11806.0, -37862.0, 2.0));
    // The layer is shown again before the map is hidden, so that only the map's own flag can
    // explain the next miss. Both flags must be on for a snap.
    maps.SetLayerVisible(0, "林班界", true);
    maps.SetVisible(0, false);
    EXPECT_FALSE(Snap(SnapTarget::Vertex, -11806.0, -37862.0, 2.0));
    maps.SetVisible(0, true);
    EXPECT_TRUE(Snap(SnapTarget::Vertex, -11806.0, -37862.0, 2.0));
    EXPECT_THROW(maps.SetLayerVisible(0, "no such layer", false), std::out_of_range);
    // Opacity is a fraction of 1; a value above that is refused with the same exception as an
    // unknown layer name.
    EXPECT_THROW(maps.SetOpacity(0, 1.5), std::out_of_range);
}

// Reordering and removing, as the layers panel does it: an entry taken out
// and put back is the same map with the same settings, snapped to again.
TEST_F(ReferenceMapsTest, MapsMoveInTheDrawingOrderAndComeBackAsTheyWereRemoved)
{
    auto& maps = doc_->Maps();
    maps.Add(kDxf);
    maps.Add(kGpkg);
    maps.Add(kTiff);
    // Settings are addressed by position, here the DXF at 0 and the TIFF at 2. The checks after
    // the moves look for them at the new positions, since they must travel with their map.
    maps.SetLayerVisible(0, "道路", false);
    maps.SetOpacity(2, 0.25);
    // Lists the drawing order as file names, each followed by a blank, hence the blank at the end
    // of the expected strings.
    const auto order = [&] {
        std::string names;
        for (const auto& map : maps.Items()) {
            names += fs::path(map.path).filename().string() + " ";
        }
        return names;
    };
    auto revision = maps.Revision();
    // Takes the entry out and puts it in at the target position, the others closing up: DXF, GPKG,
    // TIFF becomes GPKG, TIFF, DXF. Swapping the two ends would have left the GPKG in the middle.
    maps.Move(0, 2);
    EXPECT_EQ(order(), "compartments.gpkg orthophoto.tif compartments.dxf ");
    EXPECT_GT(maps.Revision(), revision);
    EXPECT_FALSE(maps.At(2).LayerShown("道路"));
    EXPECT_EQ(maps.At(1).opacity, 0.25);
    // Back to DXF, GPKG, TIFF; the next move then exchanges the last two, and Move(2, 1) further
    // down undoes that.
    maps.Move(2, 0);
    maps.Move(1, 2);
    EXPECT_EQ(order(), "compartments.dxf orthophoto.tif compartments.gpkg ");
    maps.Move(2, 1);

    // The DXF taken away: its corner no longer snaps; put back, it does.
    const auto* data = maps.At(0).data.get();
    ASSERT_TRUE(Snap(cad::SnapTarget::Vertex, -11806.0, -37862.0, 2.0));
    cad::ReferenceMap removed = maps.Remove(0);
    EXPECT_EQ(order(), "compartments.gpkg orthophoto.tif ");
    // The same pointer as before the removal: the entry handed out carries the map data already
    // read, so putting it back needs no second reading of the file.
    EXPECT_EQ(removed.data.get(), data);
    EXPECT_FALSE(removed.LayerShown("道路"));
    EXPECT_TRUE(removed.LayerShown("林班界"));
    EXPECT_EQ(maps.Crs().name, "EPSG:6677");
    // The entry is moved back into the list, so removed must not be read after this; the checks go
    // through maps.At(0) instead.
    maps.Insert(0, std::move(removed));
    EXPECT_EQ(order(), "compartments.dxf compartments.gpkg orthophoto.tif ");
    EXPECT_EQ(maps.At(0).data.get(), data);
    EXPECT_FALSE(maps.At(0).LayerShown("道路"));
    EXPECT_TRUE(Snap(cad::SnapTarget::Vertex, -11806.0, -37862.0, 2.0));
    // The top map out and back on top.
    maps.Insert(2, maps.Remove(2));
    // Remove ran first and left two maps, so Insert was given a position equal to the count, which
    // is allowed and means the end of the list.
    EXPECT_EQ(order(), "compartments.dxf compartments.gpkg orthophoto.tif ");
    EXPECT_EQ(maps.At(2).opacity, 0.25);

    // Positions that do not exist change nothing.
    revision = maps.Revision();
    // With three maps, Move and Remove take positions 0 to 2 for an existing entry. Insert also
    // takes 3, the end, so its first bad position is 4.
    EXPECT_THROW(maps.Move(0, 3), std::out_of_range);
    EXPECT_THROW(maps.Move(3, 0), std::out_of_range);
    EXPECT_THROW(maps.Remove(3), std::out_of_range);
    EXPECT_THROW(maps.Insert(4, cad::ReferenceMap{}), std::out_of_range);
    EXPECT_EQ(order(), "compartments.dxf compartments.gpkg orthophoto.tif ");
    EXPECT_EQ(maps.Revision(), revision);

    // Saved in the order they are drawn in.
    maps.Move(2, 0);
    // The sample folder is passed as the drawing's place, which is why the paths expected below
    // are bare file names.
    const auto saved = nlohmann::json::parse(cad::DrawingToJson(host_, kSample));
    const auto& listed = saved["documents"][0]["maps"];
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["path"], "orthophoto.tif");
    EXPECT_EQ(listed[0]["opacity"], 0.25);
    EXPECT_EQ(listed[1]["path"], "compartments.dxf");
    EXPECT_EQ(listed[2]["path"], "compartments.gpkg");
}

TEST_F(ReferenceMapsTest, DrawingPrimitivesSnapTooAndWinATie)
{
    doc_->Maps().Add(kDxf);
    auto line = std::make_shared<cad::Line>();
    // Put exactly on the compartment corner, so drawing and map both offer this point. The other
    // end lies away from the map's vertices and can be found only through the line.
    line->StartPoint() = host::HostPoint(-11805.25, -37860.75);
    line->EndPoint() = host::HostPoint(-11700, -37800);
    doc_->Primitives().Add(line);
    // The end of the drawing's line is the map's corner too.
    EXPECT_EQ(*Snap(cad::SnapTarget::Vertex, -11805, -37861, 2),
              host::HostPoint(-11805.25, -37860.75));
    // The free end is hypot(1, 1) = 1.41 from the cursor, within 2. The same query after
    // RemoveLast finds nothing, which shows that this hit came from the line.
    EXPECT_EQ(*Snap(cad::SnapTarget::Vertex, -11701, -37801, 2), host::HostPoint(-11700, -37800));
    // Removed again: its free end snaps no more.
    doc_->RemoveLast();
    EXPECT_FALSE(Snap(cad::SnapTarget::Vertex, -11701, -37801, 2));
}

TEST_F(ReferenceMapsTest, HostSnapSettingSnapsTheToolsPicks)
{
    doc_->Maps().Add(kGpkg);
    host_.SetSnapping({SnapMode::Vertex, 1, 3});
    host::HostPoint p(-11631, -37871);
    // SnapPoint changes the point it is given. The vertex expected below lies hypot(0.85, 0.55) =
    // 1.01 from the pick.
    EXPECT_TRUE(doc_->Snap().SnapPoint(p, doc_->View()));
    EXPECT_EQ(p, host::HostPoint(-11630.15, -37870.45));
    host_.SetSnapping({SnapMode::Line, 1, 3});
    host::HostPoint far(0, 0);
    // True does not tell that something was snapped to: with nothing near, the result is still
    // true and the point stays as picked.
    EXPECT_TRUE(doc_->Snap().SnapPoint(far, doc_->View()));
    EXPECT_EQ(far, host::HostPoint(0, 0)); // nothing near: used as it is
    EXPECT_THROW(host_.SetSnapping({SnapMode::Line, 1, -1}), host::HostError);
}

// The index against looking at every vertex and piece, on random lines.
TEST(SnapIndex, FindsWhatASearchOfEverythingFinds)
{
    // A fixed seed, so that a failing query number comes up again on the next run with the same
    // standard library.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0, 1000);
    std::vector<std::vector<maps::MapPoint>> lines(300);
    cad::SnapIndex::Builder builder;
    for (auto& line : lines) {
        maps::MapPoint p{coordinate(random), coordinate(random)};
        for (int i = 0; i < 12; ++i) {
            line.push_back(p);
            // Each step is between -10 and 10 in x and in y, for example a draw of 750 gives 750 /
            // 50 - 10 = 5. The pieces stay short, at most about 14 long.
            p.x += coordinate(random) / 50 - 10;
            p.y += coordinate(random) / 50 - 10;
        }
        builder.AddPolyline(line);
    }
    // A point on no line, to cover vertices that have no piece attached. It is the extra 1 in the
    // count below.
    builder.AddPoint({500.5, 500.5});
    const cad::SnapIndex index = builder.Build();
    EXPECT_EQ(index.VertexCount(), 300u * 12u + 1u);
    for (int q = 0; q < 500; ++q) {
        const maps::MapPoint p{coordinate(random), coordinate(random)};
        // About 3600 vertices lie on a million square units, so a radius of 5 holds 0.28 of them
        // on average and one of 40 holds 18. The two tolerances thus cover both misses and a
        // choice among many.
        const double tolerance = q % 2 == 0 ? 5.0 : 40.0;
        double bestVertex = INFINITY, bestLine = INFINITY;
        const auto consider = [&](maps::MapPoint v) {
            bestVertex = std::min(bestVertex, std::hypot(v.x - p.x, v.y - p.y));
        };
        consider({500.5, 500.5});
        // The lone point counts for NearestOnLine as well, so the line search starts from its
        // distance. This has to follow the consider call above, while bestVertex holds nothing
        // else.
        bestLine = bestVertex;
        for (const auto& line : lines) {
            for (std::size_t i = 0; i < line.size(); ++i) {
                consider(line[i]);
                if (i + 1 < line.size()) {
                    const auto a = line[i], b = line[i + 1];
                    const double vx = b.x - a.x, vy = b.y - a.y;
                    // Position of the nearest point along the piece, 0 at a and 1 at b, clamped so
                    // that it stays on the piece. From (0, 0) to (10, 0) with p at (13, 4), 130 /
                    // 100 = 1.3 becomes 1, and the distance is 5, to the end b.
                    const double t = std::clamp(
                        ((p.x - a.x) * vx + (p.y - a.y) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
                    bestLine =
                        std::min(bestLine, std::hypot(a.x + t * vx - p.x, a.y + t * vy - p.y));
                }
            }
        }
        const auto vertex = index.NearestVertex(p, tolerance);
        const auto onLine = index.NearestOnLine(p, tolerance);
        // The limit is inclusive: a vertex exactly at the tolerance counts as found.
        ASSERT_EQ(vertex.has_value(), bestVertex <= tolerance) << q;
        ASSERT_EQ(onLine.has_value(), bestLine <= tolerance) << q;
        if (vertex) {
            // Distances are compared, not points, so either of two equally near vertices is a
            // right answer.
            EXPECT_DOUBLE_EQ(std::hypot(vertex->x - p.x, vertex->y - p.y), bestVertex) << q;
        }
        if (onLine) {
            EXPECT_NEAR(std::hypot(onLine->x - p.x, onLine->y - p.y), bestLine, 1e-9) << q;
        }
    }
    EXPECT_FALSE(cad::SnapIndex().NearestVertex({0, 0}, 1e9));
    // A negative tolerance simply finds nothing here, whereas SetSnapping refuses one with a
    // HostError.
    EXPECT_FALSE(index.NearestVertex({0, 0}, -1));
}

TEST_F(ReferenceMapsTest, JsonKeepsMapsRelativeToTheDrawingWithGridAndSystem)
{
    // The drawing and its maps in one folder, moved elsewhere afterwards.
    const fs::path folder = work_ / "job";
    fs::create_directories(folder / "maps");
    fs::copy_file(kDxf, folder / "maps" / "compartments.dxf");
    fs::copy_file(kGpkg, folder / "compartments.gpkg");
    auto& maps = doc_->Maps();
    maps.Add((folder / "maps" / "compartments.dxf").string());
    maps.Add((folder / "compartments.gpkg").string());
    maps.SetLayerVisible(0, "道路", false);
    maps.SetVisible(1, false);
    maps.SetOpacity(1, 0.5);
    // Colours and widths on screen, of a map layer and of the legend layer.
    maps.SetLayerLook(1, "road", {"#ffcc00", 3});
    doc_->Layers().SetLayerName(300, "保安林凡例", 0);
    doc_->SetLayerLook(300, {"#00ffff", 2.5});
    doc_->SetGrid(10);
    const std::string json = cad::DrawingToJson(host_, folder);
    const auto parsed = nlohmann::json::parse(json);
    const auto& saved = parsed["documents"][0];
    EXPECT_EQ(saved["grid"], 10);
    EXPECT_EQ(saved["crs"], "EPSG:6677");
    ASSERT_EQ(saved["maps"].size(), 2u);
    EXPECT_EQ(saved["maps"][0]["path"], "maps/compartments.dxf");
    // A layer without a look of its own is written with name and visibility alone; colour and
    // width appear only where they were set, as for the road layer below.
    EXPECT_EQ(saved["maps"][0]["layers"][2],
              (nlohmann::json{{"name", "道路"}, {"visible", false}}));
    EXPECT_EQ(saved["maps"][1], (nlohmann::json{{"path", "compartments.gpkg"},
                                                {"layers",
                                                 {{{"name", "compartments"}, {"visible", true}},
                                                  {{"name", "road"},
                                                   {"visible", true},
                                                   {"colour", "#ffcc00"},
                                                   {"width", 3}}}},
                                                {"visible", false},
                                                {"opacity", 0.5}}));

    // The old absolute paths stop existing here, so the maps can be found again only if the saved
    // relative paths are resolved against the folder given to LoadDrawingJson.
    fs::rename(folder, work_ / "moved");
    cad::BuiltinHost other;
    const auto loaded = cad::LoadDrawingJson(other, json, "job.json", work_ / "moved");
    ASSERT_EQ(loaded.size(), 1u);
    const auto& back = loaded[0]->Maps();
    ASSERT_EQ(back.Count(), 2u);
    // A map that cannot be opened does not fail the load but is listed here, so the count alone
    // would not show that both files were read.
    EXPECT_TRUE(back.Problems().empty());
    EXPECT_EQ(back.At(0).path, (work_ / "moved" / "maps" / "compartments.dxf").string());
    EXPECT_FALSE(back.At(0).LayerShown("道路"));
    EXPECT_TRUE(back.At(0).LayerShown("林班界"));
    EXPECT_FALSE(back.At(1).visible);
    EXPECT_EQ(back.At(1).opacity, 0.5);
    EXPECT_EQ(saved["layers"][0], (nlohmann::json{{"number", 300},
                                                  {"name", "保安林凡例"},
                                                  {"colour", "#00ffff"},
                                                  {"width", 2.5}}));
    EXPECT_EQ(back.At(1).layers[1].look, (cad::LayerLook{"#ffcc00", 3}));
    EXPECT_TRUE(back.At(1).layers[0].look.Empty());
    EXPECT_EQ(loaded[0]->Looks(), (cad::LayerLooks{{300, {"#00ffff", 2.5}}}));
    EXPECT_EQ(back.Crs().name, "EPSG:6677");
    EXPECT_EQ(loaded[0]->Grid(), 10);
    // Saved again from its new place: the same text.
    EXPECT_EQ(cad::DrawingToJson(other, work_ / "moved"), json);
}

// A drawing that names its reference system in its JSON, as `draw` writes
// one along a map's lines, states it in the GIS layers written from it.
TEST_F(ReferenceMapsTest, GisLayersOfALoadedDrawingStateItsSystem)
{
    // The drawing holds no maps, so its system can come only from the crs key.
    const std::string json =
        R"({"format": "quillane-drawing", "version": 1, "documents": [{"name": "along", "scale": [1, 500], "units": "m", "currentLayer": 0, "layers": [], )"
        R"("crs": "EPSG:6677", )"
        R"("primitives": [{"operation": "Quillane", "type": "line", "layer": 300, "style1": 1, "style2": 0, )"
        R"("start": [0, 0], "end": [25, 0]}]}]})";
    // A separate host, because host_ already holds the document d and WriteDrawing is given a
    // whole host, not one document.
    cad::BuiltinHost host;
    const auto loaded = cad::LoadDrawingJson(host, json);
    ASSERT_EQ(loaded.size(), 1u);
    const std::string path = (work_ / "along.gpkg").string();
    cad::WriteDrawing(host, path, cad::OutputOptions{});
    EXPECT_EQ(maps::OpenMap(path).crs.name, "EPSG:6677");
}

TEST_F(ReferenceMapsTest, DrawingWithoutMapsIsWrittenAsBefore)
{
    const std::string json = cad::DrawingToJson(host_);
    // Searches the whole text, so an unused key must be left out, not written as empty or null.
    EXPECT_EQ(json.find("maps"), std::string::npos);
    EXPECT_EQ(json.find("grid"), std::string::npos);
    EXPECT_EQ(json.find("crs"), std::string::npos);
}

// A drawing passed on from elsewhere, whose maps name things that are no
// plain local files: it opens, reaches none of them, and says why for each;
// saved again, it keeps them as they were.
TEST_F(ReferenceMapsTest, DrawingOpensWithoutReachingMapsThatAreNoPlainFiles)
{
    const fs::path pipe = work_ / "pipe.gpkg";
    // Opening a pipe to read it normally waits for a writer, and there is none: a loader that
    // tried would hang instead of failing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(work_ / "folder.gdb");
    struct Case {
        std::string path;
        maps::MapProblem problem;
    };
    // Relative names here are resolved against work_, the folder passed to the load. The order
    // matters, as the problems are compared with these rows by index.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:9/map.gpkg", maps::MapProblem::Url},
        {"/vsicurl/http://127.0.0.1:9/map.tif", maps::MapProblem::VirtualFile},
        {"/dev/zero", maps::MapProblem::Device},
        {"pipe.gpkg", maps::MapProblem::Pipe},
        {"folder.gdb", maps::MapProblem::Folder},
        {"PG:dbname=forest host=127.0.0.1", maps::MapProblem::ConnectionString},
        {"gone.dxf", maps::MapProblem::NotFound},
    };
    nlohmann::json maps = nlohmann::json::array();
    for (const auto& c : cases) {
        maps.push_back({{"path", c.path},
                        {"layers", nlohmann::json::array()},
                        {"visible", true},
                        {"opacity", 1}});
    }
    // The extra pair of braces round the document makes nlohmann build an array with one object in
    // it, which is what the documents key needs.
    const nlohmann::json drawing = {{"format", "quillane-drawing"},
                                    {"version", 1},
                                    {"documents",
                                     {{{"name", "from elsewhere"},
                                       {"scale", {1, 500}},
                                       {"currentLayer", 0},
                                       {"layers", nlohmann::json::array()},
                                       {"primitives", nlohmann::json::array()},
                                       {"maps", maps}}}}};
    cad::BuiltinHost other;
    const auto loaded = cad::LoadDrawingJson(other, drawing.dump(), "elsewhere.json", work_);
    ASSERT_EQ(loaded.size(), 1u);
    const auto problems = loaded[0]->Maps().Problems();
    // Stops on a mismatch, since the loop below indexes both lists.
    ASSERT_EQ(problems.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(problems[i].Problem(), cases[i].problem) << problems[i].what();
        EXPECT_NE(problems[i].JapaneseText().find(cases[i].path), std::string::npos)
            << problems[i].JapaneseText();
        EXPECT_NE(std::string(problems[i].what()).find(cases[i].path), std::string::npos);
    }
    // Saved again: every entry as it was given.
    const auto again = nlohmann::json::parse(cad::DrawingToJson(other, work_));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(again["documents"][0]["maps"][i]["path"], cases[i].path);
    }
}

TEST(ReferenceMapsJson, BadMapEntriesAreFormatErrors)
{
    // Wraps the given text as the maps value of an otherwise valid drawing, so that an exception
    // can be put down to that value.
    const auto load = [](const std::string& maps) {
        cad::BuiltinHost host;
        const std::string json = R"({"format": "quillane-drawing", "version": 1, "documents": [
            {"name": "d", "scale": [1, 1], "currentLayer": 0, "layers": [], "primitives": [],
             "maps": )" + maps + "}]}";
        cad::LoadDrawingJson(host, json, "bad.json");
    };
    EXPECT_THROW(load(R"([{"layers": []}])"), cad::DrawingFormatError);
    EXPECT_THROW(load(R"([{"path": ""}])"), cad::DrawingFormatError);
    // Whether a.dxf exists does not matter: a missing file is only listed as a problem of the
    // loaded drawing, so the exception has to come from the opacity.
    EXPECT_THROW(load(R"([{"path": "a.dxf", "opacity": 2}])"), cad::DrawingFormatError);
    EXPECT_THROW(load(R"([{"path": "a.dxf", "visible": 1}])"), cad::DrawingFormatError);
    // A single map object where an array is required.
    EXPECT_THROW(load(R"({"path": "a.dxf"})"), cad::DrawingFormatError);
    // A layer's look: #rrggbb, and a width of 0 to 20 pixels.
    EXPECT_THROW(load(R"([{"path": "a.dxf", "layers": [{"name": "L", "colour": "red"}]}])"),
                 cad::DrawingFormatError);
    EXPECT_THROW(load(R"([{"path": "a.dxf", "layers": [{"name": "L", "width": -1}]}])"),
                 cad::DrawingFormatError);
    EXPECT_THROW(load(R"([{"path": "a.dxf", "layers": [{"name": "L", "width": 1e9}]}])"),
                 cad::DrawingFormatError);
}

} // namespace

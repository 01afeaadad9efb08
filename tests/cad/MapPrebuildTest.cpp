// A large map's levels of detail and snapping indexes made in the
// background: the same levels as a thinning of the layer's own lines at
// each zoom, the same snaps as the index once it is there (and by walking
// the layer before), and threads that stop safely when the map or the
// drawing goes while they work. The maps are made here, no file is read.
#include "cad/model/BuiltinHost.h"
#include "cad/model/DrawingSnap.h"
#include "cad/refmaps/LayerDetail.h"
#include "cad/refmaps/LayerSnap.h"
#include "cad/refmaps/MapPrebuild.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace quillane;

namespace {

// Wandering lines like a coastline's: `lines` of `vertices` each, some
// closed, a few of one vertex, some with a vertex that is not a number,
// and markers, in two layers.
std::shared_ptr<maps::MapFile> Coast(int lines, int vertices, unsigned seed = 3, int cut = 1)
{
    auto map = std::make_shared<maps::MapFile>();
    map->kind = maps::MapKind::Vector;
    map->layers.resize(2);
    map->layers[0].name = "coast";
    map->layers[1].name = "islands";
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(0.0, 50000.0);
    std::normal_distribution<double> step(0.0, 12.0);
    for (int n = 0; n < lines; ++n) {
        maps::MapLayer& layer = map->layers[static_cast<std::size_t>(n % 2)];
        maps::MapPolyline line;
        double x = place(random);
        double y = place(random);
        const int count = n % 17 == 5 ? 1 : vertices;
        for (int i = 0; i < count; ++i) {
            const double dx = 8.0 + step(random);
            const double dy = step(random);
            // Cut into `cut` pieces along the way, as a densified line is.
            for (int c = 0; c < (i + 1 < count ? cut : 1); ++c) {
                line.points.push_back({x + dx * c / cut, y + dy * c / cut});
            }
            x += dx;
            y += dy;
        }
        if (n % 5 == 1 && count > 2) {
            line.points.push_back(line.points.front());
        }
        if (n % 23 == 7 && count > 4) {
            line.points[2].x = std::numeric_limits<double>::quiet_NaN();
        }
        for (const auto& p : line.points) {
            layer.bounds.Add(p);
        }
        layer.lines.push_back(std::move(line));
    }
    for (int n = 0; n < 40; ++n) {
        map->layers[1].markers.push_back({{place(random), place(random)}, {}});
    }
    for (auto& layer : map->layers) {
        for (const auto& m : layer.markers) {
            layer.bounds.Add(m.position);
        }
        map->bounds.Add(layer.bounds);
    }
    return map;
}

// The vertices kept of `points` when none left out lies farther than
// `tolerance` from the line kept, the first and last always: Douglas and
// Peucker's thinning, written plainly.
void Thin(const std::vector<maps::MapPoint>& points, std::size_t from, std::size_t to,
          double tolerance, std::vector<bool>& keep)
{
    if (to <= from + 1) {
        return;
    }
    const auto& a = points[from];
    const auto& b = points[to];
    double farthest = -1.0;
    std::size_t at = from;
    for (std::size_t i = from + 1; i < to; ++i) {
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double px = points[i].x - a.x;
        const double py = points[i].y - a.y;
        const double length2 = dx * dx + dy * dy;
        const double d2 = length2 > 0 ? std::pow(px * dy - py * dx, 2) / length2 : px * px + py * py;
        if (d2 > farthest) {
            farthest = d2;
            at = i;
        }
    }
    if (farthest > tolerance * tolerance) {
        keep[at] = true;
        Thin(points, from, at, tolerance, keep);
        Thin(points, at, to, tolerance, keep);
    }
}

// What a level at cell `cell` draws: each line of two or more vertices
// thinned, or a dot where it fits in a cell; the lines of one vertex as dots.
struct Picture {
    std::vector<std::vector<maps::MapPoint>> lines;
    std::vector<maps::MapPoint> dots;
    std::size_t vertices = 0;
};

Picture Expected(const maps::MapLayer& layer, double cell)
{
    Picture picture;
    std::vector<maps::MapPoint> single;
    for (const auto& line : layer.lines) {
        if (line.points.size() == 1) {
            single.push_back(line.points.front());
            continue;
        }
        maps::MapBounds b;
        for (const auto& p : line.points) {
            b.Add(p);
        }
        if (b.maxX - b.minX < cell && b.maxY - b.minY < cell) {
            picture.dots.push_back(line.points.front());
            continue;
        }
        std::vector<bool> keep(line.points.size(), false);
        keep.front() = keep.back() = true;
        Thin(line.points, 0, line.points.size() - 1, cell, keep);
        std::vector<maps::MapPoint> kept;
        for (std::size_t i = 0; i < keep.size(); ++i) {
            if (keep[i]) {
                kept.push_back(line.points[i]);
            }
        }
        picture.vertices += kept.size();
        picture.lines.push_back(std::move(kept));
    }
    picture.dots.insert(picture.dots.end(), single.begin(), single.end());
    picture.vertices += picture.dots.size();
    return picture;
}

// What the layer's own lines draw.
Picture Own(const maps::MapLayer& layer)
{
    Picture picture;
    for (const auto& line : layer.lines) {
        if (line.points.size() == 1) {
            picture.dots.push_back(line.points.front());
        } else if (line.points.size() > 1) {
            picture.lines.push_back(line.points);
        }
        picture.vertices += line.points.size();
    }
    return picture;
}

Picture Drawn(const cad::DetailLevel& level)
{
    Picture picture;
    for (const auto& run : level.runs) {
        picture.lines.emplace_back(run.points.begin(), run.points.end());
    }
    picture.dots = level.dots;
    picture.vertices = level.vertices;
    return picture;
}

bool Same(const maps::MapPoint& a, const maps::MapPoint& b)
{
    return (a.x == b.x || (std::isnan(a.x) && std::isnan(b.x))) &&
           (a.y == b.y || (std::isnan(a.y) && std::isnan(b.y)));
}

void ExpectSamePicture(const Picture& got, const Picture& want, const std::string& where)
{
    ASSERT_EQ(got.lines.size(), want.lines.size()) << where;
    ASSERT_EQ(got.dots.size(), want.dots.size()) << where;
    EXPECT_EQ(got.vertices, want.vertices) << where;
    for (std::size_t i = 0; i < want.lines.size(); ++i) {
        ASSERT_EQ(got.lines[i].size(), want.lines[i].size()) << where << ", line " << i;
        for (std::size_t k = 0; k < want.lines[i].size(); ++k) {
            ASSERT_TRUE(Same(got.lines[i][k], want.lines[i][k])) << where << ", line " << i;
        }
    }
    for (std::size_t i = 0; i < want.dots.size(); ++i) {
        ASSERT_TRUE(Same(got.dots[i], want.dots[i])) << where << ", dot " << i;
    }
}

} // namespace

// At every zoom from far beyond the whole map to closer than its vertices,
// the level the background made (the screen's) and the one made on the
// spot (a printout's) draw what thinning the layer's lines at that zoom
// draws, and the layer's own lines where thinning would keep most.
struct LevelsCase {
    const char* name;
    int lines;
    int vertices;
    int cut;
};

class MapLevels : public ::testing::TestWithParam<LevelsCase> {};

// Where the lines are densified, thinning never keeps most vertices: the
// levels made unasked end where the next keeps hardly more, and a finer
// one is made when the screen wants it.
INSTANTIATE_TEST_SUITE_P(Maps, MapLevels,
                         ::testing::Values(LevelsCase{"wandering", 300, 400, 1},
                                           LevelsCase{"densified", 200, 150, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(MapLevels, DrawWhatThinningTheLinesAtThatZoomDraws)
{
    const auto map = Coast(GetParam().lines, GetParam().vertices, 3, GetParam().cut);
    cad::MapPrebuild prebuild(map);
    prebuild.WaitDone();
    for (std::size_t l = 0; l < map->layers.size(); ++l) {
        const maps::MapLayer& layer = map->layers[l];
        cad::LayerDetail& background = prebuild.Detail(l);
        const std::size_t own = layer.VertexCount() - layer.markers.size();
        bool reachedOwn = false;
        int wanted = 0;
        for (int k = background.Coarsest() + 4; k > background.Coarsest() - 30; --k) {
            const double unitsPerPixel = cad::LayerDetail::CellOf(k) * 1.5;
            Picture want = Expected(layer, cad::LayerDetail::CellOf(k));
            if (want.vertices > 0.6 * static_cast<double>(own)) {
                want = Own(layer);
                reachedOwn = true;
            }
            const std::string where = layer.name + " at 2^" + std::to_string(k);
            bool exact = false;
            background.Shown(unitsPerPixel, exact);
            if (!exact) {
                // Finer than the levels made unasked: wanted, then made.
                EXPECT_LT(k, background.Coarsest() - 6) << where;
                prebuild.Want(l, *background.LevelFor(unitsPerPixel));
                ++wanted;
                prebuild.WaitDone();
            }
            ExpectSamePicture(Drawn(background.Shown(unitsPerPixel, exact)), want, where);
            EXPECT_TRUE(exact) << where;
            cad::LayerDetail onTheSpot(map, layer);
            ExpectSamePicture(Drawn(onTheSpot.ForPixel(unitsPerPixel)), want, where);
        }
        EXPECT_EQ(reachedOwn, GetParam().cut == 1) << layer.name;
        EXPECT_EQ(wanted > 0, GetParam().cut > 1) << layer.name;
    }
}

// Until a level is made the screen gets another at once, and the level
// wanted is made before the others.
TEST(MapPrebuild, ScreenGetsALevelAtOnceAndTheWantedOneFirst)
{
    const auto map = Coast(2000, 500);
    const maps::MapLayer& layer = map->layers[0];
    cad::LayerDetail detail(map, layer);
    bool exact = true;
    const int k = detail.Coarsest() - 9;
    const cad::DetailLevel& first = detail.Shown(cad::LayerDetail::CellOf(k), exact);
    EXPECT_FALSE(exact);
    EXPECT_EQ(&first, &detail.Full()) << "nothing made: the layer's own lines";
    ASSERT_TRUE(detail.Make(k + 2));
    EXPECT_EQ(&detail.Shown(cad::LayerDetail::CellOf(k), exact),
              &detail.Shown(cad::LayerDetail::CellOf(k + 2), exact))
        << "a level two steps coarser is drawn meanwhile";
    EXPECT_FALSE(detail.Make(k + 2)) << "made once";
    // The quick level, made in one pass, stands in where no level near is
    // made: fewer vertices, every line kept with its ends.
    const int far = k - 6;
    detail.MakeQuick(far + 2);
    const cad::DetailLevel& quick = detail.Shown(cad::LayerDetail::CellOf(far), exact);
    EXPECT_FALSE(exact);
    EXPECT_NE(&quick, &detail.Full());
    EXPECT_LT(quick.vertices, detail.Full().vertices);
    ASSERT_EQ(quick.runs.size() + quick.dots.size(),
              detail.Full().runs.size() + detail.Full().dots.size());
    for (std::size_t i = 0; i < quick.runs.size(); ++i) {
        EXPECT_TRUE(Same(quick.runs[i].points.front(), detail.Full().runs[i].points.front()));
        EXPECT_TRUE(Same(quick.runs[i].points.back(), detail.Full().runs[i].points.back()));
    }
    EXPECT_EQ(&detail.Shown(cad::LayerDetail::CellOf(far - 1), exact), &detail.Full())
        << "three steps coarser is too coarse";

    cad::MapPrebuild prebuild(map);
    prebuild.Want(0, k);
    prebuild.WaitDone();
    EXPECT_TRUE(prebuild.Detail(0).Has(k));
    EXPECT_TRUE(prebuild.IndexReady(0));
    EXPECT_TRUE(prebuild.IndexReady(1));
}

// Walking a layer finds what its snapping index finds: the same nearest
// vertex, the same nearest point on a line, the same pieces near.
TEST(MapPrebuild, WalkingALayerFindsWhatItsIndexFinds)
{
    // Lines of many stretches of the walk, pieces across their ends.
    const auto map = Coast(150, 700, 11);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> place(-500.0, 51000.0);
    for (const maps::MapLayer& layer : map->layers) {
        const auto index = cad::IndexLayer(layer);
        ASSERT_NE(index, nullptr);
        cad::LayerDetail detail(map, layer);
        for (const bool bounded : {false, true}) {
            const cad::LayerWalk walk{layer, bounded ? &detail : nullptr};
            int found = 0;
            for (int n = 0; n < 3000; ++n) {
                const maps::MapPoint p{place(random), place(random)};
                const double tolerance = n % 3 == 0 ? 5.0 : 150.0;
                const auto vertex = index->NearestVertex(p, tolerance);
                const auto walked = walk.NearestVertex(p, tolerance);
                ASSERT_EQ(vertex.has_value(), walked.has_value()) << n;
                if (vertex) {
                    ++found;
                    EXPECT_TRUE(Same(*vertex, *walked)) << n;
                }
                const auto on = index->NearestOnLine(p, tolerance);
                const auto onWalked = walk.NearestOnLine(p, tolerance);
                ASSERT_EQ(on.has_value(), onWalked.has_value()) << n;
                if (on) {
                    EXPECT_NEAR(on->x, onWalked->x, 1e-9) << n;
                    EXPECT_NEAR(on->y, onWalked->y, 1e-9) << n;
                }
                EXPECT_EQ(index->PiecesNear(p, tolerance, 1000).size(),
                          walk.PiecesNear(p, tolerance, 1000).size())
                    << n;
            }
            EXPECT_GT(found, 20) << "the points asked about come near the lines";
        }
    }
}

// A drawing whose maps are made in the background snaps to the points that
// a drawing with the plain index snaps to, once the background is done.
TEST(MapPrebuild, DrawingSnapsAsWithThePlainIndexOnceReady)
{
    const auto map = Coast(500, 200, 17);
    cad::BuiltinHost host;
    auto plain = host.AddDocument("plain");
    auto background = host.AddDocument("background");
    background->Maps().BuildInBackground();
    for (const auto& document : {plain, background}) {
        cad::ReferenceMap entry;
        entry.path = "coast";
        for (const auto& layer : map->layers) {
            entry.layers.push_back({layer.name, true});
        }
        entry.data = map;
        document->Maps().Insert(0, std::move(entry));
    }
    const auto& prebuilt = background->Maps().At(0).prebuild;
    ASSERT_NE(prebuilt, nullptr);
    EXPECT_EQ(plain->Maps().At(0).prebuild, nullptr);
    std::mt19937 random(9);
    std::uniform_real_distribution<double> place(0.0, 50000.0);
    const auto snapAll = [&](const cad::BuiltinDocument& document, const host::HostPoint& p) {
        std::vector<std::optional<host::HostPoint>> answers;
        answers.push_back(cad::SnapInDrawing(document, cad::SnapTarget::Vertex, p, 40.0));
        answers.push_back(cad::SnapInDrawing(document, cad::SnapTarget::Line, p, 40.0));
        for (const unsigned objects : {cad::kSnapIntersection | cad::kSnapMidpoint,
                                       unsigned{cad::kSnapVertex | cad::kSnapNearest}}) {
            const auto hit = cad::SnapToObjects(document, objects, p, 40.0);
            answers.push_back(hit ? std::optional(hit->point) : std::nullopt);
        }
        return answers;
    };
    std::vector<host::HostPoint> asked;
    for (int n = 0; n < 400; ++n) {
        asked.emplace_back(place(random), place(random));
    }
    // While building the answers come from walking the layers; once
    // ready, from the index: the same points either way.
    for (const bool ready : {false, true}) {
        if (ready) {
            prebuilt->WaitDone();
            ASSERT_TRUE(background->Maps().LayerIndexReady(0, 0));
            ASSERT_NE(background->Maps().LayerIndex(0, 0), nullptr);
        }
        int snapped = 0;
        for (const auto& p : asked) {
            const auto want = snapAll(*plain, p);
            const auto got = snapAll(*background, p);
            for (std::size_t a = 0; a < want.size(); ++a) {
                ASSERT_EQ(want[a].has_value(), got[a].has_value()) << a;
                if (want[a]) {
                    ++snapped;
                    EXPECT_NEAR(want[a]->X(), got[a]->X(), 1e-9) << a;
                    EXPECT_NEAR(want[a]->Y(), got[a]->Y(), 1e-9) << a;
                }
            }
        }
        EXPECT_GT(snapped, 50);
    }
}

// The map taken out, the drawing closed, the threads stopped: each while
// the pieces are still being made, and what was made stays usable.
TEST(MapPrebuild, StopsSafelyWhileBuilding)
{
    const auto map = Coast(400, 5000);
    {
        cad::MapPrebuild prebuild(map); // dropped at once
    }
    {
        cad::MapPrebuild prebuild(map);
        prebuild.Want(0, prebuild.Detail(0).Coarsest() - 12);
        prebuild.Stop();
        prebuild.Stop();
        bool exact = false;
        EXPECT_GT(prebuild.Detail(0).Shown(10.0, exact).vertices, 0u);
        prebuild.WaitDone(); // returns: stopped
    }
    for (int round = 0; round < 3; ++round) {
        cad::BuiltinHost host;
        auto document = host.AddDocument("d");
        document->Maps().BuildInBackground();
        cad::ReferenceMap entry;
        entry.path = "coast";
        entry.data = map;
        for (const auto& layer : map->layers) {
            entry.layers.push_back({layer.name, true});
        }
        document->Maps().Insert(0, entry);
        document->Maps().Insert(1, entry);
        EXPECT_NE(document->Maps().At(0).prebuild, nullptr);
        // Snapping meanwhile walks what is not indexed yet.
        cad::SnapInDrawing(*document, cad::SnapTarget::Vertex, host::HostPoint(2500, 2500), 50.0);
        cad::ReferenceMap removed = document->Maps().Remove(round % 2);
        EXPECT_EQ(removed.prebuild, nullptr) << "a map taken out is no longer worked on";
        document->Maps().Insert(0, std::move(removed));
        EXPECT_NE(document->Maps().At(0).prebuild, nullptr) << "put back, it is made again";
        host.CloseDocument(document);
        document.reset(); // the drawing goes while its maps are made
    }
}

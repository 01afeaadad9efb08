// Speed of painting reference maps: a vector map of 100,000 polygons and 5
// million vertices painted afresh at full extent and close up, and the
// cached picture drawn while the view pans; a large raster painted through
// its overviews.
#include "GuiBench.h"
#include "app/gui/MapPainter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <random>

namespace {

using namespace quillane;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// Compartments on a 316 x 316 grid of 100 m cells, each a ring of 50
// vertices wandering around its cell, in two layers.
std::shared_ptr<maps::MapFile> ForestMap(int polygons, int vertices)
{
    auto map = std::make_shared<maps::MapFile>();
    map->path = "forest.gpkg";
    map->driver = "GPKG";
    map->layers.resize(2);
    map->layers[0].name = "compartments";
    map->layers[1].name = "subcompartments";
    const int side = static_cast<int>(std::ceil(std::sqrt(polygons)));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> wobble(-6.0, 6.0);
    for (int n = 0; n < polygons; ++n) {
        maps::MapLayer& layer = map->layers[static_cast<std::size_t>(n % 2)];
        const double cx = -30000.0 + (n % side) * 100.0;
        const double cy = -150000.0 + (n / side) * 100.0;
        maps::MapPolyline ring;
        ring.points.reserve(static_cast<std::size_t>(vertices));
        for (int i = 0; i + 1 < vertices; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / (vertices - 1);
            ring.points.push_back({cx + (45.0 + wobble(random)) * std::cos(a),
                                   cy + (45.0 + wobble(random)) * std::sin(a)});
        }
        ring.points.push_back(ring.points.front());
        ring.feature = n;
        for (const auto& p : ring.points) {
            layer.bounds.Add(p);
        }
        layer.lines.push_back(std::move(ring));
        ++layer.features;
    }
    for (const auto& layer : map->layers) {
        map->bounds.Add(layer.bounds);
    }
    return map;
}

const std::vector<cad::ReferenceMap>& ForestMaps()
{
    static const std::vector<cad::ReferenceMap> maps = [] {
        cad::ReferenceMap entry;
        entry.path = "forest.gpkg";
        auto data = ForestMap(100000, 50);
        for (const auto& layer : data->layers) {
            entry.layers.push_back({layer.name, true});
        }
        entry.data = std::move(data);
        return std::vector<cad::ReferenceMap>{std::move(entry)};
    }();
    return maps;
}

gui::ViewMapping FullExtent(const maps::MapBounds& bounds)
{
    return bench::ViewOver(bounds, kWidth, kHeight);
}

void PaintFresh(benchmark::State& state, const gui::ViewMapping& view)
{
    const auto& maps = ForestMaps();
    gui::MapDetailCache cache;
    gui::MapPainter painter(cache);
    gui::MapPicture picture;
    std::uint64_t revision = 0;
    // The levels of detail are made on the first paint; they stay.
    picture.Render(painter, maps, ++revision, view, 1.0);
    for (auto _ : state) {
        picture.Render(painter, maps, ++revision, view, 1.0);
    }
    state.counters["vertices"] = 5e6;
}

// The whole map in the window, painted anew (a new view or a layer shown).
void BM_VectorMapFullExtent(benchmark::State& state)
{
    PaintFresh(state, FullExtent(ForestMaps().front().data->bounds));
}
BENCHMARK(BM_VectorMapFullExtent)->Unit(benchmark::kMillisecond);

// Close up: a few hundred compartments at a street scale.
void BM_VectorMapCloseUp(benchmark::State& state)
{
    gui::ViewMapping view = FullExtent(ForestMaps().front().data->bounds);
    view.pixelsPerUnit = 0.5;
    PaintFresh(state, view);
}
BENCHMARK(BM_VectorMapCloseUp)->Unit(benchmark::kMillisecond);

// The first paint of a newly opened map, levels of detail included.
void BM_VectorMapFirstPaint(benchmark::State& state)
{
    const auto& maps = ForestMaps();
    const gui::ViewMapping view = FullExtent(maps.front().data->bounds);
    for (auto _ : state) {
        gui::MapDetailCache cache;
        gui::MapPainter painter(cache);
        gui::MapPicture picture;
        picture.Render(painter, maps, 1, view, 1.0);
    }
}
BENCHMARK(BM_VectorMapFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

// A repaint while the view pans: the picture drawn moved onto the canvas.
void BM_VectorMapPanRepaint(benchmark::State& state)
{
    const auto& maps = ForestMaps();
    gui::MapDetailCache cache;
    gui::MapPainter painter(cache);
    gui::MapPicture picture;
    gui::ViewMapping view = FullExtent(maps.front().data->bounds);
    picture.Render(painter, maps, 1, view, 1.0);
    QImage canvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        view.centerX += 3.0 / view.pixelsPerUnit * ((step++ % 20) < 10 ? 1 : -1);
        QPainter onto(&canvas);
        onto.fillRect(canvas.rect(), Qt::white);
        picture.Draw(onto, view);
    }
}
BENCHMARK(BM_VectorMapPanRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return quillane::bench::RunBenchmarks<QGuiApplication>(argc, argv);
}

// A coastline map of 5 million vertices on the desktop program's canvas,
// painted and snapped to the way the window does it (MapPainter in its
// screen mode, the drawing's snaps): the first paint at a new zoom and the
// first snap right after the map is opened, while its levels of detail and
// snapping index are still being made in the background; the same once they
// are made; the time the background takes; and for comparison the same
// first paint and snap the way they were before (made on the spot).
//
// The map is made here: a mainland coast of 1 million vertices in one
// line and 800 islands of 5,000, each drawn as a wandering outline with
// every piece cut in five (as a coastline densified for a finer scale is).
#include "GuiBench.h"
#include "BenchSupport.h"
#include "app/gui/MapPainter.h"
#include "cad/model/BuiltinHost.h"
#include "cad/model/DrawingSnap.h"
#include "cad/refmaps/MapPrebuild.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

namespace {

using namespace quillane;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr double kPi = 3.14159265358979;

// An outline around (cx, cy) of `base` wandering vertices, each piece cut
// into `cut` pieces along it.
maps::MapPolyline Outline(double cx, double cy, double radius, int base, int cut,
                          std::mt19937& random)
{
    std::uniform_real_distribution<double> phase(0.0, 2.0 * kPi);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double p1 = phase(random);
    const double p2 = phase(random);
    const double p3 = phase(random);
    std::vector<maps::MapPoint> corners;
    corners.reserve(static_cast<std::size_t>(base) + 1);
    double wander = 0.0;
    for (int i = 0; i < base; ++i) {
        const double a = 2.0 * kPi * i / base;
        wander = 0.98 * wander + 0.004 * noise(random);
        const double r = radius * (1.0 + 0.25 * std::sin(3 * a + p1) + 0.1 * std::sin(17 * a + p2) +
                                   0.03 * std::sin(151 * a + p3) + wander);
        corners.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    corners.push_back(corners.front());
    maps::MapPolyline line;
    line.points.reserve(corners.size() * static_cast<std::size_t>(cut));
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        for (int k = 0; k < cut; ++k) {
            const double t = static_cast<double>(k) / cut;
            line.points.push_back({corners[i].x + t * (corners[i + 1].x - corners[i].x),
                                   corners[i].y + t * (corners[i + 1].y - corners[i].y)});
        }
    }
    line.points.push_back(corners.back());
    return line;
}

std::shared_ptr<const maps::MapFile> CoastMap()
{
    static const std::shared_ptr<const maps::MapFile> made = [] {
        auto map = std::make_shared<maps::MapFile>();
        map->path = "coast.gpkg";
        map->driver = "GPKG";
        map->kind = maps::MapKind::Vector;
        map->layers.resize(2);
        map->layers[0].name = "mainland";
        map->layers[1].name = "islands";
        std::mt19937 random(11);
        map->layers[0].lines.push_back(Outline(0.0, 0.0, 600000.0, 200000, 5, random));
        std::uniform_real_distribution<double> place(-1000000.0, 1000000.0);
        std::uniform_real_distribution<double> size(1000.0, 20000.0);
        for (int n = 0; n < 800; ++n) {
            map->layers[1].lines.push_back(
                Outline(place(random), place(random), size(random), 1000, 5, random));
        }
        for (auto& layer : map->layers) {
            for (const auto& line : layer.lines) {
                for (const auto& p : line.points) {
                    layer.bounds.Add(p);
                }
            }
            layer.features = static_cast<std::int64_t>(layer.lines.size());
            map->bounds.Add(layer.bounds);
        }
        return map;
    }();
    return made;
}

// The worst case for snapping before the index is there: the whole
// 5 million vertices in one line.
std::shared_ptr<const maps::MapFile> OneLineMap()
{
    static const std::shared_ptr<const maps::MapFile> made = [] {
        auto map = std::make_shared<maps::MapFile>();
        map->path = "mainland.gpkg";
        map->kind = maps::MapKind::Vector;
        map->layers.resize(1);
        map->layers[0].name = "mainland";
        std::mt19937 random(13);
        map->layers[0].lines.push_back(Outline(0.0, 0.0, 600000.0, 1000000, 5, random));
        for (const auto& p : map->layers[0].lines[0].points) {
            map->layers[0].bounds.Add(p);
        }
        map->bounds = map->layers[0].bounds;
        return map;
    }();
    return made;
}

cad::ReferenceMap Entry(std::shared_ptr<const maps::MapFile> map = CoastMap())
{
    cad::ReferenceMap entry;
    entry.path = map->path;
    entry.data = std::move(map);
    for (const auto& layer : entry.data->layers) {
        entry.layers.push_back({layer.name, true});
    }
    return entry;
}

// The zooms a user turns to: the whole map, closer by steps of the wheel,
// a stretch of coast, a bay.
constexpr double kZooms[] = {1.0, 1.7, 3.1, 8.0, 25.0, 120.0, 700.0, 0.5};

gui::ViewMapping ZoomedView(double zoom)
{
    gui::ViewMapping view = bench::ViewOver(CoastMap()->bounds, kWidth, kHeight, zoom);
    // Over the mainland's coast, east of the middle.
    view.centerX = 600000.0;
    view.centerY = 0.0;
    if (zoom <= 1.0) {
        view.centerX = 0.0;
    }
    return view;
}

// A drawing as the window holds one: its maps made in the background (as
// the canvas asks) or, `background` false, as before.
struct Drawing {
    explicit Drawing(bool background, std::shared_ptr<const maps::MapFile> map = CoastMap())
    {
        document = host.AddDocument("coast");
        if (background) {
            document->Maps().BuildInBackground();
        }
        document->Maps().Insert(0, Entry(std::move(map)));
    }
    cad::MapPrebuild* Prebuild() const { return document->Maps().At(0).prebuild.get(); }

    cad::BuiltinHost host;
    std::shared_ptr<cad::BuiltinDocument> document;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Just after the map is opened, its first paint at the zoom of the
// argument: what is drawn while the levels are being made.
void BM_FirstPaintAfterOpen(benchmark::State& state)
{
    const gui::ViewMapping view = ZoomedView(kZooms[state.range(0)]);
    double provisional = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto drawing = std::make_unique<Drawing>(true);
        gui::MapDetailCache cache;
        gui::MapPainter painter(cache, gui::MapPainter::Levels::Ready);
        gui::MapPicture picture;
        state.ResumeTiming();
        picture.Render(painter, drawing->document->Maps().Items(), 1, view, 1.0);
        state.PauseTiming();
        provisional += picture.Provisional() ? 1 : 0;
        drawing.reset(); // the drawing closed while its map is made
        state.ResumeTiming();
    }
    state.counters["zoom"] = kZooms[state.range(0)];
    state.counters["provisional"] = provisional / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirstPaintAfterOpen)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(3);

// Once the background is done: the first paint at each new zoom, the
// window's picture painted anew as the wheel turns.
void BM_FirstPaintAtNewZoomMade(benchmark::State& state)
{
    Drawing drawing(true);
    drawing.Prebuild()->WaitDone();
    gui::MapDetailCache cache;
    gui::MapPainter painter(cache, gui::MapPainter::Levels::Ready);
    const gui::ViewMapping view = ZoomedView(kZooms[state.range(0)]);
    bool provisional = false;
    for (auto _ : state) {
        gui::MapPicture picture;
        picture.Render(painter, drawing.document->Maps().Items(), 1, view, 1.0);
        provisional = provisional || picture.Provisional();
    }
    state.counters["zoom"] = kZooms[state.range(0)];
    state.counters["provisional"] = provisional ? 1 : 0;
}
BENCHMARK(BM_FirstPaintAtNewZoomMade)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// As before: the first paint at a new zoom makes its level on the spot.
void BM_FirstPaintAtNewZoomBefore(benchmark::State& state)
{
    const gui::ViewMapping view = ZoomedView(kZooms[state.range(0)]);
    for (auto _ : state) {
        state.PauseTiming();
        gui::MapDetailCache cache;
        gui::MapPainter painter(cache, gui::MapPainter::Levels::Wait);
        Drawing drawing(false);
        gui::MapPicture picture;
        state.ResumeTiming();
        picture.Render(painter, drawing.document->Maps().Items(), 1, view, 1.0);
    }
    state.counters["zoom"] = kZooms[state.range(0)];
}
BENCHMARK(BM_FirstPaintAtNewZoomBefore)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(2);

// Where the pointer is when the first snap is asked: beside the mainland's
// coast, and in open sea.
host::HostPoint SnapPoint(int where, const maps::MapFile& map = *CoastMap())
{
    const auto& coast = map.layers[0].lines[0].points;
    const maps::MapPoint& p = coast[coast.size() / 7];
    return where == 0 ? host::HostPoint(p.x + 3.0, p.y - 2.0) : host::HostPoint(-900000, 950000);
}

// The objects snapped to: vertex only, and every object snap at once.
unsigned SnapObjects(int which)
{
    return which == 0 ? unsigned{cad::kSnapVertex}
                      : cad::kSnapEnd | cad::kSnapIntersection | cad::kSnapMidpoint |
                            cad::kSnapVertex | cad::kSnapNearest;
}

// The first snap just after the map is opened, while its index is built.
void BM_FirstSnapAfterOpen(benchmark::State& state)
{
    const host::HostPoint at = SnapPoint(static_cast<int>(state.range(0)));
    const unsigned objects = SnapObjects(static_cast<int>(state.range(1)));
    double walked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto drawing = std::make_unique<Drawing>(true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(cad::SnapToObjects(*drawing->document, objects, at, 10.0));
        state.PauseTiming();
        walked += drawing->document->Maps().LayerIndexReady(0, 0) ? 0 : 1;
        drawing.reset();
        state.ResumeTiming();
    }
    state.counters["walked"] = walked / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirstSnapAfterOpen)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same on a map of one line of 5 million vertices.
void BM_FirstSnapAfterOpenOneLine(benchmark::State& state)
{
    const host::HostPoint at = SnapPoint(0, *OneLineMap());
    const unsigned objects = SnapObjects(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto drawing = std::make_unique<Drawing>(true, OneLineMap());
        state.ResumeTiming();
        benchmark::DoNotOptimize(cad::SnapToObjects(*drawing->document, objects, at, 10.0));
        state.PauseTiming();
        drawing.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSnapAfterOpenOneLine)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A snap once the index is there.
void BM_SnapIndexed(benchmark::State& state)
{
    Drawing drawing(true);
    drawing.Prebuild()->WaitDone();
    const host::HostPoint at = SnapPoint(static_cast<int>(state.range(0)));
    const unsigned objects = SnapObjects(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(cad::SnapToObjects(*drawing.document, objects, at, 10.0));
    }
}
BENCHMARK(BM_SnapIndexed)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

// As before: the first snap builds the index on the spot.
void BM_FirstSnapBefore(benchmark::State& state)
{
    const host::HostPoint at = SnapPoint(0);
    for (auto _ : state) {
        state.PauseTiming();
        Drawing drawing(false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(cad::SnapToObjects(*drawing.document, cad::kSnapVertex, at, 10.0));
    }
}
BENCHMARK(BM_FirstSnapBefore)->Unit(benchmark::kMillisecond)->Iterations(2);

// The background's work from opening the map: its snapping indexes ready,
// and every level made that is made unasked. Opening itself (the bounds
// of each line, on the window's thread) is counted apart.
void BM_BackgroundBuild(benchmark::State& state)
{
    double open = 0;
    double indexes = 0;
    double levels = 0;
    double made = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Drawing drawing(true);
        const auto opened = std::chrono::steady_clock::now();
        cad::MapPrebuild& prebuild = *drawing.Prebuild();
        while (!prebuild.IndexReady(0) || !prebuild.IndexReady(1)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto indexed = std::chrono::steady_clock::now();
        prebuild.WaitDone();
        const auto done = std::chrono::steady_clock::now();
        open += Seconds(opened - start);
        indexes += Seconds(indexed - start);
        levels += Seconds(done - start);
        made += static_cast<double>(prebuild.Detail(0).LevelsMade() +
                                    prebuild.Detail(1).LevelsMade());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_s"] = open / n;
    state.counters["indexes_s"] = indexes / n;
    state.counters["all_s"] = levels / n;
    state.counters["levels"] = made / n;
    state.counters["peak_MB"] = bench::PeakMegabytes();
}
BENCHMARK(BM_BackgroundBuild)->Unit(benchmark::kSecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // The map is made before anything is timed.
    std::size_t vertices = 0;
    for (const auto& layer : CoastMap()->layers) {
        vertices += layer.VertexCount();
    }
    std::printf("coast map: %zu vertices\n", vertices);
    return quillane::bench::RunBenchmarks<QGuiApplication>(argc, argv);
}

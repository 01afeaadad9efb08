// Speed of painting a large raster reference map: a 10,000 x 10,000 pixel
// GeoTIFF (tiled, with overviews, as orthophotos come) painted afresh at
// full extent and close up through the map reader.
#include "GuiBench.h"
#include "Orthophoto.h"
#include "app/gui/MapPainter.h"
#include "maps/MapReader.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace quillane;

using bench::Orthophoto;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;


const std::vector<cad::ReferenceMap>& OrthophotoMaps()
{
    // Built on the first call and shared by both benchmarks, so writing and opening the raster
    // happen once, outside the timed loops.
    static const std::vector<cad::ReferenceMap> maps = [] {
        cad::ReferenceMap entry;
        entry.path = Orthophoto();
        entry.data = std::make_shared<maps::MapFile>(maps::OpenMap(entry.path));
        return std::vector<cad::ReferenceMap>{std::move(entry)};
    }();
    return maps;
}

void Paint(benchmark::State& state, double zoom)
{
    const auto& maps = OrthophotoMaps();
    gui::MapDetailCache cache;
    gui::MapPainter painter(cache);
    gui::MapPicture picture;
    gui::ViewMapping view = bench::ViewOver(maps.front().data->bounds, kWidth, kHeight, zoom);
    std::uint64_t revision = 0;
    // Even steps move the view 37 screen pixels right and odd ones back, so it alternates between
    // two places and never drifts off the map.
    int step = 0;
    for (auto _ : state) {
        // A new view each time, as after a pan: nothing read before serves.
        view.centerX += (step++ % 2 == 0 ? 1 : -1) * 37.0 / view.pixelsPerUnit;
        picture.Render(painter, maps, ++revision, view, 1.0);
    }
    // What share of the window the raster covered: a check that it painted.
    QImage shown(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; cleared to transparent, any alpha above 0 later must
    // come from the picture.
    shown.fill(Qt::transparent);
    QPainter onto(&shown);
    picture.Draw(onto, view);
    onto.end();
    double covered = 0;
    for (int y = 0; y < kHeight; y += 8) {
        for (int x = 0; x < kWidth; x += 8) {
            covered += qAlpha(shown.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    // Samples every eighth pixel, 160 x 100 in all; the divisor fits the loops only while both
    // sizes are multiples of 8. A square raster at full extent fills 720 x 720 of the window,
    // about 0.51.
    state.counters["covered"] = covered / ((kWidth / 8) * (kHeight / 8));
}

void BM_RasterFullExtent(benchmark::State& state)
{
    Paint(state, 1.0);
}
BENCHMARK(BM_RasterFullExtent)->Unit(benchmark::kMillisecond);

// One raster pixel to a screen pixel and closer: the full resolution.
void BM_RasterCloseUp(benchmark::State& state)
{
    Paint(state, 10000.0 / 1152.0 * 1.5);
}
BENCHMARK(BM_RasterCloseUp)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return quillane::bench::RunBenchmarks<QGuiApplication>(argc, argv);
}

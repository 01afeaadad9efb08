// Speed of painting a large raster reference map: a 10,000 x 10,000 pixel
// GeoTIFF (tiled, with overviews, as orthophotos come) painted afresh at
// full extent and close up through the map reader.
#include "GuiBench.h"
#include "app/gui/MapPainter.h"
#include "maps/MapReader.h"

#include <benchmark/benchmark.h>
#include <cpl_string.h>
#include <gdal.h>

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

constexpr int kSide = 10000;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// Written once into the temporary folder, reused by later runs.
std::string Orthophoto()
{
    // The name is fixed and only its existence is checked, so after a change to the pixels or
    // options below an old file must be deleted by hand.
    const auto path = std::filesystem::temp_directory_path() / "quillane-bench-orthophoto-10k.tif";
    if (std::filesystem::exists(path)) {
        return path.string();
    }
    GDALAllRegister();
    // Written under another name and renamed when complete, so an interrupted run leaves nothing
    // that the check above would take for a finished map.
    const auto partial = path.string() + ".part";
    char** options = nullptr;
    options = CSLSetNameValue(options, "TILED", "YES");
    options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), partial.c_str(), kSide, kSide,
                                      3, GDT_Byte, options);
    CSLDestroy(options);
    // Upper left corner at (-20000, -30000) with pixels of 0.5; the negative step makes Y fall as
    // rows go down, so the raster reaches (-15000, -35000).
    double transform[6] = {-20000.0, 0.5, 0.0, -30000.0, 0.0, -0.5};
    GDALSetGeoTransform(dataset, transform);
    GDALSetProjection(dataset, "EPSG:6677");
    // One strip of 256 rows, refilled for each part of each band, takes 2.56 MB where a whole band
    // would take 100 MB.
    std::vector<unsigned char> rows(static_cast<std::size_t>(kSide) * 256);
    for (int band = 1; band <= 3; ++band) {
        GDALRasterBandH b = GDALGetRasterBand(dataset, band);
        for (int top = 0; top < kSide; top += 256) {
            // The last strip is short: 39 full ones cover 9,984 rows and leave 16.
            const int count = std::min(256, kSide - top);
            for (int r = 0; r < count; ++r) {
                for (int c = 0; c < kSide; ++c) {
                    // The cast keeps the value modulo 256: column 700, row 10, band 2 gives (100 +
                    // 2) * 2 + 694 = 898, stored as 130.
                    rows[static_cast<std::size_t>(r) * kSide + c] = static_cast<unsigned char>(
                        (c / 7 + (top + r) / 5) * band + (c ^ (top + r)));
                }
            }
            if (GDALRasterIO(b, GF_Write, 0, top, kSide, count, rows.data(), kSide, count, GDT_Byte,
                             0, 0) != CE_None) {
                std::abort();
            }
        }
    }
    int levels[] = {2, 4, 8, 16, 32, 64};
    // Averages the pixels already written, so it must follow the band loop; the 6 is the length of
    // `levels`, and a band count of 0 with no list means all bands.
    if (GDALBuildOverviews(dataset, "AVERAGE", 6, levels, 0, nullptr, nullptr, nullptr) !=
        CE_None) {
        std::abort();
    }
    // Closing writes out what GDAL still holds, so it has to come before the rename.
    GDALClose(dataset);
    std::filesystem::rename(partial, path);
    return path.string();
}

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

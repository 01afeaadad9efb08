// A large vector map: 100,000 polygons of 50 vertices (5 million vertices)
// in a GeoPackage. Targets: opened in under 3 s taking under 1 GB, and a
// snap query in under 1 ms once the map's layer is indexed. The file is
// made once by make_large_map.py (GDAL's Python bindings) and kept in the
// build folder.
#include "cad/snap/SnapIndex.h"
#include "maps/MapReader.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace quillane;

namespace {

const fs::path& LargeMap()
{
    static const fs::path path = [] {
        const fs::path file = fs::path(QUILLANE_BINARY_DIR) / "bench" / "large-map.gpkg";
        if (!fs::exists(file)) {
            const fs::path partial = file.string() + ".part";
            fs::remove(partial);
            const std::string command = "/usr/bin/python3 '" QUILLANE_SOURCE_DIR
                                        "/bench/maps/make_large_map.py' '" +
                                        partial.string() + "'";
            if (std::system(command.c_str()) != 0) {
                throw std::runtime_error("the large map could not be written");
            }
            fs::rename(partial, file);
        }
        return file;
    }();
    return path;
}

// The most memory the process has held, in MiB.
double PeakMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_OpenLargeVectorMap(benchmark::State& state)
{
    const std::string path = LargeMap().string();
    std::size_t vertices = 0;
    const double before = PeakMiB();
    for (auto _ : state) {
        const maps::MapFile map = maps::OpenMap(path);
        vertices = map.layers.at(0).VertexCount();
        benchmark::DoNotOptimize(map.layers.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["peak_MiB"] = PeakMiB();
    state.counters["peak_before_MiB"] = before;
}
BENCHMARK(BM_OpenLargeVectorMap)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IndexLargeVectorMap(benchmark::State& state)
{
    const maps::MapFile map = maps::OpenMap(LargeMap().string());
    for (auto _ : state) {
        cad::SnapIndex::Builder builder;
        builder.Reserve(map.layers[0].VertexCount());
        for (const auto& line : map.layers[0].lines) {
            builder.AddPolyline(line.points);
        }
        const cad::SnapIndex index = builder.Build();
        benchmark::DoNotOptimize(index.VertexCount());
    }
    state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_IndexLargeVectorMap)->Unit(benchmark::kMillisecond)->Iterations(3);

// Snap queries at random places over the map, a tolerance of a few pixels
// at a view of the whole map (arg 0: vertex, 1: nearest point on a line).
void BM_SnapQuery(benchmark::State& state)
{
    static const cad::SnapIndex index = [] {
        const maps::MapFile map = maps::OpenMap(LargeMap().string());
        cad::SnapIndex::Builder builder;
        for (const auto& line : map.layers[0].lines) {
            builder.AddPolyline(line.points);
        }
        return builder.Build();
    }();
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(0, 31600), y(0, 31700);
    const bool vertex = state.range(0) == 0;
    const double tolerance = state.range(1);
    std::size_t found = 0;
    for (auto _ : state) {
        const maps::MapPoint p{x(random), y(random)};
        const auto hit =
            vertex ? index.NearestVertex(p, tolerance) : index.NearestOnLine(p, tolerance);
        found += hit.has_value() ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["vertices"] = static_cast<double>(index.VertexCount());
    state.counters["hit_rate"] =
        static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapQuery)
    ->ArgsProduct({{0, 1}, {5, 60}})
    ->ArgNames({"line", "tolerance"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

// Reading the lines of a GeoJSON map in a plane system, as `draw --along`
// reads them: 10,000 lines of 100 vertices (15.6 MB), by the map module's
// streaming reader (argument 0) and by GDAL's reading (1). Counters: the
// time from opening to the first line, and the opening alone (for the
// streaming reader, its check of the whole file).
#include "maps/MapReader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace quillane::maps;

namespace {

const std::string& TheMap()
{
    static const std::string path = [] {
        // Kept in the build folder, beside the large map of the other cases.
        const fs::path file = fs::path(QUILLANE_BINARY_DIR) / "bench" / "geojson-lines.geojson";
        std::ofstream out(file, std::ios::binary);
        out << R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": )"
               R"({"name": "urn:ogc:def:crs:EPSG::6677"}}, "features": [)"
            << '\n';
        char number[64];
        for (int n = 0; n < 10000; ++n) {
            out << (n == 0 ? "" : ",\n") << R"({"type": "Feature", "properties": {"n": )" << n
                << R"(}, "geometry": {"type": "LineString", "coordinates": [)";
            const double x0 = (n % 100) * 60.0;
            const double y0 = (n / 100) * 15.0;
            for (int v = 0; v < 100; ++v) {
                std::snprintf(number, sizeof number, "%s[%g, %g]", v == 0 ? "" : ", ",
                              x0 + v * 0.5, y0 + (v % 4 == 1 ? 0.2 : 0.0));
                out << number;
            }
            out << "]}}";
        }
        out << "\n]}\n";
        return file.string();
    }();
    return path;
}

class FirstLine final : public LineSink {
public:
    using Clock = std::chrono::steady_clock;
    explicit FirstLine(Clock::time_point start) : start_(start) {}
    bool Begin(const MapCrs&, const MapCrs&, bool) override { return true; }
    bool Feature(const std::string&, std::vector<MapPolyline>& lines, const MapBounds&) override
    {
        if (vertices_ == 0) {
            first_ = std::chrono::duration<double>(Clock::now() - start_).count();
        }
        for (const auto& line : lines) {
            vertices_ += line.points.size();
        }
        return true;
    }
    double First() const { return first_; }
    std::size_t Vertices() const { return vertices_; }

private:
    Clock::time_point start_;
    double first_ = 0.0;
    std::size_t vertices_ = 0;
};

void BM_GeoJsonLines(benchmark::State& state)
{
    const std::string& path = TheMap();
    ::setenv("QUILLANE_MAPS_READER", state.range(0) == 0 ? "own" : "gdal", 1);
    double first = 0.0;
    double open = 0.0;
    for (auto _ : state) {
        const auto start = FirstLine::Clock::now();
        MapLines lines = OpenMapLines(path, {});
        open += std::chrono::duration<double>(FirstLine::Clock::now() - start).count();
        FirstLine sink(start);
        lines.Read(sink);
        first += sink.First();
        if (sink.Vertices() != 1000000) {
            state.SkipWithError("not every vertex was read");
        }
    }
    ::unsetenv("QUILLANE_MAPS_READER");
    const auto runs = static_cast<double>(state.iterations());
    state.counters["first line s"] = first / runs;
    state.counters["opening s"] = open / runs;
}
BENCHMARK(BM_GeoJsonLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

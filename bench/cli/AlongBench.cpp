// A whole map's boundaries at once: 10,000 lines of 100 vertices each, read
// from a GeoJSON file and drawn as legend lines through the tool's event
// path, then written as JSON. The target is a run of under 10 s. The
// argument is the curve type: a curve (1 or 2) follows each line with many
// more segments than a polyline (0), and its drawing is that much larger.
#include "BenchSupport.h"
#include "app/cli/AlongReader.h"
#include "app/cli/LineProgress.h"
#include "cad/output/DrawingOutput.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kLines = 10000;
constexpr int kVertices = 100;

// A folder with the shipped library and the generated file, made once.
class Map {
public:
    Map()
    {
        // Wavy lines in rows, a vertex a drawing unit apart: about twenty
        // legend patterns on each.
        std::ofstream out(File(), std::ios::binary);
        out << R"({"type": "FeatureCollection", "features": [)" << '\n';
        for (int line = 0; line < kLines; ++line) {
            out << (line == 0 ? "" : ",\n") << R"({"type": "Feature", "properties": {"n": )" << line
                << R"(}, "geometry": {"type": "LineString", "coordinates": [)";
            const double x0 = (line % 100) * 120.0;
            const double y0 = (line / 100) * 30.0;
            for (int v = 0; v < kVertices; ++v) {
                out << (v == 0 ? "" : ", ") << '[' << x0 + v << ", "
                    << y0 + (v % 4 == 1 ? 0.5 : 0.0) << ']';
            }
            out << "]}}";
        }
        out << "\n]}\n";
    }

    std::string Folder() const { return folder_.Folder(); }
    std::string File() const { return folder_.File("map.geojson"); }

private:
    quillane::bench::ProgramFolder folder_{"along"};
};

const Map& TheMap()
{
    static const Map map;
    return map;
}

void BM_ReadAlong(benchmark::State& state)
{
    const Map& map = TheMap();
    for (auto _ : state) {
        auto lines = quillane::cli::ReadAlongFile(map.File(), {});
        benchmark::DoNotOptimize(lines.lines.data());
    }
}
BENCHMARK(BM_ReadAlong)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DrawAlong(benchmark::State& state)
{
    using namespace quillane::cli;
    const Map& map = TheMap();
    for (auto _ : state) {
        const auto lines = ReadAlongFile(map.File(), {});
        HeadlessRun run(map.Folder());
        LegendOptions options;
        options.kindIndex = 0;
        options.curveType = static_cast<int>(state.range(0));
        options.magnification = 100;
        StartLegendTool(run, options);
        DrawLines(run, lines.lines);
        EndLegendTool(run);
        quillane::cad::WriteDrawing(run.Host(), map.Folder() + "/drawing.json");
        state.counters["lines"] = static_cast<double>(lines.lines.size());
    }
}
BENCHMARK(BM_DrawAlong)->Arg(0)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1);

// The 10,000 lines drawn once as polylines, then written as a GIS file:
// the writing alone is timed (its features, attributes and, for a
// GeoPackage, styles and spatial index). The target for the whole run to
// a GeoPackage is 5 s.
void WriteAlong(benchmark::State& state, const char* name)
{
    using namespace quillane::cli;
    const Map& map = TheMap();
    const auto lines = ReadAlongFile(map.File(), {});
    HeadlessRun run(map.Folder());
    LegendOptions options;
    options.kindIndex = 0;
    options.curveType = 0;
    options.magnification = 100;
    StartLegendTool(run, options);
    DrawLines(run, lines.lines);
    EndLegendTool(run);
    const std::string file = map.Folder() + "/" + name;
    for (auto _ : state) {
        quillane::cad::WriteDrawing(run.Host(), file);
    }
    state.counters["lines"] = static_cast<double>(lines.lines.size());
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
}

void BM_WriteAlongGeoPackage(benchmark::State& state)
{
    WriteAlong(state, "drawing.gpkg");
}
BENCHMARK(BM_WriteAlongGeoPackage)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same written as GeoJSON, which the program formats itself.
void BM_WriteAlongGeoJson(benchmark::State& state)
{
    WriteAlong(state, "drawing.geojson");
}
BENCHMARK(BM_WriteAlongGeoJson)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

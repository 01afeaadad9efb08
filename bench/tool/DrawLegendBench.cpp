// Drawing one long legend line and writing the drawing as DXF: a picked
// line of 30,000 points as a polyline, and 1,000 points as a curve through
// them, with the densest shipped legend kind at 1:500.
#include "BenchSupport.h"
#include "cad/output/DrawingOutput.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using namespace quillane;

// Double circles and dots in turn, with two lines: the most primitives per
// length of the shipped library.
constexpr const char* kDensestKind = "保健保安林";

void BM_DrawLegendAndWriteDxf(benchmark::State& state)
{
    const auto curveType = static_cast<int>(state.range(0));
    const auto count = static_cast<int>(state.range(1));
    const bench::ProgramFolder folder("draw");
    const std::string file = folder.File("legend.dxf");
    std::size_t primitives = 0;
    for (auto _ : state) {
        bench::LegendWindow window(folder.Folder(), kDensestKind, curveType);
        if (!window.Error().empty()) {
            state.SkipWithError(window.Error().c_str());
            break;
        }
        window.Pick(count);
        if (!window.Draw()) {
            state.SkipWithError(window.Error().c_str());
            break;
        }
        cad::WriteDrawing(window.Host(), file);
        const auto& legend = dynamic_cast<const host::HostGroup&>(
            *window.Host().ActiveDocument()->Primitives().Item(0));
        primitives = static_cast<std::size_t>(legend.Count());
    }
    state.counters["legend_members"] = static_cast<double>(primitives);
    state.counters["dxf_MB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = bench::PeakMegabytes();
}
BENCHMARK(BM_DrawLegendAndWriteDxf)
    ->Args({0, 30000})
    ->Args({2, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The 30,000-pick legend line above, drawn once, then written as a
// GeoPackage (argument 0) or a PDF (argument 1): the writing alone is timed.
void BM_WriteLongLegend(benchmark::State& state)
{
    const char* extension = state.range(0) == 0 ? ".gpkg" : ".pdf";
    const bench::ProgramFolder folder("write");
    bench::LegendWindow window(folder.Folder(), kDensestKind, 0);
    if (!window.Error().empty()) {
        state.SkipWithError(window.Error().c_str());
        return;
    }
    window.Pick(30000);
    if (!window.Draw()) {
        state.SkipWithError(window.Error().c_str());
        return;
    }
    const std::string file = folder.File(std::string("legend") + extension);
    for (auto _ : state) {
        cad::WriteDrawing(window.Host(), file);
    }
    state.SetLabel(extension);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_WriteLongLegend)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

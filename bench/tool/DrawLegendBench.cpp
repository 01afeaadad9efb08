// Drawing one long legend line and writing the drawing as DXF: a picked
// line of 30,000 points as a polyline, and 1,000 points as a curve through
// them, with the densest shipped legend kind at 1:500.
#include "cad/BuiltinHost.h"
#include "cad/DrawingOutput.h"
#include "tool/F_Main.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Double circles and dots in turn, with two lines: the most primitives per
// length of the shipped library.
constexpr const char* kDensestKind = "保健保安林";

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_DrawLegendAndWriteDxf(benchmark::State& state)
{
    const auto curveType = static_cast<int>(state.range(0));
    const auto count = static_cast<int>(state.range(1));
    const fs::path folder =
        fs::temp_directory_path() / ("quillane-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const char* name : {"Pattern.ini", "Combination.ini"}) {
        fs::copy_file(fs::path(QUILLANE_SOURCE_DIR) / "data" / name, folder / name,
                      fs::copy_options::overwrite_existing);
    }
    std::size_t primitives = 0;
    for (auto _ : state) {
        quillane::cad::BuiltinHost host;
        quillane::tool::HeadlessServices services;
        host.AddDocument("図面", 1, 500);
        quillane::tool::F_Main window(host, services, folder.string());
        window.Load();
        const auto& entries = window.CombinationEntries();
        const auto kind = std::find(entries.begin(), entries.end(), kDensestKind);
        if (kind == entries.end()) {
            state.SkipWithError("the densest kind is not in the shipped library");
            break;
        }
        window.SelectCombination(static_cast<int>(kind - entries.begin()));
        window.SelectCurveType(curveType);
        window.ClickStart();
        auto& view = host.ActiveDocument()->View();
        auto& tool = *host.Tool();
        // A boundary with a vertex every metre on the ground (2 mm on the
        // sheet), winding gently.
        for (int i = 0; i < count; ++i) {
            tool.RaiseLButtonDown(view, i * 1000.0, 20000.0 * std::sin(i * 0.01));
        }
        tool.RaiseKeyDown(view, 13, 0);
        if (!window.LastDrawError().empty()) {
            state.SkipWithError(window.LastDrawError().c_str());
            break;
        }
        quillane::cad::WriteDrawing(host, (folder / "legend.dxf").string());
        const auto& legend = dynamic_cast<const quillane::host::HostGroup&>(
            *host.ActiveDocument()->Primitives().Item(0));
        primitives = static_cast<std::size_t>(legend.Count());
    }
    state.counters["legend_members"] = static_cast<double>(primitives);
    state.counters["dxf_MB"] =
        static_cast<double>(fs::file_size(folder / "legend.dxf")) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = PeakMegabytes();
    fs::remove_all(folder);
}
BENCHMARK(BM_DrawLegendAndWriteDxf)
    ->Args({0, 30000})
    ->Args({2, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

namespace {

// The 30,000-pick legend line above, drawn once, then written as a
// GeoPackage (argument 0) or a PDF (argument 1): the writing alone is timed.
void BM_WriteLongLegend(benchmark::State& state)
{
    const char* extension = state.range(0) == 0 ? ".gpkg" : ".pdf";
    const fs::path folder =
        fs::temp_directory_path() / ("quillane-bench-write-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const char* name : {"Pattern.ini", "Combination.ini"}) {
        fs::copy_file(fs::path(QUILLANE_SOURCE_DIR) / "data" / name, folder / name,
                      fs::copy_options::overwrite_existing);
    }
    quillane::cad::BuiltinHost host;
    quillane::tool::HeadlessServices services;
    host.AddDocument("図面", 1, 500);
    quillane::tool::F_Main window(host, services, folder.string());
    window.Load();
    const auto& entries = window.CombinationEntries();
    const auto kind = std::find(entries.begin(), entries.end(), kDensestKind);
    if (kind == entries.end()) {
        state.SkipWithError("the densest kind is not in the shipped library");
        return;
    }
    window.SelectCombination(static_cast<int>(kind - entries.begin()));
    window.SelectCurveType(0);
    window.ClickStart();
    auto& view = host.ActiveDocument()->View();
    auto& tool = *host.Tool();
    for (int i = 0; i < 30000; ++i) {
        tool.RaiseLButtonDown(view, i * 1000.0, 20000.0 * std::sin(i * 0.01));
    }
    tool.RaiseKeyDown(view, 13, 0);
    const fs::path file = folder / (std::string("legend") + extension);
    for (auto _ : state) {
        quillane::cad::WriteDrawing(host, file.string());
    }
    state.SetLabel(extension);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    fs::remove_all(folder);
}
BENCHMARK(BM_WriteLongLegend)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The live preview of a legend line while the user picks: one mouse move
// over a pick of 1,000 points at 1:500 with the densest shipped kind, the
// rubber band and the preview made as the desktop program makes them. A
// move should take no more than a frame (16 ms); the desktop program
// pauses a preview that takes longer.
#include "cad/BuiltinHost.h"
#include "tool/F_Main.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDensestKind = "保健保安林";
// What the desktop program lets one preview make.
constexpr std::int64_t kPreviewPrimitives = 200'000;

void BM_PreviewOneMouseMove(benchmark::State& state)
{
    const auto curveType = static_cast<int>(state.range(0));
    const auto count = static_cast<int>(state.range(1));
    const fs::path folder =
        fs::temp_directory_path() / ("quillane-preview-bench-" + std::to_string(::getpid()));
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
        fs::remove_all(folder);
        return;
    }
    window.SelectCombination(static_cast<int>(kind - entries.begin()));
    window.SelectCurveType(curveType);
    window.ClickStart();
    auto& view = host.ActiveDocument()->View();
    auto& tool = *host.Tool();
    // A boundary with a vertex every metre on the ground (2 mm on the
    // sheet), winding gently, as in the drawing benchmark.
    const auto x = [](int i) { return i * 1000.0; };
    const auto y = [](int i) { return 20000.0 * std::sin(i * 0.01); };
    for (int i = 0; i < count; ++i) {
        tool.RaiseLButtonDown(view, x(i), y(i));
    }
    std::size_t members = 0;
    int step = 0;
    for (auto _ : state) {
        // The cursor a little further on at every move.
        const double along = count + (step++ % 16) / 16.0;
        tool.RaiseMouseMove(view, along * 1000.0, 20000.0 * std::sin(along * 0.01));
        tool.RaiseRubberDisp(view);
        const auto preview = window.PreviewLegend(kPreviewPrimitives);
        if (!preview.legend) {
            state.SkipWithError(preview.reason.c_str());
            break;
        }
        members = static_cast<std::size_t>(preview.legend->Count());
        benchmark::DoNotOptimize(members);
    }
    state.counters["legend_members"] = static_cast<double>(members);
    fs::remove_all(folder);
}
BENCHMARK(BM_PreviewOneMouseMove)
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({2, 1000})
    ->Unit(benchmark::kMillisecond);

} // namespace

// The live preview of a legend line while the user picks: one mouse move
// over a pick of 1,000 points at 1:500 with the densest shipped kind, the
// rubber band and the preview made as the desktop program makes them. A
// move should take no more than a frame (16 ms); the desktop program
// pauses a preview that takes longer.
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quillane;

// Double circles and dots in turn, with two lines: the most primitives per
// length of the shipped library.
constexpr const char* kDensestKind = "保健保安林";
// What the desktop program lets one preview make.
constexpr std::int64_t kPreviewPrimitives = 200'000;

void BM_PreviewOneMouseMove(benchmark::State& state)
{
    const auto curveType = static_cast<int>(state.range(0));
    const auto count = static_cast<int>(state.range(1));
    const bench::ProgramFolder folder("preview");
    bench::LegendWindow window(folder.Folder(), kDensestKind, curveType);
    if (!window.Error().empty()) {
        state.SkipWithError(window.Error().c_str());
        return;
    }
    window.Pick(count);
    std::size_t members = 0;
    int step = 0;
    for (auto _ : state) {
        // The cursor a little further on at every move.
        const double along = count + (step++ % 16) / 16.0;
        window.Tool().RaiseMouseMove(window.View(), bench::BoundaryX(along),
                                     bench::BoundaryY(along));
        window.Tool().RaiseRubberDisp(window.View());
        const auto preview = window.Window().PreviewLegend(kPreviewPrimitives);
        if (!preview.legend) {
            state.SkipWithError(preview.reason.c_str());
            break;
        }
        members = static_cast<std::size_t>(preview.legend->Count());
        benchmark::DoNotOptimize(members);
    }
    state.counters["legend_members"] = static_cast<double>(members);
}
BENCHMARK(BM_PreviewOneMouseMove)
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({2, 1000})
    ->Unit(benchmark::kMillisecond);

} // namespace

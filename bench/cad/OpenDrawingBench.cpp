// Opening a drawing file of one long legend line, as the desktop program
// opens it: the file read and every primitive loaded into the host. The
// same legend drawn at three scales makes files of about 25, 50 and 100 MB,
// so that time and memory per megabyte show whether opening stays in
// proportion to the file.
#include "BenchSupport.h"
#include "cad/drawing/DrawingJson.h"
#include "cad/output/DrawingOutput.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace quillane;

// Double circles and dots in turn, with two lines: the most primitives per
// length of the shipped library.
constexpr const char* kDensestKind = "保健保安林";

// Bytes the allocator holds for the program now.
double HeldMegabytes()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Argument: the scale's denominator of the drawing the legend is drawn in
// (25: about 100 MB of JSON).
void BM_OpenLegendDrawing(benchmark::State& state)
{
    const bench::ProgramFolder folder("open");
    const std::string file = folder.File("legend.json");
    {
        bench::LegendWindow window(folder.Folder(), kDensestKind, 0,
                                   static_cast<int>(state.range(0)));
        if (!window.Error().empty()) {
            state.SkipWithError(window.Error().c_str());
            return;
        }
        window.Pick(30000);
        if (!window.Draw()) {
            state.SkipWithError(window.Error().c_str());
            return;
        }
        cad::WriteDrawing(window.Host(), file);
    }
    const double megabytes = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    double opened = 0;
    for (auto _ : state) {
        const double before = HeldMegabytes();
        auto host = std::make_unique<cad::BuiltinHost>();
        auto documents = cad::LoadDrawingJson(*host, cad::ReadDrawingFile(file), file);
        opened = HeldMegabytes() - before;
        benchmark::DoNotOptimize(documents.size());
        // Closing the drawing is not part of opening it.
        state.PauseTiming();
        documents.clear();
        host.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = megabytes;
    state.counters["opened_MB"] = opened;
    state.counters["MB_per_s"] = benchmark::Counter(megabytes, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MB"] = bench::PeakMegabytes();
}
BENCHMARK(BM_OpenLegendDrawing)
    ->Arg(100)
    ->Arg(50)
    ->Arg(25)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

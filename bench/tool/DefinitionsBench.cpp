// The definitions are read for every legend line, so that an edit between
// two lines is seen. A large Pattern.ini (about 1 MB: the shipped patterns
// and 12,000 more) must cost a line no more than twice what the shipped one
// does: compare the two rows' time per line.
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using namespace quillane;

void BM_LegendLinePerPatternFile(benchmark::State& state)
{
    const bench::ProgramFolder folder("definitions", static_cast<int>(state.range(0)));
    bench::LegendWindow window(folder.Folder(), "水害防備保安林", 0);
    if (!window.Error().empty()) {
        state.SkipWithError(window.Error().c_str());
        return;
    }
    for (auto _ : state) {
        // A short boundary: reading the definitions is most of its cost.
        for (int i = 0; i < 5; ++i) {
            window.Tool().RaiseLButtonDown(window.View(), i * 5000.0, (i % 2) * 2000.0);
        }
        if (!window.Draw()) {
            state.SkipWithError(window.Error().c_str());
            break;
        }
    }
    state.counters["Pattern_ini_MB"] =
        static_cast<double>(fs::file_size(folder.File("Pattern.ini"))) / 1e6;
    window.Window().ClickEnd();
}
BENCHMARK(BM_LegendLinePerPatternFile)->Arg(0)->Arg(12000)->Unit(benchmark::kMicrosecond);

} // namespace

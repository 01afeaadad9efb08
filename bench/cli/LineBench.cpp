// The cost of one legend line of a `draw --along` run: a line of 100
// vertices, a vertex every 500 drawing units, picked in a started tool
// window, drawn with Enter as kind 水害防備保安林 at 1:500, taken out of the
// drawing and formatted for the output as a batch window does. The argument
// is the output: none (drawing alone), JSON or DXF. A run of 10,000 such
// lines spends this per line on each window.
#include "BenchSupport.h"
#include "app/cli/HeadlessRun.h"
#include "app/cli/LegendDrawing.h"
#include "cad/DrawingDxf.h"
#include "cad/DrawingJson.h"
#include "cad/DrawingStream.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kKind = "水害防備保安林";
constexpr int kVertices = 100;

// The wavy line of bench/run_bench.py's --along map.
quillane::cli::LineToPick WavyLine()
{
    quillane::cli::LineToPick line{"line", {}};
    for (int i = 0; i < kVertices; ++i) {
        line.points.push_back({i * 500.0, i % 4 == 1 ? 200.0 : 0.0});
    }
    return line;
}

void BM_AlongLine(benchmark::State& state)
{
    using namespace quillane;
    const bench::ProgramFolder library("line");
    cli::HeadlessRun run(library.Folder());
    cli::LegendOptions options;
    options.kindName = kKind;
    options.curveType = 0;
    options.scaleNumerator = 1;
    options.scaleDenominator = 500;
    cli::StartLegendTool(run, options);
    std::unique_ptr<cad::DrawingStream> stream;
    if (state.range(0) == 1) {
        stream = cad::MakeJsonStream(std::nullopt, std::string(tool::F_Main::kNewDrawingName));
    } else if (state.range(0) == 2) {
        stream = cad::MakeDxfStream(std::nullopt);
    }
    const cli::LineToPick line = WavyLine();
    auto document = run.Host().ActiveDocument();
    auto& primitives = document->Primitives();
    std::size_t bytes = 0;
    for (auto _ : state) {
        cli::DrawPickedLine(run, line);
        const auto legend = primitives.Item(primitives.Count() - 1);
        const std::string operation = primitives.OperationName(primitives.Count() - 1);
        document->RemoveLast();
        if (stream) {
            cad::StreamPiece piece;
            stream->Format(*legend, operation, piece);
            bytes = piece.parts[0].size() + piece.parts[1].size();
            benchmark::DoNotOptimize(piece.parts[0].data());
        }
    }
    cli::EndLegendTool(run);
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes_per_line"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AlongLine)->Arg(0)->Arg(1)->Arg(2)->ArgName("output")->Unit(benchmark::kMicrosecond);

} // namespace

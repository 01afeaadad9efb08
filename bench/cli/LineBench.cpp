// The cost of one legend line of a `draw --along` run: a line of 100
// vertices, a vertex every 500 drawing units, picked in a started tool
// window, drawn with Enter as kind 水害防備保安林 at 1:500, taken out of the
// drawing and formatted for the output as a batch window does. The first
// argument is the output: none (drawing alone), JSON or DXF; the second the
// drawing's unit: millimetres (0), or metres (1) as the maps of a forest
// register are, a vertex every half metre as in bench/run_bench.py's
// --along map, where nearly every coordinate has a fraction. A run of
// 10,000 such lines spends this per line on each window.
#include "BenchSupport.h"
#include "app/cli/HeadlessRun.h"
#include "app/cli/LegendDrawing.h"
#include "app/cli/LineBatch.h"
#include "cad/drawing/DrawingJson.h"
#include "cad/output/DrawingDxf.h"
#include "cad/output/DrawingOutput.h"
#include "cad/stream/DrawingStream.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kKind = "水害防備保安林";
constexpr int kVertices = 100;

// The wavy line of bench/run_bench.py's --along map, `step` apart.
quillane::cli::LineToPick WavyLine(double step)
{
    quillane::cli::LineToPick line{"line", {}};
    for (int i = 0; i < kVertices; ++i) {
        line.points.push_back({i * step, i % 4 == 1 ? step * 0.4 : 0.0});
    }
    return line;
}

// The options of such a run: the kind as polylines at 1:500 in `unit`.
quillane::cli::LegendOptions AlongOptions(quillane::cad::DrawingUnit unit)
{
    quillane::cli::LegendOptions options;
    options.kindName = kKind;
    options.curveType = 0;
    options.scaleNumerator = 1;
    options.scaleDenominator = 500;
    options.units = unit;
    return options;
}

void BM_AlongLine(benchmark::State& state)
{
    using namespace quillane;
    const bench::ProgramFolder library("line");
    cli::HeadlessRun run(library.Folder());
    const bool metres = state.range(1) == 1;
    const cli::LegendOptions options =
        AlongOptions(metres ? cad::DrawingUnit::Metre : cad::DrawingUnit::Millimetre);
    cli::StartLegendTool(run, options);
    std::unique_ptr<cad::DrawingStream> stream;
    if (state.range(0) == 1) {
        stream = cad::MakeJsonStream(std::nullopt, std::string(tool::F_Main::kNewDrawingName));
    } else if (state.range(0) == 2) {
        stream = cad::MakeDxfStream(std::nullopt, options.units);
    }
    const cli::LineToPick line = WavyLine(metres ? 0.5 : 500.0);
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
BENCHMARK(BM_AlongLine)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"output", "metres"})
    ->Unit(benchmark::kMicrosecond);


// The DXF file of a `draw --along` run of N such lines (the argument), in
// metres, written as the batch's receiver writes it: the head told first,
// each line's formatted piece appended in order, then the file finished,
// flushed and renamed into place. The lines are drawn and formatted once
// (their cost is BM_AlongLine's): this is the writing alone, about 25 KB a
// line, nearly all of it in the legends' blocks.
void BM_AlongDxfFile(benchmark::State& state)
{
    using namespace quillane;
    const bench::ProgramFolder library("along-dxf");
    cli::HeadlessRun run(library.Folder());
    cli::StartLegendTool(run, AlongOptions(cad::DrawingUnit::Metre));
    cli::DrawPickedLine(run, WavyLine(0.5));
    cli::EndLegendTool(run);
    const auto document = run.Host().ActiveDocument();
    const auto& primitives = document->Primitives();
    const auto legend = primitives.Item(primitives.Count() - 1);
    const std::string operation = primitives.OperationName(primitives.Count() - 1);
    const cad::DrawingHead head = cad::HeadOf(*document);
    const std::string path = library.File("along.dxf");
    cad::StreamPiece formatted;
    {
        cad::DrawingFileStream probe(path, head.name, head.unit);
        probe.Format(*legend, operation, formatted);
    }
    const auto lines = state.range(0);
    for (auto _ : state) {
        cad::DrawingFileStream stream(path, head.name, head.unit);
        stream.Expect(head);
        for (std::int64_t i = 0; i < lines; ++i) {
            cad::StreamPiece piece = formatted;
            stream.Append(piece, *legend, operation);
        }
        stream.Finish(head);
    }
    const auto bytes = fs::file_size(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["lines_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * lines), benchmark::Counter::kIsRate);
    fs::remove(path);
}
BENCHMARK(BM_AlongDxfFile)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->ArgName("lines")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A batch of such lines in metres, all in memory, drawn with `jobs`
// windows (the argument), each line formatted as JSON by the window that
// drew it and handed over in input order, as `draw` does with many
// --points files: the drawing and formatting alone, bound neither by
// reading a map nor by writing the file (the receiver only counts the
// bytes). lines_per_s against jobs:1 is the speed-up with the windows'
// cores.
void BM_LineBatch(benchmark::State& state)
{
    using namespace quillane;
    constexpr int kLines = 2000;
    const bench::ProgramFolder library("batch");
    const auto files = tool::ProgramFiles::InFolder(library.Folder());
    const cli::LegendOptions options = AlongOptions(cad::DrawingUnit::Metre);
    std::vector<cli::LineToPick> lines;
    for (int i = 0; i < kLines; ++i) {
        cli::LineToPick line = WavyLine(0.5);
        for (auto& point : line.points) {
            point[1] += 15.0 * i;
        }
        lines.push_back(std::move(line));
    }
    const auto stream =
        cad::MakeJsonStream(std::nullopt, std::string(tool::F_Main::kNewDrawingName));
    const auto jobs = static_cast<unsigned>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        cli::DrawLineBatch(
            files, options, lines, jobs,
            [&](std::size_t, std::vector<cli::DrawnPrimitive>& drawn, const cli::BatchDrawing&) {
                for (auto& primitive : drawn) {
                    bytes += primitive.pieces[0].parts[0].size();
                }
            },
            [&](std::vector<cli::DrawnPrimitive>& drawn) {
                for (auto& primitive : drawn) {
                    primitive.pieces.resize(1);
                    stream->Format(*primitive.primitive, primitive.operation,
                                   primitive.pieces[0]);
                }
            });
    }
    state.counters["lines_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kLines, benchmark::Counter::kIsRate);
    state.counters["bytes_per_line"] = static_cast<double>(bytes) / kLines;
}
BENCHMARK(BM_LineBatch)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("jobs")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

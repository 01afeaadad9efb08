// A PDF of many legend lines written as they come, as `quillane draw
// --along` writes one: each line is made, handed to the file and dropped,
// so that what the process holds is the writer's alone. The target: under
// 300 MB at the peak for 50,000 lines, about as much as for 10,000.
#include "BenchSupport.h"
#include "cad/model/BuiltinHost.h"
#include "cad/output/DrawingOutput.h"
#include "cad/stream/DrawingStream.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace quillane;
namespace fs = std::filesystem;

// One legend line along a wavy line of 100 vertices half a metre apart (at
// 1:500 in metres, 1 mm on the sheet): its centre and two offset lines, and
// twenty patterns of a few strokes and an arc each.
std::shared_ptr<host::HostGroup> LegendLine(cad::BuiltinHost& host, int n)
{
    const double x0 = (n % 100) * 60.0;
    const double y0 = (n / 100) * 15.0;
    auto group = host.NewGroup();
    group->SetName("水害防備保安林");
    const auto along = [&](host::LegendPart part, double offset, int style2) {
        for (int v = 0; v + 1 < 100; ++v) {
            auto line = host.NewLine();
            line->StartPoint() = {x0 + v * 0.5, y0 + offset + (v % 4 == 1 ? 0.2 : 0.0)};
            line->EndPoint() = {x0 + (v + 1) * 0.5, y0 + offset + ((v + 1) % 4 == 1 ? 0.2 : 0.0)};
            line->SetLayer(300);
            line->SetStyle2(style2);
            line->SetPart(part);
            group->Add(line);
        }
    };
    along(host::LegendPart::CentreLine, 0.0, 0);
    along(host::LegendPart::OffsetLine1, 0.6, 4);
    along(host::LegendPart::OffsetLine2, -0.6, 0);
    for (int p = 0; p < 20; ++p) {
        auto pattern = host.NewGroup();
        pattern->SetName("patternA");
        const double x = x0 + p * 2.5;
        for (int k = 0; k < 3; ++k) {
            auto stroke = host.NewLine();
            stroke->StartPoint() = {x + k * 0.3, y0 - 1.0};
            stroke->EndPoint() = {x + k * 0.3 + 0.2, y0 - 1.5};
            stroke->SetLayer(300);
            pattern->Add(stroke);
        }
        auto arc = host.NewArc();
        arc->Center() = {x + 1.2, y0 - 1.0};
        arc->StartPoint() = {x + 1.6, y0 - 1.0};
        arc->EndPoint() = {x + 0.8, y0 - 1.0};
        arc->SetRadius(0.4);
        arc->SetLayer(300);
        pattern->Add(arc);
        group->Add(pattern);
    }
    return group;
}

void BM_StreamedPdf(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const fs::path folder =
        fs::temp_directory_path() / ("quillane-pdf-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "along.pdf").string();
    const double before = bench::PeakMegabytes();
    for (auto _ : state) {
        cad::BuiltinHost host;
        cad::DrawingFileStream file(path, "along", cad::DrawingUnit::Millimetre);
        for (int n = 0; n < lines; ++n) {
            file.Add(*LegendLine(host, n), "Quillane");
        }
        cad::DrawingHead head;
        head.name = "along";
        head.numerator = 1;
        head.denominator = 500;
        head.unit = cad::DrawingUnit::Metre;
        file.Finish(head);
    }
    state.counters["lines"] = lines;
    state.counters["peak_MB"] = bench::PeakMegabytes();
    state.counters["grown_MB"] = bench::PeakMegabytes() - before;
    state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
    fs::remove_all(folder);
}
// Smaller first: the peak of the process only grows, so the larger run
// shows what it adds.
BENCHMARK(BM_StreamedPdf)->Arg(10000)->Arg(50000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

// Speed of the built-in host's heavy paths: a long curve through the points
// and writing a large drawing as JSON.
#include "cad/curves/CurveBuilder.h"
#include "cad/drawing/DrawingJson.h"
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

// The x coordinate grows by 2.5 a step, so no two points coincide, and y stays within 47 of zero;
// i = 0 gives (0, 7). The same count gives the same points, which keeps runs comparable. The count
// must not be negative, because the cast for Reserve would turn it into a huge size.
host::HostPointList Wavy(int count)
{
    host::HostPointList points;
    points.Reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        points.Add(i * 2.5, 40 * std::sin(i * 0.37) + 7 * std::cos(i * 1.3));
    }
    return points;
}

void BM_CurveThroughPoints(benchmark::State& state)
{
    const auto points = Wavy(static_cast<int>(state.range(0)));
    std::size_t vertices = 0;
    for (auto _ : state) {
        // The points are made before the loop, so the time is that of building the curve alone, of
        // type 2 here and type 1 in BM_CurveNearPoints.
        const auto curve = cad::BuildCurve(2, points);
        vertices = curve.Points().size();
        // Without this use of the result the optimizer would be free to drop work whose outcome
        // nothing reads.
        benchmark::DoNotOptimize(curve.Points().data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    // The rate counts the points put in, not the vertices that come out, so it stays comparable
    // when a curve is divided more finely.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CurveThroughPoints)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CurveNearPoints(benchmark::State& state)
{
    const auto points = Wavy(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto curve = cad::BuildCurve(1, points);
        benchmark::DoNotOptimize(curve.Points().data());
    }
}
BENCHMARK(BM_CurveNearPoints)->Arg(10000)->Unit(benchmark::kMillisecond);

// 100,000 primitives the way legend lines hold them: groups of ten members
// (lines, a circle, an arc, a mark, a short polyline).
void FillDrawing(cad::BuiltinHost& host, int primitives)
{
    const auto doc = host.AddDocument("bench", 1, 500);
    doc->Layers().SetLayerName(300, "保安林凡例", 0);
    doc->Primitives().SetOperationName("Quillane");
    // The count includes the groups themselves: a full turn adds one group and nine members, so
    // 100,000 primitives make 10,000 groups. A total of 11 would end with an empty second group,
    // as the group alone uses up the last place.
    for (int made = 0; made < primitives;) {
        auto group = host.NewGroup();
        ++made;
        for (int k = 0; k < 9 && made < primitives; ++k, ++made) {
            // Positions follow the running count, so each member lies somewhere else and the
            // coordinates written have varied fractions.
            const double x = made * 0.731, y = made * 0.117;
            std::shared_ptr<host::HostPrimitive> p;
            // Over k = 0 to 8 a full group gets four lines, two circles, two marks and one
            // polyline.
            switch (k % 5) {
            case 0:
            case 1: {
                auto line = host.NewLine();
                line->StartPoint() = {x, y};
                line->EndPoint() = {x + 1.25, y - 0.3};
                p = line;
                break;
            }
            case 2: {
                auto circle = host.NewCircle();
                circle->Center() = {x, y};
                circle->SetRadius(0.4);
                p = circle;
                break;
            }
            case 3: {
                auto mark = host.NewMark();
                mark->Place(0, {x, y}, 1, "");
                p = mark;
                break;
            }
            default: {
                auto polyline = host.NewPolyline();
                polyline->Build(0, host::HostPointList({{x, y}, {x + 1, y}, {x + 1, y + 1}}));
                p = polyline;
                break;
            }
            }
            // Done once through the base pointer for whichever kind was made; 300 is the layer
            // named at the start of the function.
            p->SetLayer(300);
            group->Add(p);
        }
        doc->Primitives().Add(group);
    }
}

void BM_DrawingToJson(benchmark::State& state)
{
    cad::BuiltinHost host;
    FillDrawing(host, static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto json = cad::DrawingToJson(host);
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    // Each pass writes the same unchanged drawing, so the last size times the passes is the total.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DrawingToJson)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every format written as the drawing's primitives come, into a sink that
// keeps nothing: the formatting alone, in bytes per second. Argument 0
// JSON, 1 DXF, 2 SVG.
class CountingSink final : public cad::ByteSink {
public:
    void Write(std::string_view bytes) override { count += bytes.size(); }
    // It starts at zero because BM_StreamedDrawing makes a new sink for each pass; a shared one
    // would add the passes together.
    std::size_t count = 0;
};

void BM_StreamedDrawing(benchmark::State& state)
{
    cad::BuiltinHost host;
    FillDrawing(host, 100000);
    const auto& document = *host.Documents().front();
    // The benchmark's argument is used directly as an index, so the order of the format table
    // decides what arguments 0 to 2 measure.
    const auto& format = cad::OutputFormats()[static_cast<std::size_t>(state.range(0))];
    std::size_t bytes = 0;
    for (auto _ : state) {
        CountingSink sink;
        {
            cad::SinkBuffer out(sink);
            const auto stream = format.openStream(std::nullopt, document.Name(), document.Units(), {});
            cad::StreamDocument(*stream, document, out);
            // The sink's count is read only after this flush, since bytes still held in the buffer
            // would be missing from it.
            out.Flush();
        }
        bytes = sink.count;
    }
    state.SetLabel(std::string(format.name));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StreamedDrawing)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The same drawing written to a file of each format as a user's save
// writes it: the body kept aside beside the file once it is large, the
// head written, the body joined after it, the file flushed and renamed
// into place. Argument 0 JSON, 1 DXF, 2 SVG.
void BM_StreamedDrawingFile(benchmark::State& state)
{
    cad::BuiltinHost host;
    FillDrawing(host, 100000);
    const auto& format = cad::OutputFormats()[static_cast<std::size_t>(state.range(0))];
    // The process id keeps two runs at the same time from writing to, or removing, each other's
    // folder.
    const fs::path folder =
        fs::temp_directory_path() / ("quillane-stream-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / ("drawing" + std::string(format.extension))).string();
    for (auto _ : state) {
        // The path is the same in each pass, so passes after the first replace a file that already
        // exists.
        cad::WriteDrawing(host, path);
    }
    // The size has to be read before the folder is removed with the file in it.
    const auto bytes = fs::file_size(path);
    fs::remove_all(folder);
    state.SetLabel(std::string(format.name));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StreamedDrawingFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_LoadDrawingJson(benchmark::State& state)
{
    cad::BuiltinHost source;
    FillDrawing(source, static_cast<int>(state.range(0)));
    const auto json = cad::DrawingToJson(source);
    for (auto _ : state) {
        // A new host for each pass keeps loaded drawings from piling up. Making and destroying it
        // falls within the measured time, unlike in BM_OpenLegendDrawing, which pauses the clock
        // for closing.
        cad::BuiltinHost host;
        benchmark::DoNotOptimize(cad::LoadDrawingJson(host, json).size());
    }
}
BENCHMARK(BM_LoadDrawingJson)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

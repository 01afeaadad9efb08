// The cost of picking: one mouse move rebuilding the rubber band of a long
// pick, and building and reading back a long polyline.
#include "cad/model/BuiltinHost.h"
#include "tool/F_Main.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

namespace {

using quillane::cad::BuiltinHost;

// One mouse move in a pick of `range(0)` accepted points, curve type 2.
void BM_MouseMoveRubberBand(benchmark::State& state)
{
    BuiltinHost host;
    quillane::tool::HeadlessServices services;
    // No definition files are needed to pick.
    quillane::tool::F_Main window(host, services, std::filesystem::temp_directory_path().string());
    window.Load();
    window.SelectCurveType(2);
    window.ClickStart();
    auto& view = host.ActiveDocument()->View();
    auto& tool = *host.Tool();
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        tool.RaiseLButtonDown(view, i * 10.0, 100.0 * std::sin(i * 0.1));
    }
    double x = 0;
    for (auto _ : state) {
        tool.RaiseMouseMove(view, count * 10.0 + x, 50.0);
        x += 0.5;
    }
    state.counters["points"] = static_cast<double>(window.PointCount());
}
BENCHMARK(BM_MouseMoveRubberBand)->Arg(1000)->Unit(benchmark::kMillisecond);

// Building a type-0 polyline of 100,000 points and reading its vertices.
void BM_BuildPolylineAndReadBack(benchmark::State& state)
{
    BuiltinHost host;
    quillane::host::HostPointList points;
    const auto count = static_cast<int>(state.range(0));
    points.Reserve(count);
    for (int i = 0; i < count; ++i) {
        points.Add(i * 1.5, std::cos(i * 0.01));
    }
    for (auto _ : state) {
        auto polyline = host.NewPolyline();
        polyline->Build(0, points);
        const auto& curve = polyline->CurvePoints();
        double sum = 0;
        for (std::int32_t i = 0; i < curve.Count(); ++i) {
            sum += curve.Item(i).X() + curve.Item(i).Y();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BuildPolylineAndReadBack)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

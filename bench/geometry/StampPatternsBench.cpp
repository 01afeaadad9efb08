// Stamping 100,000 copies of a six-primitive pattern with the built-in
// host's primitives, and the memory the copies take beside the size of the
// primitives themselves.
#include "geometry/StampPatterns.h"

#include "CountingAllocator.h"
#include "cad/primitives/Primitives.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace {

using quillane::host::HostPointList;
namespace cad = quillane::cad;

constexpr int kCopies = 100'000;

std::shared_ptr<cad::Line> MakeLine(double x1, double y1, double x2, double y2)
{
    auto line = std::make_shared<cad::Line>();
    line->StartPoint() = {x1, y1};
    line->EndPoint() = {x2, y2};
    line->SetLayer(300);
    return line;
}

// Three lines, a circle, an arc and a mark: a tree symbol of the legend.
std::shared_ptr<cad::Group> SixPrimitivePattern()
{
    auto group = std::make_shared<cad::Group>();
    group->Add(MakeLine(0, 0, 1, 0));
    group->Add(MakeLine(0.5, 0, 0.5, 1));
    group->Add(MakeLine(0.2, 0.4, 0.8, 0.4));
    auto circle = std::make_shared<cad::Circle>();
    circle->Center() = {0.5, 1.2};
    circle->SetRadius(0.2);
    group->Add(circle);
    // The radius set here has to agree with the end points: both lie 0.3 from the centre, (0.8,
    // 0.5) and (0.2, 0.5) on either side of (0.5, 0.5), so the arc is a half circle.
    auto arc = std::make_shared<cad::Arc>();
    arc->Center() = {0.5, 0.5};
    arc->StartPoint() = {0.8, 0.5};
    arc->EndPoint() = {0.2, 0.5};
    arc->SetRadius(0.3);
    group->Add(arc);
    auto mark = std::make_shared<cad::Mark>();
    mark->Place(0, {0.5, 0}, 0.1, "");
    group->Add(mark);
    return group;
}

// What the primitives of one copy are in themselves: the six objects and
// the group object holding them.
constexpr std::size_t kOwnBytesPerCopy = 3 * sizeof(cad::Line) + sizeof(cad::Circle) +
                                         sizeof(cad::Arc) + sizeof(cad::Mark) + sizeof(cad::Group);

HostPointList CutPoints()
{
    HostPointList cuts;
    cuts.Reserve(kCopies + 1);
    // One point more than there are copies: 100,001 points bound 100,000 gaps, and the benchmark
    // expects one copy for each gap. Neighbours are 1.1 apart in X and at most 0.05 in Y, so a gap
    // is just over 1.1 long, a little more than the pattern's width of 1.
    for (int i = 0; i <= kCopies; ++i) {
        cuts.Add(1.1 * i, 5.0 * std::sin(0.01 * i));
    }
    return cuts;
}

void BM_StampPatterns(benchmark::State& state)
{
    const std::vector<std::shared_ptr<quillane::host::HostGroup>> colGroup{SixPrimitivePattern()};
    const HostPointList cuts = CutPoints();
    quillane::bench::AllocationCount allocated;
    for (auto _ : state) {
        state.PauseTiming();
        // A new legend for each pass, so that the check of the count sees the copies of one pass
        // only. It is made before the counting starts, which keeps its own object out of the
        // figures.
        auto legend = std::make_unique<cad::Group>();
        quillane::bench::StartCountingAllocations();
        state.ResumeTiming();

        quillane::geometry::StampPatterns(*legend, colGroup, cuts);
        benchmark::ClobberMemory();

        state.PauseTiming();
        // Read before the legend is released. Frees are never subtracted, so this is the sum of
        // all requests during the pass, short-lived blocks included, and not a peak.
        allocated = quillane::bench::StopCountingAllocations();
        if (legend->Count() != kCopies) {
            state.SkipWithError("wrong number of copies");
        }
        // Released while the timer is paused, so that destroying 100,000 copies is not timed.
        legend.reset();
        state.ResumeTiming();
    }
    state.counters["copies"] = kCopies;
    state.counters["bytes_per_copy"] = static_cast<double>(allocated.bytes) / kCopies;
    state.counters["own_bytes_per_copy"] = static_cast<double>(kOwnBytesPerCopy);
    // 1.0 would mean that nothing was requested beyond the objects' own sizes. The figures come
    // from the last pass, as each one overwrites the count.
    state.counters["memory_ratio"] =
        static_cast<double>(allocated.bytes) / static_cast<double>(kOwnBytesPerCopy * kCopies);
    state.counters["blocks_per_copy"] = static_cast<double>(allocated.blocks) / kCopies;
}
BENCHMARK(BM_StampPatterns)->Unit(benchmark::kMillisecond);

} // namespace

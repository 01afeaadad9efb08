// Dividing a fine path of a million vertices, prompts included, beside the
// same walk as a plain loop over an array of doubles.
#include "WavePath.h"
#include "geometry/DividePath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using quillane::host::HostPointList;

constexpr int kVertices = 1'000'000;
const std::vector<double> kPitches{12.0, 6.0, 9.0};

// A gentle wave about 0.9 units a vertex: about 100,000 cuts for the pitches.
HostPointList WavePath()
{
    return quillane::bench::WavePath(kVertices, 0.9, 30.0, 0.002);
}

// A prompt line that keeps the text it was shown, as a host's does.
class StoringPrompt : public quillane::host::PromptSink {
public:
    void SetPrompt(std::string_view text) override { text_.assign(text); }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

void BM_DividePath(benchmark::State& state)
{
    const HostPointList pristine = WavePath();
    HostPointList path;
    HostPointList cuts;
    StoringPrompt prompt;
    for (auto _ : state) {
        state.PauseTiming();
        path = pristine;
        cuts.Clear();
        state.ResumeTiming();
        quillane::geometry::DividePath(path, kPitches, cuts, prompt);
        benchmark::DoNotOptimize(cuts.Points().data());
        benchmark::ClobberMemory();
    }
    state.counters["cuts"] = cuts.Count();
    state.counters["vertices"] = kVertices;
    state.SetLabel(prompt.Text());
}
BENCHMARK(BM_DividePath)->Unit(benchmark::kMillisecond);

// The same walk with nothing around it: interleaved x, y doubles, the same
// distance tests, the crossing of the segment with the pitch circle solved
// directly, no prompt and no checks.
std::size_t PlainWalk(std::vector<double>& xy, const std::vector<double>& pitches,
                      std::vector<double>& cuts)
{
    const std::size_t n = xy.size() / 2;
    double ax = xy[0];
    double ay = xy[1];
    cuts.push_back(ax);
    cuts.push_back(ay);
    std::size_t i = 0;
    for (std::size_t k = 1; k < n;) {
        const double x1 = xy[2 * k];
        const double y1 = xy[2 * k + 1];
        const double d = std::sqrt((x1 - ax) * (x1 - ax) + (y1 - ay) * (y1 - ay));
        const double w = pitches[i];
        if (w > d) {
            ++k;
            continue;
        }
        double cx = x1;
        double cy = y1;
        if (w < d) {
            const double x0 = xy[2 * k - 2];
            const double y0 = xy[2 * k - 1];
            const double ex = x1 - x0, ey = y1 - y0;
            const double fx = x0 - ax, fy = y0 - ay;
            const double a = ex * ex + ey * ey;
            const double b = 2.0 * (fx * ex + fy * ey);
            const double c = fx * fx + fy * fy - w * w;
            const double t = (-b + std::sqrt(b * b - 4.0 * a * c)) / (2.0 * a);
            cx = x0 + t * ex;
            cy = y0 + t * ey;
            xy[2 * k - 2] = cx;
            xy[2 * k - 1] = cy;
        } else {
            ++k;
        }
        cuts.push_back(cx);
        cuts.push_back(cy);
        ax = cx;
        ay = cy;
        i = i + 1 == pitches.size() ? 0 : i + 1;
    }
    return cuts.size() / 2;
}

void BM_DividePathBaseline(benchmark::State& state)
{
    std::vector<double> pristine;
    pristine.reserve(2 * kVertices);
    const HostPointList path = WavePath();
    for (const auto& p : path.Points()) {
        pristine.push_back(p.X());
        pristine.push_back(p.Y());
    }
    std::vector<double> xy;
    std::vector<double> cuts;
    std::size_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        xy = pristine;
        cuts.clear();
        state.ResumeTiming();
        count = PlainWalk(xy, kPitches, cuts);
        benchmark::DoNotOptimize(cuts.data());
        benchmark::ClobberMemory();
    }
    state.counters["cuts"] = static_cast<double>(count);
    state.counters["vertices"] = kVertices;
}
BENCHMARK(BM_DividePathBaseline)->Unit(benchmark::kMillisecond);

} // namespace

// The offset line of a million vertices, beside GEOS's offset curve with
// mitre joins on the same line.
#include "WavePath.h"
#include "geometry/OffsetPolyline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#ifdef QUILLANE_HAVE_GEOS
#include <geos_c.h>
#endif

namespace {

using quillane::host::HostPointList;

constexpr int kVertices = 1'000'000;
constexpr double kDistance = 0.8;

// A wave that turns at every vertex, so every join is a real crossing.
HostPointList WavePath()
{
    return quillane::bench::WavePath(kVertices, 0.5, 20.0, 0.01);
}

void BM_OffsetPolyline(benchmark::State& state)
{
    const HostPointList path = WavePath();
    HostPointList result;
    result.Reserve(kVertices);
    for (auto _ : state) {
        result.Clear();
        quillane::geometry::OffsetPolyline(kDistance, false, path, result);
        benchmark::DoNotOptimize(result.Points().data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = kVertices;
    state.counters["points"] = result.Count();
}
BENCHMARK(BM_OffsetPolyline)->Unit(benchmark::kMillisecond);

#ifdef QUILLANE_HAVE_GEOS

void BM_GeosOffsetCurve(benchmark::State& state)
{
    GEOSContextHandle_t context = GEOS_init_r();
    const HostPointList path = WavePath();
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, kVertices, 2);
    for (int i = 0; i < kVertices; ++i) {
        GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(i), path.Item(i).X(),
                             path.Item(i).Y());
    }
    GEOSGeometry* line = GEOSGeom_createLineString_r(context, sequence);
    int points = 0;
    for (auto _ : state) {
        // Positive width: the left side, as OffsetPolyline with side false.
        // A huge mitre limit: mitres are never bevelled, like ours.
        GEOSGeometry* offset =
            GEOSOffsetCurve_r(context, line, kDistance, 8, GEOSBUF_JOIN_MITRE, 1e9);
        points = GEOSGetNumCoordinates_r(context, offset);
        GEOSGeom_destroy_r(context, offset);
    }
    state.counters["vertices"] = kVertices;
    state.counters["points"] = points;
    GEOSGeom_destroy_r(context, line);
    GEOS_finish_r(context);
}
BENCHMARK(BM_GeosOffsetCurve)->Unit(benchmark::kMillisecond);

#endif

} // namespace

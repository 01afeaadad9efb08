// The fine test paths of the geometry benchmarks: a sine wave sampled at
// even steps along X.
#pragma once

#include "host/HostGeometry.h"

#include <cmath>
#include <cstddef>

namespace quillane::bench {

// Vertex i at (step × i, amplitude × sin(frequency × i)).
inline host::HostPointList WavePath(int vertices, double step, double amplitude, double frequency)
{
    host::HostPointList path;
    path.Reserve(static_cast<std::size_t>(vertices));
    for (int i = 0; i < vertices; ++i) {
        path.Add(step * i, amplitude * std::sin(frequency * i));
    }
    return path;
}

} // namespace quillane::bench

// A large georeferenced picture for the benchmarks that read or paint one:
// 10,000 × 10,000 pixels of 0.5 m in plane rectangular zone IX, its west
// edge at Y = -20000 and north edge at X = -30000, tiled, with overviews.
#pragma once

#include <string>

namespace quillane::bench {

constexpr int kOrthophotoSide = 10000;

// The picture's path, written into the temporary folder on first use and
// kept for later runs.
std::string Orthophoto();

} // namespace quillane::bench

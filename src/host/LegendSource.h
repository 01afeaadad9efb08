// What made a legend line: enough to draw it again at another scale, after
// its definitions change, or after its picks are edited.
#pragma once

#include "host/HostGeometry.h"

#include <cstdint>
#include <string>

namespace quillane::host {

// The magnifications a legend line can be drawn at (the window's spin range).
inline constexpr std::int32_t kLegendMagMin = 1;
inline constexpr std::int32_t kLegendMagMax = 1000;

struct LegendSource {
    // The kind's name (a section of Combination.ini, UTF-8).
    std::string kind;
    // The picks as the window accepted them, snapped.
    HostPointList points;
    // The curve type (0 polyline, 1 near the points, 2 through them).
    std::int32_t curve = 0;
    // The magnification in percent, as the line was drawn at.
    std::int32_t mag = 100;
    // The direction option (optDir) in force.
    std::int32_t dir = 0;

    friend bool operator==(const LegendSource&, const LegendSource&) = default;
};

} // namespace quillane::host

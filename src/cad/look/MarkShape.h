// How a mark (a point primitive) looks: one description for every writer
// and the screen, free of any toolkit.
#pragma once

#include "host/HostGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillane::cad {

// A mark is a diagonal cross through its position, as wide and as tall as
// the mark's size; drawn on paper or screen it is never smaller than a
// reader can see, so each output gives the smallest half width it shows.
struct MarkStroke {
    host::HostPoint from;
    host::HostPoint to;
};

// On paper (SVG, PDF) a mark's cross is at least 1 mm wide.
constexpr double kSmallestMarkHalfMillimetres = 0.5;

// Half the width of the cross of a mark of `size` (drawing units); at least
// `smallestHalf`.
inline double MarkHalfWidth(double size, double smallestHalf)
{
    return std::max(std::abs(size) / 2.0, smallestHalf);
}

// The two strokes of the cross at `at` of half width `half`: from top left
// to bottom right, then from bottom left to top right (y up).
inline std::array<MarkStroke, 2> MarkStrokes(const host::HostPoint& at, double half)
{
    return {{{host::HostPoint(at.X() - half, at.Y() + half),
              host::HostPoint(at.X() + half, at.Y() - half)},
             {host::HostPoint(at.X() - half, at.Y() - half),
              host::HostPoint(at.X() + half, at.Y() + half)}}};
}

} // namespace quillane::cad

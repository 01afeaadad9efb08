// The line types of the `Style2` codes: one table for the DXF and SVG
// writers and for the screen.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quillane::cad {

// How a line type looks, for a painter with line styles of its own.
enum class LineLook { Continuous, Dashed, Dotted, DashDot, DashDotDot };

// The length on paper of the dash that draws a dot, millimetres.
constexpr double kDotMillimetres = 0.01;

// A line type: its look, DXF name, description and dash pattern in paper
// millimetres (positive dash, negative gap; a dot is a dash of
// kDotMillimetres), empty for continuous.
struct LineType {
    LineLook look;
    std::string_view name;
    std::string_view description;
    std::span<const double> pattern;
};

// The line type of a `Style2` code: 0 continuous, 1 dashed, 2 dotted,
// 3 dash-dot, 4 dash-dot-dot; any other code draws continuous.
const LineType& LineTypeOfStyle(std::int32_t style2);

// Every line type that LineTypeOfStyle hands out, continuous first, in the
// order of their codes.
std::span<const LineType> LineTypes();

} // namespace quillane::cad

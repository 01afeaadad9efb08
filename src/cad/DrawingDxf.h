// DXF R12 output of a drawing, the format in which a drawing leaves for any
// other CAD.
#pragma once

#include "host/HostPrimitive.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillane::cad {

class BuiltinDocument;

// The drawing as DXF R12 (AC1009), text in CP932 ($DWGCODEPAGE ANSI_932).
//
// Every top-level group (one legend line) becomes one block, QL_1, QL_2, ...
// in drawing order, and one INSERT of it at the origin, so that another CAD
// selects and moves the legend line as one unit. Nested groups are flattened
// into their top-level group's block: patterns are stamped as turned copies,
// so keeping them as nested blocks would only add an insert per copy without
// anything the user can do with it. Top-level primitives that are not groups
// go straight into ENTITIES.
//
// Layers are named by the layer's name when it has one that DXF can hold,
// else by the layer's number. `Style1` is the pen: 0 and 1 draw in the
// layer's colour, 2..255 in that colour index. `Style2` is the line type
// (see LineTypeOfStyle), scaled to paper size by $LTSCALE = the drawing's
// scale denominator / numerator.
//
// Throws std::runtime_error when a coordinate is not a finite number: such a
// file would not read back anywhere.
std::string DrawingToDxf(const BuiltinDocument& document);

// A line type: its DXF name, description and dash pattern in paper units
// (positive dash, negative gap, 0 a dot), empty for continuous.
struct LineType {
    std::string_view name;
    std::string_view description;
    std::span<const double> pattern;
};

// The line type of a `Style2` code: 0 continuous, 1 dashed, 2 dotted,
// 3 dash-dot, 4 dash-dot-dot; any other code draws continuous.
const LineType& LineTypeOfStyle(std::int32_t style2);

// Every line type that LineTypeOfStyle hands out, continuous first.
std::span<const LineType> LineTypes();

// Helpers the drawing writers share.

// The shortest round-trip text of a coordinate; std::runtime_error naming
// `what` for NaN or infinity.
std::string FiniteNumber(double value, std::string_view what);

// Decodes the UTF-8 code point at `i` and moves `i` past it; none for a
// malformed sequence, `i` then having moved one byte.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i);

// Calls `visit` for every primitive inside `primitive` that is not a group,
// depth first in member order; a primitive that is no group is visited itself.
void ForEachLeaf(const host::HostPrimitive& primitive,
                 const std::function<void(const host::HostPrimitive&)>& visit);

// The layer that every leaf of `group` shares; none when they differ or the
// group holds no leaf.
std::optional<std::int32_t> SharedLayerOf(const host::HostPrimitive& group);

} // namespace quillane::cad

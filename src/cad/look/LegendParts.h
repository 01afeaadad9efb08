// The names of a legend line's parts, as the drawing's JSON and the GIS
// layers' attributes write them.
#pragma once

#include "host/HostPrimitive.h"

#include <array>
#include <optional>
#include <string_view>

namespace quillane::cad {

// "pattern", "centre line", "offset line 1", "offset line 2"; empty for None.
constexpr std::string_view LegendPartName(host::LegendPart part)
{
    switch (part) {
    case host::LegendPart::Pattern:
        return "pattern";
    case host::LegendPart::CentreLine:
        return "centre line";
    case host::LegendPart::OffsetLine1:
        return "offset line 1";
    case host::LegendPart::OffsetLine2:
        return "offset line 2";
    case host::LegendPart::None:
        break;
    }
    return {};
}

// The part of a name LegendPartName gives; none for any other text.
inline std::optional<host::LegendPart> ParseLegendPart(std::string_view name)
{
    constexpr std::array parts{host::LegendPart::Pattern, host::LegendPart::CentreLine,
                               host::LegendPart::OffsetLine1, host::LegendPart::OffsetLine2};
    for (const auto part : parts) {
        if (LegendPartName(part) == name) {
            return part;
        }
    }
    return std::nullopt;
}

// Whether a part is one of the accompanying lines (drawn along the whole
// legend line, with the legend's line width).
constexpr bool IsAccompanyingLine(host::LegendPart part)
{
    return part == host::LegendPart::CentreLine || part == host::LegendPart::OffsetLine1 ||
           part == host::LegendPart::OffsetLine2;
}

} // namespace quillane::cad

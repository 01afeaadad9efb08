#include "cad/look/LineStyle.h"

#include <array>

namespace quillane::cad {

namespace {

// A dot is a dash of kDotMillimetres, which the round caps make a dot: a
// dash of no length is drawn by some readers and passed over by others
// (rsvg, ezdxf), whose lines then lose their dots.
constexpr double kDot = kDotMillimetres;
constexpr std::array<double, 2> kDashed{6.0, -2.0};
constexpr std::array<double, 2> kDotted{kDot, -1.5};
constexpr std::array<double, 4> kDashDot{8.0, -2.0, kDot, -2.0};
constexpr std::array<double, 6> kDashDotDot{8.0, -2.0, kDot, -2.0, kDot, -2.0};

// Dash lengths are paper millimetres: the DXF's $LTSCALE brings them to
// drawing size.
constexpr std::array<LineType, 5> kLineTypes{{
    {LineLook::Continuous, "CONTINUOUS", "Solid line", {}},
    {LineLook::Dashed, "DASHED", "Dashed __ __ __", kDashed},
    {LineLook::Dotted, "DOT", "Dotted . . . .", kDotted},
    {LineLook::DashDot, "DASHDOT", "Dash dot __ . __ .", kDashDot},
    {LineLook::DashDotDot, "DIVIDE", "Dash dot dot __ . . __", kDashDotDot},
}};

} // namespace

std::span<const LineType> LineTypes()
{
    return kLineTypes;
}

const LineType& LineTypeOfStyle(std::int32_t style2)
{
    if (style2 >= 0 && static_cast<std::size_t>(style2) < kLineTypes.size()) {
        return kLineTypes[static_cast<std::size_t>(style2)];
    }
    return kLineTypes[0];
}

} // namespace quillane::cad

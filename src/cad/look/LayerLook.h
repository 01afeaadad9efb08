// How a layer looks on screen where the user chose it: a colour and a line
// width, for a reference map's layer or a drawing layer (the legend's), so
// that lines stay visible over a dark photo. Kept in the drawing; files,
// printing and exports keep their own colours.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quillane::cad {

struct LayerLook {
    // "#rrggbb"; empty: the layer's own colours.
    std::string colour;
    // Screen pixels; 0: the usual thin line.
    double width = 0;
    bool Empty() const { return colour.empty() && width == 0; }
    friend bool operator==(const LayerLook&, const LayerLook&) = default;
};

// The widest line a layer may be given, in pixels.
inline constexpr double kMaxLookWidth = 20.0;

// True for "#rrggbb" (either case).
bool IsLookColour(const std::string& text);
// The colour as 0xRRGGBB; none unless IsLookColour.
std::optional<std::uint32_t> LookRgb(const std::string& text);

// The looks of a drawing's layers by number.
using LayerLooks = std::map<std::int32_t, LayerLook>;

} // namespace quillane::cad

// A legend line as GIS features: every leaf primitive of its group as one
// line string with the attributes that GIS layers of legends carry. Free of
// any toolkit, so that every writer of legend layers (GeoPackage files, a
// layer of a GIS host) names and fills the same fields.
#pragma once

#include "host/HostPrimitive.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::cad {

enum class LegendFieldType { Integer, Text, Real };

struct LegendField {
    std::string_view name;
    LegendFieldType type;
};

// The attribute fields of a legend layer, in order: the legend line's
// number (1, 2, ... in the layer), the kind's name, the curve type and the
// magnification it was drawn with (null where not known), the part of the legend
// the feature belongs to, the pattern's name, the two style codes, the
// layer number and its name, and on the first feature of a legend line that
// keeps one its source as the drawing's JSON writes it (null on the others),
// so that the line can be drawn again.
inline constexpr std::array<LegendField, 11> kLegendFields{{
    {"legend", LegendFieldType::Integer},
    {"kind", LegendFieldType::Text},
    {"curve", LegendFieldType::Integer},
    {"mag", LegendFieldType::Integer},
    {"part", LegendFieldType::Text},
    {"pattern", LegendFieldType::Text},
    {"style1", LegendFieldType::Integer},
    {"style2", LegendFieldType::Integer},
    {"layer", LegendFieldType::Integer},
    {"layer_name", LegendFieldType::Text},
    {"source", LegendFieldType::Text},
}};

struct LegendFeature {
    std::vector<host::HostPoint> points; // two or more
    std::int32_t legend = 0;
    std::string kind;
    std::int32_t curve = -1; // -1 while not known
    std::int32_t mag = 0;    // 0 while not known
    std::string part;    // empty while the primitive does not tell it
    std::string pattern; // empty while the primitive does not tell it
    std::int32_t style1 = 0;
    std::int32_t style2 = 0;
    std::int32_t layer = 0;
    std::string layerName;
    std::string source; // empty but on a legend line's first feature
};

struct LegendFeatureOptions {
    std::int32_t legend = 0;
    std::string kind;
    // The curve type and magnification of the legend's source; by default
    // those of the source the primitive keeps, if any.
    std::optional<std::int32_t> curve;
    std::optional<std::int32_t> mag;
    // The name of layer n; empty while it has none.
    std::function<std::string(std::int32_t)> layerName;
    // Circles and arcs become line strings whose pieces stray from the
    // true curve by at most this much (drawing units, > 0).
    double arcTolerance = 0.01;
};

// The leaves of `primitive` (a group is walked depth first, in member
// order) as features: lines and polylines with their own vertices, circles
// and arcs as line strings within the tolerance (a circle closed on its
// point at angle 0, an arc from its start point to its end point, both
// exactly), a mark as the two strokes of its cross, a text as nothing.
std::vector<LegendFeature> LegendFeatures(const host::HostPrimitive& primitive,
                                          const LegendFeatureOptions& options);

} // namespace quillane::cad

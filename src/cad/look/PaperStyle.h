// How a drawing looks on paper, for the outputs drawn at the drawing's
// scale (SVG, PDF): line widths in paper millimetres.
#pragma once

#include "cad/look/LegendParts.h"
#include "host/HostPrimitive.h"

namespace quillane::cad {

// The thin pen of patterns, marks and everything but the legend's lines.
constexpr double kThinLineMillimetres = 0.13;
// The accompanying lines of a legend line (centre and offset lines).
constexpr double kLegendLineMillimetres = 0.25;

// The margin kept free round the drawing on a page (PDF, SVG), millimetres.
constexpr double kPageMarginMillimetres = 10.0;

// The paper width of a primitive's line.
inline double PaperLineWidth(const host::HostPrimitive& primitive)
{
    return IsAccompanyingLine(primitive.Part()) ? kLegendLineMillimetres : kThinLineMillimetres;
}

} // namespace quillane::cad

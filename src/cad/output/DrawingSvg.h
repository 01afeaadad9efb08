// SVG output of a drawing at its scale, for a browser, a document or print.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace quillane::cad {

class BuiltinDocument;

// A standalone SVG of the drawing at its scale: the view box, in drawing
// units, holds every primitive with a margin of 10 mm; width and height are
// millimetres, so that printed at 100 % a pattern of 2.5 mm measures 2.5 mm.
// y is turned so that up in the drawing is up in the picture. Line widths
// and dashes are paper millimetres (the accompanying lines 0.25 mm, each one
// polyline; everything else 0.13 mm). Each top-level group is one <g>
// (class "legend", data-layer with the layer's name or number when its
// members share one layer, data-kind with the legend's kind); every element
// carries data-layer. Marks are the crosses of MarkShape.h, text is <text>.
//
// Throws std::runtime_error when a coordinate is not a finite number.
std::string DrawingToSvg(const BuiltinDocument& document);

class DrawingStream;

// The same file made as the drawing's primitives come (cad/stream/DrawingStream.h),
// its body kept aside in `scratchFolder` beyond a bound (in memory without
// one): byte for byte what DrawingToSvg gives.
std::unique_ptr<DrawingStream> MakeSvgStream(std::optional<std::string> scratchFolder);

} // namespace quillane::cad

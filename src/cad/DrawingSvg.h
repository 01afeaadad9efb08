// SVG output of a drawing, for a quick look in a browser or a document.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace quillane::cad {

class BuiltinDocument;

// A standalone SVG of the drawing. The view box holds every primitive with a
// margin; y is turned so that up in the drawing is up in the picture; its
// width and height are the paper size at the drawing's scale, in millimetres,
// whatever the drawing's unit; stroke widths follow the size of the drawing. Each top-level group
// is one <g> (class "legend", data-layer with the layer's name or number when its members share one
// layer); every element carries data-layer. Marks are small crosses, text is <text>.
//
// Throws std::runtime_error when a coordinate is not a finite number.
std::string DrawingToSvg(const BuiltinDocument& document);

class DrawingStream;

// The same file made as the drawing's primitives come (cad/DrawingStream.h),
// its body kept aside in `scratchFolder` beyond a bound (in memory without
// one): byte for byte what DrawingToSvg gives.
std::unique_ptr<DrawingStream> MakeSvgStream(std::optional<std::string> scratchFolder);

} // namespace quillane::cad

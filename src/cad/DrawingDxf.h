// DXF R12 output of a drawing, the format in which a drawing leaves for any
// other CAD.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace quillane::cad {

class BuiltinDocument;

// The drawing as DXF R12 (AC1009), text in CP932 ($DWGCODEPAGE ANSI_932).
//
// Every top-level group (one legend line) becomes one block, QL_1, QL_2, ...
// in drawing order, and one INSERT of it at the origin, so that another CAD
// selects and moves the legend line as one unit. Nested groups are flattened
// into their top-level group's block: patterns are stamped as turned copies,
// so keeping them as nested blocks would only add an insert per copy without
// anything the user can do with it. Each accompanying line is one POLYLINE
// with its line type generated along the whole of it (flag 128), so that
// dashes show on a curve of many pieces. A legend line's marks are POINT
// entities right after its INSERT rather than in the block: GIS readers
// (GDAL, QGIS) take a block as one feature, and a block of lines and points
// would be a geometry collection that they do not draw. Top-level
// primitives that are not groups go straight into ENTITIES. Text is CP932
// ($DWGCODEPAGE ANSI_932) in the style KST32B, whose font file is IPA Gothic
// for readers that go by the font and whose name is LibreCAD's Japanese
// stroke font for LibreCAD, which goes by the style's name.
//
// Layers are named by the layer's name when it has one that DXF can hold,
// else by the layer's number. `Style1` is the pen: 0 and 1 draw in the
// layer's colour, 2..255 in that colour index. `Style2` is the line type
// (LineTypeOfStyle in cad/LineStyle.h), scaled to paper size by $LTSCALE =
// drawing units per paper millimetre (500 at 1:500 in millimetres, 25 at
// 1:25000 in metres). The unit stands in $INSUNITS and in a comment of the
// header. Marks are POINTs, shown as the cross of cad/MarkShape.h ($PDMODE
// 3) of the first mark's size ($PDSIZE, at least the smallest cross on
// paper).
//
// Throws std::runtime_error when a coordinate is not a finite number: such a
// file would not read back anywhere.
std::string DrawingToDxf(const BuiltinDocument& document);

class DrawingStream;

// The same file made as the drawing's primitives come (cad/DrawingStream.h),
// its body kept aside in `scratchFolder` beyond a bound (in memory without
// one). The file is byte for byte what DrawingToDxf gives.
std::unique_ptr<DrawingStream> MakeDxfStream(std::optional<std::string> scratchFolder);

} // namespace quillane::cad

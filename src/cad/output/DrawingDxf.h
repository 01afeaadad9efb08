// DXF R12 output of a drawing, the format in which a drawing leaves for any
// other CAD.
#pragma once

#include "cad/units/DrawingUnits.h"
#include "host/HostPrimitive.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillane::cad {

class BuiltinDocument;

// The drawing as DXF R12 (AC1009), text in CP932 ($DWGCODEPAGE ANSI_932).
//
// Every top-level group (one legend line) becomes one block and one INSERT
// of it at the origin, so that another CAD selects, moves and deletes the
// legend line as one unit: everything of the line stands in its block and
// nothing of it in ENTITIES. A block is named QL_<n>_<kind>: n counts the
// groups from 1 in drawing order, the kind is the group's name in CP932
// (BlockNameSuffix in cad/output/DxfNames.h), so that the block list tells the legends apart. Nested
// groups are flattened into their top-level group's block: patterns are
// stamped as turned copies, so keeping them as nested blocks would only add
// an insert per copy without anything the user can do with it. Each
// accompanying line is one POLYLINE with its line type generated along the
// whole of it (flag 128), so that dashes show on a curve of many pieces.
// A mark is the cross of cad/look/MarkShape.h as two LINEs, as SVG and PDF draw
// it: a POINT is a dot in most readers whatever $PDMODE says, and GIS
// readers (GDAL, QGIS), which take a block as one feature, would make a
// block of lines and points a geometry collection that they do not draw.
// Top-level primitives that are not groups go straight into ENTITIES. Text
// is CP932 in the style KST32B, whose font file is IPA Gothic for readers
// that go by the font and whose name is LibreCAD's Japanese stroke font
// for LibreCAD, which goes by the style's name.
//
// Layers are named by the layer's name when it has one that DXF can hold,
// else by the layer's number. Pens (DxfPens): each entity carries its line's
// paper width (cad/look/PaperStyle.h) twice, as the pen's colour for a plot by
// colour (R12's own way; the table stands in a comment of the header) and as
// a lineweight (group 370) for the readers that plot by width (LibreCAD,
// ezdxf, GDAL); a `Style1` of 2..255 keeps that colour instead. `Style2` is
// the line type (LineTypeOfStyle in cad/look/LineStyle.h), scaled to paper size
// by $LTSCALE = file units per paper millimetre (500 at 1:500 in
// millimetres, 25 at 1:25000 in metres).
//
// Coordinates are in `fileUnit`, by default the drawing's own: a metre
// drawing written in millimetres has every coordinate and length times
// 1000 (a millimetre drawing in metres divided by 1000). The unit stands in
// $INSUNITS and, with the drawing's own and the factor, in a comment of the
// header.
//
// Throws std::runtime_error when a coordinate is not a finite number: such a
// file would not read back anywhere.
std::string DrawingToDxf(const BuiltinDocument& document,
                         std::optional<DrawingUnit> fileUnit = std::nullopt);

class DrawingStream;

// The same file made as the drawing's primitives come (cad/stream/DrawingStream.h),
// its body kept aside in `scratchFolder` beyond a bound (in memory without
// one), for a drawing in `drawingUnit`. The file is byte for byte what
// DrawingToDxf gives, but where its blocks went straight into a file told
// the head first, once they outgrew the bound: $EXTMIN's and $EXTMAX's X
// and Y then stand right-aligned in 24 places, written again in place at
// the end.
std::unique_ptr<DrawingStream> MakeDxfStream(std::optional<std::string> scratchFolder,
                                             DrawingUnit drawingUnit,
                                             std::optional<DrawingUnit> fileUnit = std::nullopt);

// One pen of the DXF file: its paper width, the colour that stands for it in
// a plot by colour, its lineweight (hundredths of a millimetre) and what it
// draws.
struct DxfPen {
    double millimetres;
    int colour;
    int lineweight;
    std::string_view drawn;
};

// The pens, the legend's lines first.
std::span<const DxfPen> DxfPens();
const DxfPen& DxfPenOf(const host::HostPrimitive& primitive);

} // namespace quillane::cad

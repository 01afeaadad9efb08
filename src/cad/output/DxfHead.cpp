// The DXF file's head: its HEADER and TABLES sections.
#include "cad/output/DxfHead.h"

#include "base/NumberFormat.h"
#include "cad/output/DrawingDxf.h"
#include "cad/look/LineStyle.h"

#include <array>
#include <cmath>
#include <set>

namespace quillane::cad {

namespace {

// $INSUNITS codes.
int InsertionUnits(DrawingUnit unit)
{
    switch (unit) {
    case DrawingUnit::Millimetre:
        return 4;
    case DrawingUnit::Metre:
        return 6;
    case DrawingUnit::Foot:
        return 2;
    }
    return 0;
}

// What the header's comment says of the unit: the drawing's, and the
// file's where it is written in another, with the factor of its coordinates.
std::string UnitComment(const DrawingHead& head, DrawingUnit fileUnit)
{
    std::string text = "drawing units " + std::string(UnitName(head.unit));
    if (fileUnit != head.unit) {
        text += " written in " + std::string(UnitName(fileUnit)) + " (coordinates x ";
        AppendNumber(text, MillimetresPerUnit(head.unit) / MillimetresPerUnit(fileUnit));
        text += ")";
    }
    text += ", scale " + std::to_string(head.numerator) + ":" + std::to_string(head.denominator);
    return text;
}

// The table of pens, for a person setting up a plot by colour.
std::string PenComment()
{
    std::string text = "pens by colour:";
    for (const DxfPen& pen : DxfPens()) {
        text += " colour ";
        AppendInteger(text, pen.colour);
        text += " ";
        AppendNumber(text, pen.millimetres);
        text += " mm (";
        text += pen.drawn;
        text += ", lineweight ";
        AppendInteger(text, pen.lineweight);
        text += ")";
        text += &pen == &DxfPens().back() ? "" : ";";
    }
    return text;
}

void WriteHeader(DxfWriter& dxf, const DrawingHead& head, DrawingUnit fileUnit,
                 const std::optional<Extent>& extent, bool padExtent, double lineTypeScale,
                 const std::string& currentLayer)
{
    dxf.BeginSection("HEADER");
    // R12 has no header variable for the unit. $INSUNITS came later, yet the
    // readers that know it (ezdxf, LibreCAD) take it from an R12 file too and
    // the others pass it over; the comment says the same to a person. Both
    // stand after $ACADVER, which readers look for first.
    dxf.Variable("$ACADVER");
    dxf.Text(1, "AC1009");
    dxf.Variable("$DWGCODEPAGE");
    dxf.Text(3, "ANSI_932");
    dxf.Variable("$INSBASE");
    dxf.Point(10, 0.0, 0.0);
    if (extent) {
        const auto point = [&](double x, double y) {
            padExtent ? dxf.PaddedPoint(10, x, y) : dxf.Point(10, x, y);
        };
        dxf.Variable("$EXTMIN");
        point(extent->minX, extent->minY);
        dxf.Variable("$EXTMAX");
        point(extent->maxX, extent->maxY);
    }
    dxf.Text(999, UnitComment(head, fileUnit));
    dxf.Text(999, PenComment());
    dxf.Variable("$INSUNITS");
    dxf.Integer(70, InsertionUnits(fileUnit));
    dxf.Variable("$LTSCALE");
    dxf.Number(40, lineTypeScale);
    dxf.Variable("$CLAYER");
    dxf.Text(8, currentLayer);
    dxf.Variable("$TEXTSTYLE");
    dxf.Text(7, kTextStyle);
    dxf.Variable("$HANDLING");
    dxf.Integer(70, 0);
    dxf.EndSection();
}

void WriteTables(DxfWriter& dxf, const std::map<std::int32_t, std::string>& layers)
{
    dxf.BeginSection("TABLES");
    dxf.BeginTable("LTYPE", LineTypes().size());
    for (const LineType& type : LineTypes()) {
        dxf.Text(0, "LTYPE");
        dxf.Text(2, type.name);
        dxf.Integer(70, 0);
        dxf.Text(3, type.description);
        dxf.Integer(72, 65);
        dxf.Integer(73, static_cast<long long>(type.pattern.size()));
        double total = 0.0;
        for (const double element : type.pattern) {
            total += std::abs(element);
        }
        dxf.Number(40, total);
        for (const double element : type.pattern) {
            dxf.Number(49, element);
        }
    }
    dxf.EndTable();

    std::set<std::string> names{"0"};
    for (const auto& entry : layers) {
        names.insert(entry.second);
    }
    dxf.BeginTable("LAYER", names.size());
    for (const std::string& name : names) {
        dxf.Text(0, "LAYER");
        dxf.Text(2, name);
        dxf.Integer(70, 0);
        dxf.Integer(62, 7);
        dxf.Text(6, "CONTINUOUS");
    }
    dxf.EndTable();

    // STANDARD, which every drawing has, and the style of the texts; both
    // in the IPA font.
    constexpr std::array<std::string_view, 2> kStyles{"STANDARD", kTextStyle};
    dxf.BeginTable("STYLE", kStyles.size());
    for (const std::string_view style : kStyles) {
        dxf.Text(0, "STYLE");
        dxf.Text(2, style);
        dxf.Integer(70, 0);
        dxf.Number(40, 0.0);
        dxf.Number(41, 1.0);
        dxf.Number(50, 0.0);
        dxf.Integer(71, 0);
        dxf.Number(42, 2.5);
        dxf.Text(3, kTextFontFile);
    }
    dxf.EndTable();
    dxf.EndSection();
}

} // namespace

void WriteDxfHead(DxfWriter& dxf, const DrawingHead& head, DrawingUnit fileUnit,
                  const std::optional<Extent>& extent, bool padExtent,
                  const std::map<std::int32_t, std::string>& layers)
{
    // Line types at paper size: file units per paper millimetre, as the
    // ratio itself gives them (25000 at 1:25000 in millimetres, where the
    // inverse of its paper millimetres is 24999.999999999996).
    const double lineTypeScale =
        static_cast<double>(head.denominator) / head.numerator / MillimetresPerUnit(fileUnit);
    WriteHeader(dxf, head, fileUnit, extent, padExtent, lineTypeScale,
                layers.at(head.currentLayer));
    WriteTables(dxf, layers);
}

} // namespace quillane::cad

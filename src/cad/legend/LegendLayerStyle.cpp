/*
 * Builds the QML style documents for legend lines, marks and texts by joining fixed XML with
 * computed values. Paper millimetres pass through one converter that divides by the legend's
 * scale, so the line and mark styles check that scale before they build any XML. The text style
 * takes no scale, because its font size follows from each feature's own height in map units. Line
 * rules and line symbols share a running number, which ties each rule to its symbol.
 */
#include "cad/legend/LegendLayerStyle.h"

#include "base/NumberFormat.h"
#include "cad/legend/XmlText.h"
#include "cad/look/LineStyle.h"
#include "cad/look/MarkShape.h"
#include "cad/look/PaperStyle.h"
#include "cad/look/TextShape.h"

#include <cmath>
#include <stdexcept>
#include <string_view>

namespace quillane::cad {

namespace {

// The name goes in unescaped, so it must hold no markup characters; the value is escaped, so
// callers pass expressions in plain.
std::string Option(std::string_view name, std::string_view value)
{
    return "<Option type=\"QString\" name=\"" + std::string(name) + "\" value=\"" +
           EscapeXml(value) + "\"/>";
}

// Paper millimetres to map units at the legend's scale.
class ToMapUnits {
public:
    explicit ToMapUnits(double paperMillimetresPerUnit) : perUnit_(paperMillimetresPerUnit)
    {
        // The negated test also refuses NaN, which `perUnit_ <= 0.0` would let through. Infinity
        // would turn every width and dash into 0.
        if (!(perUnit_ > 0.0) || !std::isfinite(perUnit_)) {
            throw std::invalid_argument("a legend layer's style needs a positive scale");
        }
    }

    std::string operator()(double millimetres) const
    {
        // At 2 mm of paper per map unit, a 6 mm dash becomes 6 / 2 = 3 map units.
        return FormatNumber(millimetres / perUnit_);
    }

private:
    double perUnit_;
};

// QGIS's dash pattern: dash and gap lengths, a dot the line type's short dash.
std::string CustomDash(const LineType& type, const ToMapUnits& units)
{
    std::string dash;
    for (const double element : type.pattern) {
        if (!dash.empty()) {
            dash += ';';
        }
        // The table marks gaps by a minus sign, QGIS by position, so the sign is dropped and the
        // order kept. Dash dot (8, -2, 0.01, -2) at 2 mm per unit gives the lengths 4, 1, 0.005
        // and 1.
        dash += units(std::abs(element));
    }
    return dash;
}

std::string LineSymbol(int index, double millimetres, const LineType& type, const ToMapUnits& units)
{
    std::string symbol = "<symbol type=\"line\" name=\"" + std::to_string(index) +
                         "\" alpha=\"1\" clip_to_extent=\"1\" force_rhr=\"0\">"
                         "<layer class=\"SimpleLine\" pass=\"0\" locked=\"0\" enabled=\"1\">"
                         "<Option type=\"Map\">";
    symbol += Option("line_color", "0,0,0,255");
    symbol += Option("line_width", units(millimetres));
    symbol += Option("line_width_unit", "MapUnit");
    symbol += Option("line_style", "solid");
    // Round caps reach past both ends of a dash, which makes the 0.01 mm dash show as a dot.
    symbol += Option("capstyle", "round");
    symbol += Option("joinstyle", "round");
    symbol += Option("use_custom_dash", type.pattern.empty() ? "0" : "1");
    // For a continuous line "5;2" is only a filler, since use_custom_dash is then 0.
    symbol += Option("customdash", type.pattern.empty() ? "5;2" : CustomDash(type, units));
    symbol += Option("customdash_unit", "MapUnit");
    symbol += "</Option></layer></symbol>";
    return symbol;
}

constexpr std::string_view kQmlHead = "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n"
                                      "<qgis version=\"3.22.0\" styleCategories=\"Symbology\">\n";

} // namespace

std::string LegendLinesQml(double paperMillimetresPerUnit)
{
    const ToMapUnits units(paperMillimetresPerUnit);
    std::string rules;
    std::string symbols;
    int index = 0;
    const auto types = LineTypes();
    for (std::size_t code = 0; code < types.size(); ++code) {
        // Two rules per line type, the legend's lines first, numbered 2 * code and 2 * code + 1:
        // dashed (code 1) takes 2 and 3.
        for (const bool legendLine : {true, false}) {
            const std::string partTest = std::string("\"part\" ") + (legendLine ? "IN" : "NOT IN") +
                                         " ('centre line', 'offset line 1', 'offset line 2')";
            // Code 0 also takes the codes outside the table, as LineTypeOfStyle does: with five
            // types, those below 0 or above 4. The other rules test one code each, so no line
            // matches two rules and is drawn twice.
            const std::string styleTest =
                code == 0 ? "(\"style2\" = 0 OR \"style2\" < 0 OR \"style2\" > " +
                                std::to_string(types.size() - 1) + ")"
                          : "\"style2\" = " + std::to_string(code);
            rules += "<rule key=\"r" + std::to_string(index) + "\" symbol=\"" +
                     std::to_string(index) + "\" label=\"" + EscapeXml(types[code].name) +
                     (legendLine ? " 0.25 mm" : " 0.13 mm") + "\" filter=\"" +
                     EscapeXml(styleTest + " AND " + partTest) + "\"/>";
            // Must use the same index as the rule above, or that rule would name another line's
            // symbol.
            symbols += LineSymbol(index, legendLine ? kLegendLineMillimetres : kThinLineMillimetres,
                                  types[code], units);
            ++index;
        }
    }
    return std::string(kQmlHead) +
           "<renderer-v2 type=\"RuleRenderer\" symbollevels=\"0\" enableorderby=\"0\" "
           "forceraster=\"0\"><rules key=\"root\">" +
           rules + "</rules><symbols>" + symbols + "</symbols></renderer-v2>\n</qgis>\n";
}

std::string LegendMarksQml(double paperMillimetresPerUnit)
{
    const ToMapUnits units(paperMillimetresPerUnit);
    std::string symbol =
        "<symbol type=\"marker\" name=\"0\" alpha=\"1\" clip_to_extent=\"1\" force_rhr=\"0\">"
        "<layer class=\"SimpleMarker\" pass=\"0\" locked=\"0\" enabled=\"1\"><Option type=\"Map\">";
    symbol += Option("name", "cross2");
    symbol += Option("color", "0,0,0,255");
    symbol += Option("outline_color", "0,0,0,255");
    symbol += Option("outline_width", units(kThinLineMillimetres));
    symbol += Option("outline_width_unit", "MapUnit");
    // The cross as wide as the mark's size, never narrower than the
    // smallest cross the other outputs draw on paper (MarkShape.h).
    const std::string smallest = units(2.0 * kSmallestMarkHalfMillimetres);
    symbol += Option("size", smallest);
    symbol += Option("size_unit", "MapUnit");
    symbol += "</Option><data_defined_properties><Option type=\"Map\">"
              "<Option type=\"QString\" name=\"name\" value=\"\"/>"
              "<Option type=\"Map\" name=\"properties\"><Option type=\"Map\" name=\"size\">"
              "<Option type=\"bool\" name=\"active\" value=\"true\"/>";
    // MarkHalfWidth's rule on whole widths, with a null size counted as 0. At 2 mm per unit the
    // smallest cross is 1 / 2 = 0.5 units, so a size of -3 draws 3 wide and 0.2 draws 0.5.
    symbol += Option("expression", "max(abs(coalesce(\"size\", 0)), " + smallest + ")");
    symbol += "<Option type=\"int\" name=\"type\" value=\"3\"/>"
              "</Option></Option>"
              "<Option type=\"QString\" name=\"type\" value=\"collection\"/>"
              "</Option></data_defined_properties></layer></symbol>";
    return std::string(kQmlHead) +
           "<renderer-v2 type=\"singleSymbol\" symbollevels=\"0\" enableorderby=\"0\" "
           "forceraster=\"0\"><symbols>" +
           symbol + "</symbols></renderer-v2>\n</qgis>\n";
}

std::string LegendTextsQml()
{
    // The quotes are escaped by hand because this goes straight into an attribute; EscapeXml on
    // top would escape the ampersands again. The factor is about 1.3316, so a height of 2 gives a
    // font size of about 2.663.
    const std::string size = "&quot;size&quot; * " + FormatNumber(kTextEmPerHeight);
    return "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n"
           "<qgis version=\"3.22.0\" styleCategories=\"Symbology|Labeling\" "
           "labelsEnabled=\"1\">\n"
           "<renderer-v2 type=\"nullSymbol\"/>"
           "<labeling type=\"simple\"><settings calloutType=\"simple\">"
           "<text-style fieldName=\"text\" isExpression=\"0\" fontFamily=\"IPAGothic\" "
           "namedStyle=\"Regular\" fontSize=\"1\" fontSizeUnit=\"MapUnit\" "
           "textColor=\"0,0,0,255\" textOpacity=\"1\" multilineHeight=\"1\"/>"
           // Over the point, above and to its right.
           "<placement placement=\"1\" quadOffset=\"2\" offsetType=\"0\" xOffset=\"0\" "
           "yOffset=\"0\" offsetUnits=\"MapUnit\"/>"
           "<rendering obstacle=\"0\" displayAll=\"1\" upsidedownLabels=\"0\" "
           "scaleVisibility=\"0\" fontLimitPixelSize=\"0\"/>"
           "<dd_properties><Option type=\"Map\"><Option type=\"QString\" name=\"name\" "
           "value=\"\"/><Option type=\"Map\" name=\"properties\"><Option type=\"Map\" "
           "name=\"Size\"><Option type=\"bool\" name=\"active\" value=\"true\"/>"
           "<Option type=\"QString\" name=\"expression\" value=\"" +
           size +
           "\"/><Option type=\"int\" name=\"type\" value=\"3\"/></Option></Option>"
           "<Option type=\"QString\" name=\"type\" value=\"collection\"/></Option>"
           "</dd_properties></settings></labeling>\n</qgis>\n";
}

} // namespace quillane::cad

// SVG writer of a built-in drawing. The y axis is turned by writing -y
// rather than by a transform, so text stays upright and readable.
#include "cad/DrawingSvg.h"

#include "base/NumberFormat.h"
#include "base/Utf8.h"
#include "cad/ArcAngles.h"
#include "cad/BuiltinHost.h"
#include "cad/DrawingExtent.h"
#include "cad/DrawingUnits.h"
#include "cad/DrawingWalk.h"
#include "cad/LineStyle.h"
#include "cad/MarkShape.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace quillane::cad {

namespace {

// Text and attribute values: markup characters escaped, characters that XML
// cannot hold at all (most control characters, broken UTF-8) replaced, so the
// file stays well-formed whatever a drawing's text holds.
std::string EscapeXml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t begin = i;
        const auto cp = DecodeUtf8(text, i);
        if (!cp || (*cp < 0x20 && *cp != '\t' && *cp != '\n' && *cp != '\r') || *cp == 0xFFFE ||
            *cp == 0xFFFF) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            continue;
        }
        switch (*cp) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\t':
        case '\n':
        case '\r':
            out += "&#" + std::to_string(static_cast<unsigned>(*cp)) + ';';
            break;
        default:
            out.append(text.substr(begin, i - begin));
        }
    }
    return out;
}

class SvgWriter {
public:
    SvgWriter(const BuiltinDocument& document, double size) : size_(size)
    {
        for (const auto& [number, name] : document.NamedLayers()) {
            layerNames_[number] = name;
        }
    }

    std::string LayerName(std::int32_t layer) const
    {
        const auto found = layerNames_.find(layer);
        return found != layerNames_.end() ? found->second : std::to_string(layer);
    }

    void Write(std::string& out, const host::HostPrimitive& primitive) const
    {
        using host::PrimitiveKind;
        switch (primitive.Kind()) {
        case PrimitiveKind::Line: {
            const auto& line = dynamic_cast<const host::HostLine&>(primitive);
            out += "<line" + Attributes(primitive) + " x1=\"" + X(line.StartPoint()) + "\" y1=\"" +
                   Y(line.StartPoint()) + "\" x2=\"" + X(line.EndPoint()) + "\" y2=\"" +
                   Y(line.EndPoint()) + "\"/>\n";
            break;
        }
        case PrimitiveKind::Circle: {
            const auto& circle = dynamic_cast<const host::HostCircle&>(primitive);
            out += "<circle" + Attributes(primitive) + " cx=\"" + X(circle.Center()) + "\" cy=\"" +
                   Y(circle.Center()) + "\" r=\"" + Number(std::abs(circle.Radius())) + "\"/>\n";
            break;
        }
        case PrimitiveKind::Arc:
            out += "<path" + Attributes(primitive) + " d=\"" +
                   ArcPath(dynamic_cast<const host::HostArc&>(primitive)) + "\"/>\n";
            break;
        case PrimitiveKind::Mark: {
            const auto& mark = dynamic_cast<const host::HostMark&>(primitive);
            const double half = MarkHalfWidth(mark.Size(), StrokeWidth() * 2.0);
            out += "<path class=\"mark\"" + Attributes(primitive) + " d=\"";
            for (const MarkStroke& stroke : MarkStrokes(mark.Position(), half)) {
                out += 'M' + X(stroke.from) + ' ' + Y(stroke.from) + 'L' + X(stroke.to) + ' ' +
                       Y(stroke.to);
            }
            out += "\"/>\n";
            break;
        }
        case PrimitiveKind::Polyline: {
            const auto& points =
                dynamic_cast<const host::HostPolyline&>(primitive).CurvePoints().Points();
            out += "<polyline" + Attributes(primitive) + " points=\"";
            for (std::size_t i = 0; i < points.size(); ++i) {
                out += (i == 0 ? "" : " ") + X(points[i]) + ',' + Y(points[i]);
            }
            out += "\"/>\n";
            break;
        }
        case PrimitiveKind::Text: {
            const auto& text = dynamic_cast<const host::HostText&>(primitive);
            out += "<text" + Attributes(primitive) + " x=\"" + X(text.Position()) + "\" y=\"" +
                   Y(text.Position()) + "\" font-size=\"" + Number(std::abs(text.Height())) +
                   "\" fill=\"black\" stroke=\"none\">" + EscapeXml(text.Text()) + "</text>\n";
            break;
        }
        case PrimitiveKind::Group:
            ForEachLeaf(primitive, [&](const host::HostPrimitive& leaf) { Write(out, leaf); });
            break;
        }
    }

    double StrokeWidth() const { return size_ / 500.0; }

    static std::string Number(double value) { return FiniteNumber(value, "SVG coordinate"); }

private:
    static std::string X(const host::HostPoint& p) { return Number(p.X()); }
    // 0 - y rather than -y: no "-0" for points on the x axis.
    static std::string Y(const host::HostPoint& p) { return Number(0.0 - p.Y()); }

    std::string Attributes(const host::HostPrimitive& primitive) const
    {
        std::string attributes = " data-layer=\"" + EscapeXml(LayerName(primitive.Layer())) + '"';
        const LineType& lineType = LineTypeOfStyle(primitive.Style2());
        if (!lineType.pattern.empty()) {
            // Dots are zero-length dashes, drawn by the round line caps.
            const double unit = size_ / 250.0;
            attributes += " stroke-dasharray=\"";
            for (std::size_t i = 0; i < lineType.pattern.size(); ++i) {
                attributes += (i == 0 ? "" : " ") + Number(std::abs(lineType.pattern[i]) * unit);
            }
            attributes += '"';
        }
        return attributes;
    }

    // The arc from the points at the radius in the directions of its start and
    // end, as DXF draws it; a full turn as two halves, which one SVG arc
    // command cannot draw.
    static std::string ArcPath(const host::HostArc& arc)
    {
        const double r = std::abs(arc.Radius());
        const double start = AngleOf(arc.Center(), arc.StartPoint());
        const double sweep = SweepOf(arc);
        const auto at = [&](double angle) {
            return Number(arc.Center().X() + r * std::cos(angle)) + ' ' +
                   Number(0.0 - (arc.Center().Y() + r * std::sin(angle)));
        };
        const std::string radii = Number(r) + ' ' + Number(r) + " 0 ";
        // Counter-clockwise in the drawing is counter-clockwise on screen,
        // which is sweep flag 0 once y points down.
        if (sweep >= kTwoPi) {
            return "M" + at(start) + " A" + radii + "0 0 " + at(start + std::numbers::pi) + " A" +
                   radii + "0 0 " + at(start);
        }
        return "M" + at(start) + " A" + radii + (sweep > std::numbers::pi ? "1" : "0") + " 0 " +
               at(start + sweep);
    }

    double size_;
    std::map<std::int32_t, std::string> layerNames_;
};

} // namespace

std::string DrawingToSvg(const BuiltinDocument& document)
{
    const Extent extent = DrawingExtent(document).value_or(Extent{});
    double size = std::max(extent.maxX - extent.minX, extent.maxY - extent.minY);
    if (!(size > 0.0)) {
        size = 1.0;
    }
    const double margin = size * 0.05;
    const double width = extent.maxX - extent.minX + 2.0 * margin;
    const double height = extent.maxY - extent.minY + 2.0 * margin;
    // The picture at the drawing's scale: printed at 100 %, a drawing unit
    // takes its paper millimetres.
    const double paper = PaperMillimetresPerUnit(document);
    const SvgWriter writer(document, size);
    const auto number = &SvgWriter::Number;

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + number(extent.minX - margin) +
           ' ' + number(0.0 - extent.maxY - margin) + ' ' + number(width) + ' ' + number(height) +
           "\" width=\"" + number(width * paper) + "mm\" height=\"" + number(height * paper) +
           "mm\">\n";
    out += "<title>" + EscapeXml(document.Name()) + "</title>\n";
    out += "<g fill=\"none\" stroke=\"black\" stroke-width=\"" + number(writer.StrokeWidth()) +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    const host::HostPrimitives& primitives = document.Primitives();
    for (std::int32_t i = 0; i < primitives.Count(); ++i) {
        const auto& primitive = primitives.Item(i);
        if (!primitive) {
            continue;
        }
        if (primitive->Kind() != host::PrimitiveKind::Group) {
            writer.Write(out, *primitive);
            continue;
        }
        out += "<g class=\"legend\"";
        if (const auto layer = SharedLayerOf(*primitive)) {
            out += " data-layer=\"" + EscapeXml(writer.LayerName(*layer)) + '"';
        }
        out += " data-operation=\"" + EscapeXml(primitives.OperationName(i)) + "\">\n";
        writer.Write(out, *primitive);
        out += "</g>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

} // namespace quillane::cad

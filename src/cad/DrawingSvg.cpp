// SVG writer of a built-in drawing. The y axis is turned by writing -y
// rather than by a transform, so text stays upright and readable.
#include "cad/DrawingSvg.h"

#include "base/NumberFormat.h"
#include "base/Utf8.h"
#include "cad/ArcAngles.h"
#include "cad/BuiltinHost.h"
#include "cad/DrawingExtent.h"
#include "cad/DrawingStream.h"
#include "cad/DrawingUnits.h"
#include "cad/DrawingWalk.h"
#include "cad/LineStyle.h"
#include "cad/MarkShape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <stdexcept>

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
        // The loop has no step of its own: DecodeUtf8 moves `i` past what it read, for a broken
        // sequence too, and `begin` keeps where the character started.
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
        // Written as character references because an XML parser turns a raw tab or line break in
        // an attribute value into a space, and a raw carriage return in text into a newline. A tab
        // becomes `&#9;`.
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

// Places in the SVG body for what follows the whole drawing: lengths that
// follow its size, and layer names.
enum SvgPlace : std::uint8_t {
    // These values travel in Deferred::kind from SvgBodyWriter to SvgPlaces::Fill; a new one needs
    // a case there, or Fill throws.
    kLayerValue = 1, // the data-layer value of layer `number`
    kDashes = 2,     // the stroke-dasharray attribute of line type `number`, if any
    kMarkPath = 3,   // the path of a mark at (x, y) of `size`
};

void AppendSvgNumber(std::string& out, double value)
{
    AppendFiniteNumber(out, value, "SVG coordinate");
}

void AppendX(std::string& out, const host::HostPoint& p)
{
    AppendSvgNumber(out, p.X());
}

// 0 - y rather than -y: no "-0" for points on the x axis.
void AppendY(std::string& out, const host::HostPoint& p)
{
    AppendSvgNumber(out, 0.0 - p.Y());
}

// The elements of the primitives, with places for what the drawing's size
// and layer names decide.
class SvgBodyWriter {
public:
    // Only a reference to `out` is kept, so the string must outlive the writer. Format appends to
    // the same string between calls, and the two stay in order.
    explicit SvgBodyWriter(std::string& out) : out_(out) {}

    // Writes one element per primitive that is no group. A group writes its leaves one after
    // another, so groups nested inside it leave no trace; the <g> around a top-level group comes
    // from SvgStream::Format. The dynamic_casts to references throw std::bad_cast if a primitive's
    // class does not match its Kind.
    void Write(const host::HostPrimitive& primitive)
    {
        using host::PrimitiveKind;
        switch (primitive.Kind()) {
        case PrimitiveKind::Line: {
            const auto& line = dynamic_cast<const host::HostLine&>(primitive);
            Open("<line", primitive);
            Attribute(" x1=\"", line.StartPoint().X());
            // Each attribute after the first begins by closing the quote of the one before it, and
            // the tag's end closes the last. Reordering attributes must keep this chain whole.
            Attribute("\" y1=\"", 0.0 - line.StartPoint().Y());
            Attribute("\" x2=\"", line.EndPoint().X());
            Attribute("\" y2=\"", 0.0 - line.EndPoint().Y());
            out_ += "\"/>\n";
            break;
        }
        case PrimitiveKind::Circle: {
            const auto& circle = dynamic_cast<const host::HostCircle&>(primitive);
            Open("<circle", primitive);
            Attribute(" cx=\"", circle.Center().X());
            Attribute("\" cy=\"", 0.0 - circle.Center().Y());
            // SVG does not accept a negative radius, so its sign is dropped.
            Attribute("\" r=\"", std::abs(circle.Radius()));
            out_ += "\"/>\n";
            break;
        }
        case PrimitiveKind::Arc:
            Open("<path", primitive);
            out_ += " d=\"";
            ArcPath(dynamic_cast<const host::HostArc&>(primitive));
            out_ += "\"/>\n";
            break;
        case PrimitiveKind::Mark: {
            const auto& mark = dynamic_cast<const host::HostMark&>(primitive);
            Open("<path class=\"mark\"", primitive);
            out_ += " d=\"";
            // The mark's final width depends on the stroke width, which is unknown until the whole
            // drawing has been seen. Only position and size are kept here; y is stored unturned,
            // since AppendY turns it when the place is filled.
            Deferred place;
            place.kind = kMarkPath;
            place.x = mark.Position().X();
            place.y = mark.Position().Y();
            place.size = mark.Size();
            AppendPlace(out_, place);
            out_ += "\"/>\n";
            break;
        }
        case PrimitiveKind::Polyline: {
            const auto& points =
                dynamic_cast<const host::HostPolyline&>(primitive).CurvePoints().Points();
            Open("<polyline", primitive);
            out_ += " points=\"";
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (i > 0) {
                    out_ += ' ';
                }
                // Points (1, 2) and (3, 4) give "1,-2 3,-4".
                AppendX(out_, points[i]);
                out_ += ',';
                AppendY(out_, points[i]);
            }
            out_ += "\"/>\n";
            break;
        }
        case PrimitiveKind::Text: {
            const auto& text = dynamic_cast<const host::HostText&>(primitive);
            Open("<text", primitive);
            Attribute(" x=\"", text.Position().X());
            Attribute("\" y=\"", 0.0 - text.Position().Y());
            Attribute("\" font-size=\"", std::abs(text.Height()));
            // Overrides the enclosing group's fill "none" and black stroke, which would otherwise
            // draw the letters as outlines.
            out_ += "\" fill=\"black\" stroke=\"none\">";
            out_ += EscapeXml(text.Text());
            out_ += "</text>\n";
            break;
        }
        case PrimitiveKind::Group:
            ForEachLeaf(primitive, [&](const host::HostPrimitive& leaf) { Write(leaf); });
            break;
        }
    }

    // A data-layer attribute of layer `layer`.
    void LayerAttribute(std::int32_t layer)
    {
        out_ += " data-layer=\"";
        Later(kLayerValue, layer);
        out_ += '"';
    }

private:
    void Later(SvgPlace kind, std::int32_t number)
    {
        Deferred place;
        place.kind = kind;
        place.number = number;
        AppendPlace(out_, place);
    }

    void Attribute(std::string_view before, double value)
    {
        out_ += before;
        AppendSvgNumber(out_, value);
    }

    // Leaves the tag open: the caller adds its own attributes and closes it. The dash place stands
    // directly after the data-layer attribute, without a space, because its filling brings its own
    // leading space or is empty.
    void Open(std::string_view element, const host::HostPrimitive& primitive)
    {
        out_ += element;
        LayerAttribute(primitive.Layer());
        Later(kDashes, primitive.Style2());
    }

    // The arc from the points at the radius in the directions of its start and
    // end, as DXF draws it; a full turn as two halves, which one SVG arc
    // command cannot draw.
    void ArcPath(const host::HostArc& arc)
    {
        const double r = std::abs(arc.Radius());
        const double start = AngleOf(arc.Center(), arc.StartPoint());
        const double sweep = SweepOf(arc);
        // A point on the circle with y turned: centre (5, 2), radius 10 and angle 0 give "15 -2".
        const auto at = [&](double angle) {
            AppendSvgNumber(out_, arc.Center().X() + r * std::cos(angle));
            out_ += ' ';
            AppendSvgNumber(out_, 0.0 - (arc.Center().Y() + r * std::sin(angle)));
        };
        // The start of an SVG arc command: both radii, equal for a circle, and an axis rotation of
        // 0. The two flags and the end point must follow.
        const auto radii = [&] {
            AppendSvgNumber(out_, r);
            out_ += ' ';
            AppendSvgNumber(out_, r);
            out_ += " 0 ";
        };
        // Counter-clockwise in the drawing is counter-clockwise on screen,
        // which is sweep flag 0 once y points down.
        out_ += 'M';
        at(start);
        out_ += " A";
        radii();
        // Both halves span exactly half a turn, so the large-arc flag stays 0. The second ends at
        // the very angle the path began with, not at start + sweep, so that rounding leaves no
        // gap.
        if (sweep >= kTwoPi) {
            out_ += "0 0 ";
            at(start + std::numbers::pi);
            out_ += " A";
            radii();
            out_ += "0 0 ";
            at(start);
            return;
        }
        // The large-arc flag chooses between the two arcs of this radius that join the same
        // points: a sweep of 270° gives 1, one of 90° gives 0.
        out_ += sweep > std::numbers::pi ? "1" : "0";
        out_ += " 0 ";
        at(start + sweep);
    }

    std::string& out_;
};

// Fills the places once the drawing's size and layer names are known.
class SvgPlaces {
public:
    // `size` must be above zero, or strokes and dashes would have no length; Finish sees to that.
    // If a layer number is listed twice, the later name wins.
    SvgPlaces(const DrawingHead& head, double size) : size_(size)
    {
        for (const auto& [number, name] : head.namedLayers) {
            layerNames_[number] = name;
        }
    }

    // A drawing 500 units along its longer side gets strokes 1 unit wide, and a dash unit of 2 in
    // Fill.
    double StrokeWidth() const { return size_ / 500.0; }

    void Fill(std::string& out, const Deferred& place) const
    {
        switch (place.kind) {
        case kLayerValue: {
            const auto found = layerNames_.find(place.number);
            // A layer without a name is given by its number.
            out += EscapeXml(found != layerNames_.end() ? found->second
                                                        : std::to_string(place.number));
            break;
        }
        case kDashes: {
            const LineType& lineType = LineTypeOfStyle(place.number);
            // With no pattern, no attribute is written at all and the line is solid.
            if (lineType.pattern.empty()) {
                break;
            }
            // Dots are zero-length dashes, drawn by the round line caps.
            const double unit = size_ / 250.0;
            out += " stroke-dasharray=\"";
            for (std::size_t i = 0; i < lineType.pattern.size(); ++i) {
                if (i > 0) {
                    out += ' ';
                }
                // SVG tells dashes from gaps by their position in the list and refuses negative
                // lengths, so the sign of an entry is dropped.
                AppendSvgNumber(out, std::abs(lineType.pattern[i]) * unit);
            }
            out += '"';
            break;
        }
        case kMarkPath: {
            const double half = MarkHalfWidth(place.size, StrokeWidth() * 2.0);
            for (const MarkStroke& stroke : MarkStrokes(host::HostPoint(place.x, place.y), half)) {
                // Each stroke starts with its own M, so the strokes of a mark are not joined to
                // one another.
                out += 'M';
                AppendX(out, stroke.from);
                out += ' ';
                AppendY(out, stroke.from);
                out += 'L';
                AppendX(out, stroke.to);
                out += ' ';
                AppendY(out, stroke.to);
            }
            break;
        }
        default:
            throw std::logic_error("unknown place in an SVG body");
        }
    }

private:
    double size_;
    std::map<std::int32_t, std::string> layerNames_;
};

// Format turns a primitive into text and an extent without touching the stream's members, so
// pieces can be made on several threads. Append joins them in drawing order, and Finish writes the
// head first, since the view box needs the extent of everything, and only then the body with its
// places filled.
class SvgStream final : public DrawingStream {
public:
    explicit SvgStream(std::optional<std::string> scratchFolder) : body_(std::move(scratchFolder))
    {
    }

    void Format(const host::HostPrimitive& primitive, const std::string& operation,
                StreamPiece& piece) const override
    {
        PieceExtent(primitive, piece);
        std::string& out = piece.parts[0];
        SvgBodyWriter writer(out);
        // A primitive that stands alone gets no <g>, so its `operation` is not written.
        if (primitive.Kind() != host::PrimitiveKind::Group) {
            writer.Write(primitive);
            return;
        }
        out += "<g class=\"legend\"";
        if (const auto layer = SharedLayerOf(primitive)) {
            writer.LayerAttribute(*layer);
        }
        out += " data-operation=\"";
        out += EscapeXml(operation);
        out += "\">\n";
        writer.Write(primitive);
        out += "</g>\n";
    }

    void Append(StreamPiece& piece, const host::HostPrimitive& primitive,
                const std::string& operation) override
    {
        // A failed piece is emptied of partial text and made again here. If Format throws this
        // time, the exception reaches the caller in drawing order, before extent_ or body_ has
        // changed.
        if (piece.failed) {
            piece = StreamPiece{};
            Format(primitive, operation, piece);
        }
        MergeExtent(extent_, piece);
        body_.Text() += piece.parts[0];
        body_.Checkpoint();
    }

    void Finish(const DrawingHead& head, SinkBuffer& sink) override
    {
        const Extent extent = extent_.Result().value_or(Extent{});
        double size = std::max(extent.maxX - extent.minX, extent.maxY - extent.minY);
        // A drawing that is a single point has size 0, and the negated test catches NaN as well.
        // With size 1 its view box is still 0.1 wide and high.
        if (!(size > 0.0)) {
            size = 1.0;
        }
        // The margin is taken from the longer side and added on all four sides. An extent from (0,
        // 0) to (200, 100) has size 200 and margin 10, which gives the view box "-10 -110 220
        // 120".
        const double margin = size * 0.05;
        const double width = extent.maxX - extent.minX + 2.0 * margin;
        const double height = extent.maxY - extent.minY + 2.0 * margin;
        const SvgPlaces places(head, size);

        std::string& out = sink.Text();
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"";
        AppendSvgNumber(out, extent.minX - margin);
        out += ' ';
        // With y turned, the top edge of the box comes from the highest y of the drawing.
        AppendSvgNumber(out, 0.0 - extent.maxY - margin);
        out += ' ';
        AppendSvgNumber(out, width);
        out += ' ';
        AppendSvgNumber(out, height);
        // The picture at the drawing's scale: printed at 100 %, a drawing unit
        // takes its paper millimetres.
        const double paper = PaperMillimetresPerUnit({head.numerator, head.denominator}, head.unit);
        out += "\" width=\"";
        // The margin is scaled too: at 0.5 mm per unit, a box 220 wide prints 110 mm wide.
        AppendSvgNumber(out, width * paper);
        out += "mm\" height=\"";
        AppendSvgNumber(out, height * paper);
        out += "mm\">\n<title>";
        out += EscapeXml(head.name);
        // Elements inherit these settings, so they carry no style of their own apart from dashes
        // and the text's fill.
        out += "</title>\n<g fill=\"none\" stroke=\"black\" stroke-width=\"";
        AppendSvgNumber(out, places.StrokeWidth());
        out += "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
        body_.CopyTo(sink,
                     [&](std::string& text, const Deferred& place) { places.Fill(text, place); });
        sink.Text() += "</g>\n</svg>\n";
        sink.Checkpoint();
    }

private:
    BodyText body_;
    ExtentBuilder extent_;
};

} // namespace

std::unique_ptr<DrawingStream> MakeSvgStream(std::optional<std::string> scratchFolder)
{
    return std::make_unique<SvgStream>(std::move(scratchFolder));
}

std::string DrawingToSvg(const BuiltinDocument& document)
{
    // Goes through the same stream as drawings written piece by piece, so both ways share one
    // writer.
    SvgStream stream(std::nullopt);
    return DocumentText(stream, document);
}

} // namespace quillane::cad

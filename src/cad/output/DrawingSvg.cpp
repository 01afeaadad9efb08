// SVG writer of a built-in drawing. The y axis is turned by writing -y
// rather than by a transform, so text stays upright and readable. The view
// box is in drawing units; the picture's width and height say how many
// millimetres that is at the drawing's scale, so line widths, dashes and
// marks are paper millimetres turned into drawing units.
#include "cad/output/DrawingSvg.h"

#include "base/NumberFormat.h"
#include "cad/legend/XmlText.h"
#include "cad/look/LineStyle.h"
#include "cad/look/MarkShape.h"
#include "cad/look/PaperStyle.h"
#include "cad/look/TextShape.h"
#include "cad/model/BuiltinDocument.h"
#include "cad/model/DrawingExtent.h"
#include "cad/primitives/ArcAngles.h"
#include "cad/primitives/DrawingWalk.h"
#include "cad/stream/DrawingStream.h"
#include "cad/units/DrawingUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <stdexcept>

namespace quillane::cad {

namespace {

// Places in the SVG body for what follows the whole drawing: lengths that
// follow its size, and layer names.
enum SvgPlace : std::uint8_t {
    kLayerValue = 1, // the data-layer value of layer `number`
    kDashes = 2,     // the stroke-dasharray attribute of line type `number`, if any
    kMarkPath = 3,   // the path of a mark at (x, y) of `size`
    kLineWidth = 4,  // the stroke-width attribute of a line of `number` (1: a legend line), if any
};

// The font of text: fontconfig finds the IPA font for the names
// (fonts-ipafont-gothic); a reader without it takes a sans-serif one.
constexpr std::string_view kTextFont = "IPAGothic, IPAPGothic, sans-serif";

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
    explicit SvgBodyWriter(std::string& out) : out_(out) {}

    void Write(const host::HostPrimitive& primitive)
    {
        using host::PrimitiveKind;
        switch (primitive.Kind()) {
        case PrimitiveKind::Line: {
            const auto& line = static_cast<const host::HostLine&>(primitive);
            Open("<line", primitive);
            Attribute(" x1=\"", line.StartPoint().X());
            Attribute("\" y1=\"", 0.0 - line.StartPoint().Y());
            Attribute("\" x2=\"", line.EndPoint().X());
            Attribute("\" y2=\"", 0.0 - line.EndPoint().Y());
            out_ += "\"/>\n";
            break;
        }
        case PrimitiveKind::Circle: {
            const auto& circle = static_cast<const host::HostCircle&>(primitive);
            Open("<circle", primitive);
            Attribute(" cx=\"", circle.Center().X());
            Attribute("\" cy=\"", 0.0 - circle.Center().Y());
            Attribute("\" r=\"", std::abs(circle.Radius()));
            out_ += "\"/>\n";
            break;
        }
        case PrimitiveKind::Arc:
            Open("<path", primitive);
            out_ += " d=\"";
            ArcPath(static_cast<const host::HostArc&>(primitive));
            out_ += "\"/>\n";
            break;
        case PrimitiveKind::Mark: {
            const auto& mark = static_cast<const host::HostMark&>(primitive);
            Open("<path class=\"mark\"", primitive);
            out_ += " d=\"";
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
                static_cast<const host::HostPolyline&>(primitive).CurvePoints().Points();
            Open("<polyline", primitive);
            out_ += " points=\"";
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (i > 0) {
                    out_ += ' ';
                }
                AppendX(out_, points[i]);
                out_ += ',';
                AppendY(out_, points[i]);
            }
            out_ += "\"/>\n";
            break;
        }
        case PrimitiveKind::Text: {
            const auto& text = static_cast<const host::HostText&>(primitive);
            Open("<text", primitive);
            Attribute(" x=\"", text.Position().X());
            Attribute("\" y=\"", 0.0 - text.Position().Y());
            Attribute("\" font-size=\"", std::abs(text.Height()) * kTextEmPerHeight);
            out_ += "\" font-family=\"";
            out_ += kTextFont;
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

    // An accompanying line, one polyline whatever its number of pieces, so
    // that its dashes run on along it.
    void Write(const LineRun& run)
    {
        Open("<polyline", *run.first);
        out_ += " points=\"";
        for (std::size_t i = 0; i < run.points.size(); ++i) {
            if (i > 0) {
                out_ += ' ';
            }
            AppendX(out_, run.points[i]);
            out_ += ',';
            AppendY(out_, run.points[i]);
        }
        out_ += "\"/>\n";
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

    void Open(std::string_view element, const host::HostPrimitive& primitive)
    {
        out_ += element;
        LayerAttribute(primitive.Layer());
        if (primitive.Kind() == host::PrimitiveKind::Text) {
            return;
        }
        if (PaperLineWidth(primitive) != kThinLineMillimetres) {
            Later(kLineWidth, 1);
        }
        if (primitive.Kind() != host::PrimitiveKind::Mark) {
            Later(kDashes, primitive.Style2());
        }
    }

    // The arc from the points at the radius in the directions of its start and
    // end, as DXF draws it; a full turn as two halves, which one SVG arc
    // command cannot draw.
    void ArcPath(const host::HostArc& arc)
    {
        const double r = std::abs(arc.Radius());
        const double start = AngleOf(arc.Center(), arc.StartPoint());
        const double sweep = SweepOf(arc);
        const auto at = [&](double angle) {
            AppendSvgNumber(out_, arc.Center().X() + r * std::cos(angle));
            out_ += ' ';
            AppendSvgNumber(out_, 0.0 - (arc.Center().Y() + r * std::sin(angle)));
        };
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
        if (sweep >= kTwoPi) {
            out_ += "0 0 ";
            at(start + std::numbers::pi);
            out_ += " A";
            radii();
            out_ += "0 0 ";
            at(start);
            return;
        }
        out_ += sweep > std::numbers::pi ? "1" : "0";
        out_ += " 0 ";
        at(start + sweep);
    }

    std::string& out_;
};

// Fills the places once the drawing's size and layer names are known.
class SvgPlaces {
public:
    // `unitsPerMillimetre`: drawing units that a paper millimetre takes.
    SvgPlaces(const DrawingHead& head, double unitsPerMillimetre)
        : unitsPerMillimetre_(unitsPerMillimetre)
    {
        for (const auto& [number, name] : head.namedLayers) {
            layerNames_[number] = name;
        }
    }

    double StrokeWidth() const { return kThinLineMillimetres * unitsPerMillimetre_; }

    // The data-layer value of layer `number`, as it stands in the file.
    std::string LayerValue(std::int32_t number) const
    {
        const auto found = layerNames_.find(number);
        return EscapeXml(found != layerNames_.end() ? found->second : std::to_string(number));
    }

    void Fill(std::string& out, const Deferred& place) const
    {
        switch (place.kind) {
        case kLayerValue:
            out += LayerValue(place.number);
            break;
        case kDashes: {
            const LineType& lineType = LineTypeOfStyle(place.number);
            if (lineType.pattern.empty()) {
                break;
            }
            // Dots are the line type's short dashes, made round by the line caps.
            const double unit = unitsPerMillimetre_;
            out += " stroke-dasharray=\"";
            for (std::size_t i = 0; i < lineType.pattern.size(); ++i) {
                if (i > 0) {
                    out += ' ';
                }
                AppendSvgNumber(out, std::abs(lineType.pattern[i]) * unit);
            }
            out += '"';
            break;
        }
        case kMarkPath: {
            const double half =
                MarkHalfWidth(place.size, kSmallestMarkHalfMillimetres * unitsPerMillimetre_);
            for (const MarkStroke& stroke : MarkStrokes(host::HostPoint(place.x, place.y), half)) {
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
        case kLineWidth:
            out += " stroke-width=\"";
            AppendSvgNumber(out, kLegendLineMillimetres * unitsPerMillimetre_);
            out += '"';
            break;
        default:
            throw std::logic_error("unknown place in an SVG body");
        }
    }

private:
    double unitsPerMillimetre_;
    std::map<std::int32_t, std::string> layerNames_;
};

// A piece of an SVG body with its data-layer values changed as `renamed`
// says (no other text holds the attribute: quotes are escaped in texts and
// in every other value).
void RenameLayerValues(std::string& out, std::string_view piece,
                       const std::map<std::string, std::string>& renamed)
{
    constexpr std::string_view kAttribute = " data-layer=\"";
    std::size_t at = 0;
    for (std::size_t found; (found = piece.find(kAttribute, at)) != std::string_view::npos;) {
        const std::size_t begin = found + kAttribute.size();
        const std::size_t end = piece.find('"', begin);
        if (end == std::string_view::npos) {
            throw std::logic_error("an SVG piece ends inside an attribute");
        }
        out.append(piece, at, begin - at);
        const auto renaming = renamed.find(std::string(piece.substr(begin, end - begin)));
        if (renaming != renamed.end()) {
            out += renaming->second;
        } else {
            out.append(piece, begin, end - begin);
        }
        at = end;
    }
    out.append(piece, at);
}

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
        if (primitive.Kind() != host::PrimitiveKind::Group) {
            writer.Write(primitive);
            return;
        }
        out += "<g class=\"legend\"";
        if (const auto layer = SharedLayerOf(primitive)) {
            writer.LayerAttribute(*layer);
        }
        if (const auto& kind = static_cast<const host::HostGroup&>(primitive).Name();
            !kind.empty()) {
            out += " data-kind=\"";
            out += EscapeXml(kind);
            out += '"';
        }
        out += " data-operation=\"";
        out += EscapeXml(operation);
        out += "\">\n";
        ForEachLegendPieceOf(
            primitive, 1,
            [&](const host::HostPrimitive& leaf, const LeafContext&) { writer.Write(leaf); },
            [&](const LineRun& run, const LeafContext&) { writer.Write(run); });
        out += "</g>\n";
    }

    void Begin(const DrawingHead& expected, SinkBuffer&) override
    {
        if (!appended_) {
            expected_ = expected;
            expectedPlaces_.emplace(expected, UnitsPerMillimetre(expected));
        }
    }

    void Append(StreamPiece& piece, const host::HostPrimitive& primitive,
                const std::string& operation) override
    {
        FormatAgainIfFailed(piece, primitive, operation);
        appended_ = true;
        MergeExtent(extent_, piece);
        // The lengths from the scale, the layers' values as the head
        // expected gives them where each keeps the value it was first
        // given; without an expected head, all wait for the end.
        std::set<std::int32_t> layers;
        BodyText::ForEachPlace(piece.parts[0], [&](const Deferred& place) {
            if (place.kind == kLayerValue) {
                layers.insert(place.number);
            }
        });
        const bool resolve = expectedPlaces_ && NameLayers(layers);
        body_.AppendPiece(piece.parts[0], resolve, [&](std::string& text, const Deferred& place) {
            if (!expectedPlaces_ || (place.kind == kLayerValue && !resolve)) {
                return false;
            }
            if (place.kind == kLayerValue) {
                text += values_.at(place.number);
            } else {
                expectedPlaces_->Fill(text, place);
            }
            return true;
        });
        body_.Checkpoint();
    }

    void Finish(const DrawingHead& head, SinkBuffer& sink) override
    {
        if (expected_ && appended_ &&
            (expected_->numerator != head.numerator ||
             expected_->denominator != head.denominator || expected_->unit != head.unit)) {
            throw std::logic_error("an SVG drawing's scale or unit changed while it was written");
        }
        const Extent extent = extent_.Result().value_or(Extent{});
        // The picture at the drawing's scale: printed at 100 %, a drawing unit
        // takes its paper millimetres. The page is the PDF's without a paper
        // size: the drawing with a margin all round.
        const double paper = PaperMillimetresPerUnit({head.numerator, head.denominator}, head.unit);
        const double unitsPerMillimetre = 1.0 / paper;
        const double margin = kPageMarginMillimetres * unitsPerMillimetre;
        const double width = extent.maxX - extent.minX + 2.0 * margin;
        const double height = extent.maxY - extent.minY + 2.0 * margin;
        const SvgPlaces places(head, unitsPerMillimetre);

        std::string& out = sink.Text();
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"";
        AppendSvgNumber(out, extent.minX - margin);
        out += ' ';
        AppendSvgNumber(out, 0.0 - extent.maxY - margin);
        out += ' ';
        AppendSvgNumber(out, width);
        out += ' ';
        AppendSvgNumber(out, height);
        out += "\" width=\"";
        AppendSvgNumber(out, width * paper);
        out += "mm\" height=\"";
        AppendSvgNumber(out, height * paper);
        out += "mm\">\n<title>";
        out += EscapeXml(head.name);
        out += "</title>\n<g fill=\"none\" stroke=\"black\" stroke-width=\"";
        AppendSvgNumber(out, places.StrokeWidth());
        out += "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
        // The values given early that the whole drawing gives otherwise (a
        // layer named by a later line).
        std::map<std::string, std::string> renamed;
        for (const auto& [number, value] : values_) {
            if (std::string real = places.LayerValue(number); real != value) {
                renamed[value] = std::move(real);
            }
        }
        if (renamed.empty() && !body_.HasPlaces()) {
            body_.CopyTo(sink); // in the kernel, not through the process
        } else {
            body_.CopyPieces(
                sink, [&](std::string& text, const Deferred& place) { places.Fill(text, place); },
                [&](std::string& text, std::string_view piece) {
                    RenameLayerValues(text, piece, renamed);
                });
        }
        sink.Text() += "</g>\n</svg>\n";
        sink.Checkpoint();
    }

private:
    static double UnitsPerMillimetre(const DrawingHead& head)
    {
        return 1.0 / PaperMillimetresPerUnit({head.numerator, head.denominator}, head.unit);
    }

    // Gives each of `layers` the value the head expected gives it, once: a
    // layer given one before keeps it. False, giving none, when one of them
    // would take the value of another layer (a layer named "7" and layer 7),
    // which could not be told apart at the end.
    bool NameLayers(const std::set<std::int32_t>& layers)
    {
        std::vector<std::pair<std::int32_t, std::string>> fresh;
        for (const std::int32_t layer : layers) {
            if (values_.contains(layer)) {
                continue;
            }
            std::string value = expectedPlaces_->LayerValue(layer);
            if (takenValues_.contains(value)) {
                return false;
            }
            for (const auto& other : fresh) {
                if (other.second == value) {
                    return false;
                }
            }
            fresh.emplace_back(layer, std::move(value));
        }
        for (auto& [layer, value] : fresh) {
            takenValues_.insert(value);
            values_[layer] = std::move(value);
        }
        return true;
    }

    BodyText body_;
    ExtentBuilder extent_;
    bool appended_ = false;
    std::optional<DrawingHead> expected_;
    std::optional<SvgPlaces> expectedPlaces_;
    // The data-layer values given in the body so far, each layer's once.
    std::map<std::int32_t, std::string> values_;
    std::set<std::string> takenValues_;
};

} // namespace

std::unique_ptr<DrawingStream> MakeSvgStream(std::optional<std::string> scratchFolder)
{
    return std::make_unique<SvgStream>(std::move(scratchFolder));
}

std::string DrawingToSvg(const BuiltinDocument& document)
{
    SvgStream stream(std::nullopt);
    return DocumentText(stream, document);
}

} // namespace quillane::cad

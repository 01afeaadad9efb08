// Page content operators of the drawing's primitives.
#include "cad/pdf/PdfContent.h"

#include "base/Utf8.h"
#include "cad/look/LineStyle.h"
#include "cad/look/PaperStyle.h"
#include "cad/look/TextShape.h"
#include "cad/pdf/PdfFont.h"
#include "cad/pdf/PdfSyntax.h"
#include "cad/primitives/ArcAngles.h"
#include "cad/primitives/DrawingWalk.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace quillane::cad {

// Writes one top-level primitive as PDF path, text and form operators and records the pens, mark
// sizes and glyphs these name, so that they can be defined once the scale is known.
// AppendPdfContent runs a fresh ContentWriter over the leaves and line runs; its Write sends path
// kinds through Use, which leaves a path unpainted while the pen stays the same. PDF allows no
// other operator between building a path and painting it, so Stroke has to come before a pen
// change, a mark or text. Save and Load carry the record along with a formatted piece, and Merge
// unites such records.
void PdfResources::Merge(const PdfResources& other)
{
    pens |= other.pens;
    markSizes.insert(other.markSizes.begin(), other.markSizes.end());
    // emplace leaves an entry already there alone, so a glyph reached from two characters keeps
    // the one merged first.
    for (const auto& [glyph, c] : other.glyphs) {
        glyphs.emplace(glyph, c);
    }
}

namespace {

// Copies the value's bytes in the machine's own order, without a type or length, so Take has to
// ask for the same types in the same order.
template <typename T> void Put(std::string& out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

template <typename T> T Take(const std::string& in, std::size_t& at)
{
    if (at + sizeof(T) > in.size()) {
        throw std::logic_error("a PDF piece's resources are cut short");
    }
    T value;
    std::memcpy(&value, in.data() + at, sizeof(T));
    at += sizeof(T);
    return value;
}

} // namespace

// Layout: pens, a count and the sizes, a count and the glyph pairs. One mark and one glyph make 4
// + 4 + 8 + 4 + 6 = 26 bytes. Load must change together with it.
void PdfResources::Save(std::string& out) const
{
    Put(out, pens);
    Put(out, static_cast<std::uint32_t>(markSizes.size()));
    for (const double size : markSizes) {
        Put(out, size);
    }
    Put(out, static_cast<std::uint32_t>(glyphs.size()));
    for (const auto& [glyph, c] : glyphs) {
        Put(out, glyph);
        Put(out, static_cast<std::uint32_t>(c));
    }
}

// Adds to what is already held instead of replacing it; an empty string adds nothing.
void PdfResources::Load(const std::string& in)
{
    if (in.empty()) {
        return;
    }
    std::size_t at = 0;
    pens |= Take<std::uint32_t>(in, at);
    for (auto n = Take<std::uint32_t>(in, at); n > 0; --n) {
        markSizes.insert(Take<double>(in, at));
    }
    for (auto n = Take<std::uint32_t>(in, at); n > 0; --n) {
        const auto glyph = Take<std::uint16_t>(in, at);
        glyphs.emplace(glyph, static_cast<char32_t>(Take<std::uint32_t>(in, at)));
    }
}

// The name follows from the size alone, so pieces formatted apart and the resource dictionary
// agree on it without a shared table. Size 1.0 gives M3ff0000000000000, sixteen digits from the
// highest four bits down.
std::string MarkFormName(double size)
{
    constexpr char kDigits[] = "0123456789abcdef";
    const auto bits = std::bit_cast<std::uint64_t>(size);
    std::string name = "M";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += kDigits[(bits >> shift) & 0xF];
    }
    return name;
}

namespace {

int LineTypeIndex(std::int32_t style2)
{
    const auto index = &LineTypeOfStyle(style2) - LineTypes().data();
    // The subtraction relies on LineTypeOfStyle returning a reference into LineTypes(). An index
    // without a pen of its own falls back to 0, which keeps pen numbers below kPdfPens.
    return index >= 0 && index < kPdfLineTypes ? static_cast<int>(index) : 0;
}

// Line type 2 gives pen 2 when thin and 2 + 5 = 7 at the accompanying line's width;
// ContentResources::Dictionary takes the number apart the same way.
int PenOf(const host::HostPrimitive& primitive)
{
    return (PaperLineWidth(primitive) == kLegendLineMillimetres ? kPdfLineTypes : 0) +
           LineTypeIndex(primitive.Style2());
}

// pen_ and pending_ mirror the state a reader of the content would be in, so operators that affect
// either have to go through Use, SetPen or Stroke.
class ContentWriter {
public:
    ContentWriter(std::string& out, PdfResources& used) : out_(out), used_(used) {}

    void Write(const host::HostPrimitive& leaf)
    {
        using host::PrimitiveKind;
        switch (leaf.Kind()) {
        case PrimitiveKind::Line: {
            const auto& line = static_cast<const host::HostLine&>(leaf);
            Use(PenOf(leaf));
            Point(line.StartPoint(), " m ");
            Point(line.EndPoint(), " l\n");
            break;
        }
        case PrimitiveKind::Polyline: {
            const auto& points =
                static_cast<const host::HostPolyline&>(leaf).CurvePoints().Points();
            // Has to return before Use, which would announce a path that never comes, and before
            // Path, which reads the first point.
            if (points.empty()) {
                return;
            }
            Use(PenOf(leaf));
            Path(points);
            break;
        }
        case PrimitiveKind::Circle: {
            const auto& circle = static_cast<const host::HostCircle&>(leaf);
            Use(PenOf(leaf));
            Arc(circle.Center(), std::abs(circle.Radius()), 0.0, kTwoPi);
            out_ += "h\n";
            break;
        }
        case PrimitiveKind::Arc: {
            const auto& arc = static_cast<const host::HostArc&>(leaf);
            Use(PenOf(leaf));
            Arc(arc.Center(), std::abs(arc.Radius()), AngleOf(arc.Center(), arc.StartPoint()),
                SweepOf(arc));
            break;
        }
        case PrimitiveKind::Mark: {
            // A form of the mark's size, whose cross is never smaller than
            // the page shows (MarkShape.h), at the mark's position.
            const auto& mark = static_cast<const host::HostMark&>(leaf);
            // The form strokes its own cross, so pending_ stays false afterwards. The pen is set
            // ahead of q, so it outlasts the Q and pen_ still tells the truth.
            Stroke();
            SetPen(LineTypeIndex(0));
            const double size = std::abs(mark.Size());
            used_.markSizes.insert(size);
            out_ += "q 1 0 0 1 ";
            Point(mark.Position(), " cm /");
            out_ += MarkFormName(size);
            out_ += " Do Q\n";
            break;
        }
        case PrimitiveKind::Text: {
            const auto& text = static_cast<const host::HostText&>(leaf);
            Stroke();
            // The capitals stand at the text's height (TextShape.h), on the
            // baseline at its position.
            out_ += "BT /F0 ";
            AppendPdfNumber(out_, std::abs(text.Height()) * kTextEmPerHeight);
            out_ += " Tf ";
            Point(text.Position(), " Td <");
            Glyphs(text.Text());
            out_ += "> Tj ET\n";
            break;
        }
        case PrimitiveKind::Group:
            ForEachLeaf(leaf, [this](const host::HostPrimitive& member) { Write(member); });
            break;
        }
    }

    // An accompanying line as one path, so that its dashes run on along it.
    void Write(const LineRun& run)
    {
        Use(PenOf(*run.first));
        Path(run.points);
    }

    void Stroke()
    {
        if (pending_) {
            out_ += "S\n";
            pending_ = false;
        }
    }

private:
    // A path of `pen` follows; consecutive paths of one pen are stroked
    // together.
    void Use(int pen)
    {
        // Two lines of pen 0 and one of pen 5 come out as /P0 gs, both lines, S, /P5 gs, the third
        // line; its S follows with the next Stroke.
        if (pen != pen_) {
            Stroke();
            SetPen(pen);
        }
        pending_ = true;
    }

    void SetPen(int pen)
    {
        if (pen == pen_) {
            return;
        }
        pen_ = pen;
        // Records the pen for the page's resources; without its bit the content would name a /P
        // entry that is not defined.
        used_.pens |= 1u << pen;
        out_ += "/P";
        AppendPdfInteger(out_, pen);
        out_ += " gs\n";
    }

    void Point(const host::HostPoint& p, const char* op)
    {
        AppendPdfNumber(out_, p.X());
        out_ += ' ';
        AppendPdfNumber(out_, p.Y());
        out_ += op;
    }

    void Point(double x, double y, const char* op)
    {
        AppendPdfNumber(out_, x);
        out_ += ' ';
        AppendPdfNumber(out_, y);
        out_ += op;
    }

    template <typename Points> void Path(const Points& points)
    {
        // Needs at least one point.
        Point(points.front(), " m");
        for (std::size_t i = 1; i < points.size(); ++i) {
            out_ += (i % 4 == 0) ? '\n' : ' ';
            Point(points[i], " l");
        }
        out_ += '\n';
    }

    // A circular arc counter-clockwise from `start` through `sweep` (radians)
    // as cubic Bézier curves of at most a quarter turn each.
    void Arc(const host::HostPoint& centre, double radius, double start, double sweep)
    {
        // The small subtraction keeps a rounding error in the division from adding a piece: a full
        // turn gives 4, not 5. A sweep of 3 radians gives 1.91, so 2 pieces of 1.5 each, and a
        // zero sweep still gives one.
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) /
                                                                   (std::numbers::pi / 2.0) -
                                                                   1e-9)));
        const double step = sweep / pieces;
        // Distance of the control points from the ends of a piece, along the tangents; for a
        // quarter turn about 0.5523 of the radius. It takes the sign of the sweep, so a negative
        // one is drawn clockwise.
        const double k = 4.0 / 3.0 * std::tan(step / 4.0) * radius;
        const double cx = centre.X();
        const double cy = centre.Y();
        double a = start;
        Point(cx + radius * std::cos(a), cy + radius * std::sin(a), " m\n");
        for (int i = 0; i < pieces; ++i) {
            // Reckoned from the start each time, so that rounding errors do not add up from piece
            // to piece.
            const double b = start + step * (i + 1);
            const double c0 = std::cos(a), s0 = std::sin(a);
            const double c1 = std::cos(b), s1 = std::sin(b);
            Point(cx + radius * c0 - k * s0, cy + radius * s0 + k * c0, " ");
            Point(cx + radius * c1 + k * s1, cy + radius * s1 - k * c1, " ");
            Point(cx + radius * c1, cy + radius * s1, " c\n");
            a = b;
        }
    }

    // The text's glyph ids in hexadecimal; a malformed byte or a control
    // character draws the replacement character.
    void Glyphs(std::string_view text)
    {
        const PdfFontFile& font = PdfTextFont();
        for (std::size_t i = 0; i < text.size();) {
            // DecodeUtf8 moves i on; the loop has no step of its own.
            const auto decoded = DecodeUtf8(text, i);
            const char32_t c = !decoded || *decoded < 0x20 ? U'\uFFFD' : *decoded;
            const std::uint16_t glyph = font.GlyphOf(c);
            if (glyph != 0) {
                used_.glyphs.emplace(glyph, c);
            } else {
                // Glyph 0 stands for whatever the font lacks, so it is recorded with the
                // replacement character, not with the first character that happened to be missing.
                used_.glyphs.emplace(0, U'\uFFFD');
            }
            AppendHex16(out_, glyph);
        }
    }

    std::string& out_;
    PdfResources& used_;
    int pen_ = -1;
    bool pending_ = false;
};

} // namespace

void AppendPdfContent(const host::HostPrimitive& topLevel, std::string& out, PdfResources& used)
{
    // A new writer knows no pen, so the piece sets its own and does not depend on what precedes it
    // in the page.
    ContentWriter writer(out, used);
    ForEachLegendPieceOf(
        topLevel, topLevel.Kind() == host::PrimitiveKind::Group ? 1 : 0,
        [&](const host::HostPrimitive& leaf, const LeafContext&) { writer.Write(leaf); },
        [&](const LineRun& run, const LeafContext&) { writer.Write(run); });
    // The last path is still unpainted here, as Write strokes only when something else follows.
    writer.Stroke();
}

} // namespace quillane::cad

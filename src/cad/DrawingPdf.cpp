// PDF writer of a built-in drawing through cairo. Coordinates are turned to
// page points here, y down, rather than by a cairo transform, so that line
// widths, dashes and text stay in paper units whatever the drawing's scale.
#include "cad/DrawingPdf.h"

#include "base/NumberFormat.h"
#include "base/Utf8.h"
#include "cad/ArcAngles.h"
#include "cad/BuiltinHost.h"
#include "cad/DrawingExtent.h"
#include "cad/DrawingUnits.h"
#include "cad/DrawingWalk.h"
#include "cad/LineStyle.h"
#include "cad/MarkShape.h"
#include "cad/PaperStyle.h"
#include "cad/TextShape.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace quillane::cad {

namespace {

constexpr double kPointsPerMillimetre = 72.0 / 25.4;
// The font of text on the page; fontconfig finds it (fonts-ipafont-gothic),
// and cairo embeds the glyphs used.
constexpr const char* kTextFont = "IPAGothic";

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Text that cairo accepts: malformed UTF-8 and control characters replaced.
std::string CleanText(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t begin = i;
        const auto cp = DecodeUtf8(text, i);
        if (!cp || *cp < 0x20) {
            out += "\xEF\xBF\xBD"; // U+FFFD
        } else {
            out.append(text.substr(begin, i - begin));
        }
    }
    return out;
}

// The pen a primitive is drawn with; consecutive primitives of one pen are
// stroked as one path.
struct Pen {
    double width = 0.0;
    const LineType* lineType = nullptr;
    friend bool operator==(const Pen&, const Pen&) = default;
};

class PageWriter {
public:
    // `scale` paper points per drawing unit; the drawing point (x0, y0) lies
    // at page point (left, top + ...) so that y runs down the page.
    PageWriter(cairo_t* cr, double scale, double originX, double originY, double pageHeight)
        : cr_(cr), scale_(scale), originX_(originX), originY_(originY), pageHeight_(pageHeight)
    {
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        cairo_set_source_rgb(cr_, 0.0, 0.0, 0.0);
        cairo_select_font_face(cr_, kTextFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    }

    void Write(const host::HostPrimitive& leaf)
    {
        using host::PrimitiveKind;
        switch (leaf.Kind()) {
        case PrimitiveKind::Line: {
            const auto& line = static_cast<const host::HostLine&>(leaf);
            Use(PenOf(leaf));
            MoveTo(line.StartPoint());
            LineTo(line.EndPoint());
            break;
        }
        case PrimitiveKind::Polyline: {
            const auto& points =
                static_cast<const host::HostPolyline&>(leaf).CurvePoints().Points();
            if (points.empty()) {
                return;
            }
            Use(PenOf(leaf));
            MoveTo(points.front());
            for (std::size_t i = 1; i < points.size(); ++i) {
                LineTo(points[i]);
            }
            break;
        }
        case PrimitiveKind::Circle: {
            const auto& circle = static_cast<const host::HostCircle&>(leaf);
            Use(PenOf(leaf));
            cairo_new_sub_path(cr_);
            cairo_arc(cr_, PageX(circle.Center().X()), PageY(circle.Center().Y()),
                      Length(std::abs(circle.Radius())), 0.0, kTwoPi);
            break;
        }
        case PrimitiveKind::Arc: {
            // Counter-clockwise in the drawing is clockwise on the page, whose
            // y runs down.
            const auto& arc = static_cast<const host::HostArc&>(leaf);
            const double start = AngleOf(arc.Center(), arc.StartPoint());
            const double sweep = SweepOf(arc);
            Use(PenOf(leaf));
            cairo_new_sub_path(cr_);
            cairo_arc_negative(cr_, PageX(arc.Center().X()), PageY(arc.Center().Y()),
                               Length(std::abs(arc.Radius())), -start, -(start + sweep));
            break;
        }
        case PrimitiveKind::Mark: {
            const auto& mark = static_cast<const host::HostMark&>(leaf);
            Use(Pen{kThinLineMillimetres, &LineTypeOfStyle(0)});
            const double half =
                MarkHalfWidth(mark.Size(), kSmallestMarkHalfMillimetres / PaperPerUnit());
            for (const MarkStroke& stroke : MarkStrokes(mark.Position(), half)) {
                MoveTo(stroke.from);
                LineTo(stroke.to);
            }
            break;
        }
        case PrimitiveKind::Text: {
            const auto& text = static_cast<const host::HostText&>(leaf);
            Flush();
            cairo_set_font_size(cr_, Length(std::abs(text.Height()) * kTextEmPerHeight));
            MoveTo(text.Position());
            cairo_show_text(cr_, CleanText(text.Text()).c_str());
            cairo_new_path(cr_);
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
        MoveTo(run.points.front());
        for (std::size_t i = 1; i < run.points.size(); ++i) {
            LineTo(run.points[i]);
        }
    }

    void Flush()
    {
        if (pending_) {
            cairo_stroke(cr_);
            pending_ = false;
        }
    }

private:
    Pen PenOf(const host::HostPrimitive& primitive) const
    {
        return Pen{PaperLineWidth(primitive), &LineTypeOfStyle(primitive.Style2())};
    }

    void Use(const Pen& pen)
    {
        if (pending_ && pen == pen_) {
            return;
        }
        Flush();
        pen_ = pen;
        cairo_set_line_width(cr_, pen.width * kPointsPerMillimetre);
        std::vector<double> dashes;
        for (const double element : pen.lineType->pattern) {
            dashes.push_back(std::abs(element) * kPointsPerMillimetre);
        }
        cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0.0);
        pending_ = true;
    }

    double PaperPerUnit() const { return scale_ / kPointsPerMillimetre; }
    double Length(double units) const { return units * scale_; }
    double PageX(double x) const { return Finite((x - originX_) * scale_); }
    double PageY(double y) const { return Finite(pageHeight_ - (y - originY_) * scale_); }
    void MoveTo(const host::HostPoint& p) { cairo_move_to(cr_, PageX(p.X()), PageY(p.Y())); }
    void LineTo(const host::HostPoint& p) { cairo_line_to(cr_, PageX(p.X()), PageY(p.Y())); }

    static double Finite(double value)
    {
        if (!std::isfinite(value)) {
            throw std::runtime_error("PDF coordinate is not a finite number");
        }
        return value;
    }

    cairo_t* cr_;
    double scale_;
    double originX_;
    double originY_;
    double pageHeight_;
    Pen pen_;
    bool pending_ = false;
};

std::string DescribeSize(double width, double height)
{
    return FormatNumber(std::round(width * 10.0) / 10.0) + " × " +
           FormatNumber(std::round(height * 10.0) / 10.0) + " mm";
}

} // namespace

std::optional<PaperSize> ParsePaperSize(std::string_view name)
{
    if (name.size() != 2 || (name[0] != 'A' && name[0] != 'a') || name[1] < '0' || name[1] > '4') {
        return std::nullopt;
    }
    constexpr std::array sizes{PaperSize::A0, PaperSize::A1, PaperSize::A2, PaperSize::A3,
                               PaperSize::A4};
    return sizes[static_cast<std::size_t>(name[1] - '0')];
}

std::string_view PaperSizeName(PaperSize paper)
{
    switch (paper) {
    case PaperSize::A4:
        return "A4";
    case PaperSize::A3:
        return "A3";
    case PaperSize::A2:
        return "A2";
    case PaperSize::A1:
        return "A1";
    case PaperSize::A0:
        break;
    }
    return "A0";
}

PaperMillimetres PortraitSize(PaperSize paper)
{
    switch (paper) {
    case PaperSize::A4:
        return {210.0, 297.0};
    case PaperSize::A3:
        return {297.0, 420.0};
    case PaperSize::A2:
        return {420.0, 594.0};
    case PaperSize::A1:
        return {594.0, 841.0};
    case PaperSize::A0:
        break;
    }
    return {841.0, 1189.0};
}

namespace {

// The page and where the drawing's extent lies on it, millimetres.
struct PageLayout {
    Extent extent;
    double paperPerUnit = 1.0;
    double drawingWidth = 0.0;
    double drawingHeight = 0.0;
    double pageWidth = 0.0;
    double pageHeight = 0.0;
};

PageLayout LayOutPage(const BuiltinDocument& document, const PageOptions& page)
{
    PageLayout layout;
    layout.paperPerUnit = PaperMillimetresPerUnit(document);
    layout.extent = DrawingExtent(document).value_or(Extent{});
    const Extent& extent = layout.extent;
    const double drawingWidth = (extent.maxX - extent.minX) * layout.paperPerUnit;
    const double drawingHeight = (extent.maxY - extent.minY) * layout.paperPerUnit;
    const double margins = 2.0 * kPageMarginMillimetres;

    double pageWidth = drawingWidth + margins;
    double pageHeight = drawingHeight + margins;
    if (page.paper) {
        const PaperMillimetres portrait = PortraitSize(*page.paper);
        const auto fits = [&](double width, double height) {
            return drawingWidth <= width - margins && drawingHeight <= height - margins;
        };
        const bool portraitFits = fits(portrait.width, portrait.height);
        const bool landscapeFits = fits(portrait.height, portrait.width);
        bool landscape = page.orientation == PaperOrientation::Landscape;
        if (page.orientation == PaperOrientation::Either) {
            landscape = !portraitFits && landscapeFits;
        }
        pageWidth = landscape ? portrait.height : portrait.width;
        pageHeight = landscape ? portrait.width : portrait.height;
        if (!(landscape ? landscapeFits : portraitFits)) {
            const ScaleRatio scale = document.MapScale();
            throw DrawingDoesNotFit("the drawing measures " +
                                    DescribeSize(drawingWidth, drawingHeight) + " at " +
                                    std::to_string(scale.numerator) + ":" +
                                    std::to_string(scale.denominator) +
                                    " and does not fit " + std::string(PaperSizeName(*page.paper)) +
                                    (page.orientation == PaperOrientation::Either ? std::string()
                                     : landscape                                  ? " landscape"
                                                                                  : " portrait") +
                                    " (" + DescribeSize(pageWidth - margins, pageHeight - margins) +
                                    " inside the margins)");
        }
    }

    layout.drawingWidth = drawingWidth;
    layout.drawingHeight = drawingHeight;
    layout.pageWidth = pageWidth;
    layout.pageHeight = pageHeight;
    return layout;
}

} // namespace

void CheckDrawingFitsPage(const BuiltinDocument& document, const PageOptions& page)
{
    LayOutPage(document, page);
}

std::string DrawingToPdf(const BuiltinDocument& document, const PageOptions& page)
{
    const PageLayout layout = LayOutPage(document, page);
    const Extent& extent = layout.extent;
    const double paperPerUnit = layout.paperPerUnit;
    const double drawingWidth = layout.drawingWidth;
    const double drawingHeight = layout.drawingHeight;
    const double pageWidth = layout.pageWidth;
    const double pageHeight = layout.pageHeight;

    std::string bytes;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_pdf_surface_create_for_stream(
        AppendBytes, &bytes, pageWidth * kPointsPerMillimetre, pageHeight * kPointsPerMillimetre));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                   CleanText(document.Name()).c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Quillane");
    {
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        // The drawing's extent, centred on the page.
        const double scale = paperPerUnit * kPointsPerMillimetre;
        const double left = (pageWidth - drawingWidth) / 2.0 * kPointsPerMillimetre;
        const double bottom = (pageHeight - drawingHeight) / 2.0 * kPointsPerMillimetre;
        PageWriter writer(cr.get(), scale, extent.minX - left / scale, extent.minY - bottom / scale,
                          pageHeight * kPointsPerMillimetre);
        ForEachLegendPiece(
            document.Primitives(),
            [&](const host::HostPrimitive& leaf, const LeafContext&) { writer.Write(leaf); },
            [&](const LineRun& run, const LeafContext&) { writer.Write(run); });
        writer.Flush();
        cairo_show_page(cr.get());
        if (const cairo_status_t status = cairo_status(cr.get()); status != CAIRO_STATUS_SUCCESS) {
            throw std::runtime_error(std::string("cannot draw the PDF: ") +
                                     cairo_status_to_string(status));
        }
    }
    cairo_surface_finish(surface.get());
    if (const cairo_status_t status = cairo_surface_status(surface.get());
        status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("cannot make the PDF: ") +
                                 cairo_status_to_string(status));
    }
    return bytes;
}

} // namespace quillane::cad

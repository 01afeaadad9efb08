// PDF writer of a built-in drawing, made as the drawing's primitives come:
// the page content (cad/pdf/PdfContent.h), in drawing coordinates, is deflated
// as it comes into a body kept aside (in a scratch file beside the output
// once it grows), and only what depends on the whole drawing (the page's
// size and transformation, the pens at the drawing's scale, the marks, the
// font's subset), the cross-reference table and the trailer are written at
// the end. What is held does not grow with the drawing.
#include "base/Message.h"
#include "cad/pdf/DrawingPdf.h"

#include "base/NumberFormat.h"
#include "base/Utf8.h"
#include "cad/look/LineStyle.h"
#include "cad/look/MarkShape.h"
#include "cad/look/PaperStyle.h"
#include "cad/model/BuiltinDocument.h"
#include "cad/model/DrawingExtent.h"
#include "cad/pdf/PdfContent.h"
#include "cad/pdf/PdfFile.h"
#include "cad/pdf/PdfFont.h"
#include "cad/pdf/PdfSyntax.h"
#include "cad/stream/DrawingStream.h"
#include "cad/units/DrawingUnits.h"

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace quillane::cad {

namespace {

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

// The page of a drawing of `extent` (none: no primitive) at `scale` in
// `unit`; throws DrawingDoesNotFit for a paper too small.
PageLayout LayOutPage(const std::optional<Extent>& drawn, ScaleRatio scale, DrawingUnit unit,
                      const PageOptions& page)
{
    PageLayout layout;
    layout.paperPerUnit = PaperMillimetresPerUnit(scale, unit);
    layout.extent = drawn.value_or(Extent{});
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
            const MessageId turned = page.orientation == PaperOrientation::Either
                                         ? MessageId::Nothing
                                     : landscape ? MessageId::Landscape
                                                 : MessageId::Portrait;
            throw Raised<DrawingDoesNotFit>(
                Message(MessageId::DrawingDoesNotFitPaper,
                        {DescribeSize(drawingWidth, drawingHeight),
                         std::to_string(scale.numerator) + ":" + std::to_string(scale.denominator),
                         std::string(PaperSizeName(*page.paper)), Message(turned),
                         DescribeSize(pageWidth - margins, pageHeight - margins)}));
        }
    }

    layout.drawingWidth = drawingWidth;
    layout.drawingHeight = drawingHeight;
    layout.pageWidth = pageWidth;
    layout.pageHeight = pageHeight;
    return layout;
}

class PdfStream final : public DrawingStream {
public:
    PdfStream(std::optional<std::string> scratchFolder, const PageOptions& page)
        : page_(page), body_(std::move(scratchFolder))
    {
    }

    void Format(const host::HostPrimitive& primitive, const std::string&,
                StreamPiece& piece) const override
    {
        PieceExtent(primitive, piece);
        PdfResources used;
        AppendPdfContent(primitive, piece.parts[0], used);
        used.Save(piece.parts[1]);
    }

    void Append(StreamPiece& piece, const host::HostPrimitive& primitive,
                const std::string& operation) override
    {
        FormatAgainIfFailed(piece, primitive, operation);
        appended_ = true;
        MergeExtent(extent_, piece);
        PdfResources used;
        used.Load(piece.parts[1]);
        used_.Merge(used);
        body_.Add(piece.parts[0]);
    }

    // The page is laid out from the head at Finish; nothing of it goes into
    // the content. A content too large to keep in memory goes straight into
    // the file (where `out` can have a value filled in afterwards): it is
    // the file's first object, and only its length, a number of fixed
    // width, is written at Finish.
    void Begin(const DrawingHead&, SinkBuffer& out) override
    {
        if (!appended_ && out.CanReplaceStart()) {
            straightOut_ = &out;
            body_.StraightOnceLarge(out, [this, &out] {
                file_.emplace(out);
                objects_ = Reserve(*file_);
                file_->Put(kFileStart);
                file_->Begin(objects_.content);
                file_->Put(kContentStart);
                file_->Put(" /Length ");
                lengthAt_ = file_->Written();
                file_->Put(std::string(kLengthWidth, ' ') + " >>\nstream\n");
            });
        }
    }
    bool WritesAhead() const override { return true; }

    void Finish(const DrawingHead& head, SinkBuffer& sink) override
    {
        // Refused before anything is put in place.
        const PageLayout layout =
            LayOutPage(extent_.Result(), {head.numerator, head.denominator}, head.unit, page_);
        const std::uint64_t bodyLength = body_.End();

        if (body_.Straight() && &sink != straightOut_) {
            throw std::logic_error("a PDF finished elsewhere than it was begun");
        }
        std::optional<ObjectWriter> kept;
        ObjectWriter& file = body_.Straight() ? *file_ : kept.emplace(sink);
        if (body_.Straight()) {
            file.Wrote(bodyLength);
            file.Put("\nendstream\nendobj\n");
            std::string length = std::to_string(bodyLength);
            length.insert(0, kLengthWidth - length.size(), ' ');
            sink.Overwrite(lengthAt_, length);
        } else {
            objects_ = Reserve(file);
            file.Put(kFileStart);
            file.Stream(objects_.content, std::string(kContentStart), body_, bodyLength);
        }
        const auto [catalog, pages, pageObject, before, content, after, info] = objects_;

        // The drawing's extent, centred on the page, a drawing unit taking
        // its paper millimetres.
        const double scale = layout.paperPerUnit * kPointsPerMillimetre;
        const double left = (layout.pageWidth - layout.drawingWidth) / 2.0 * kPointsPerMillimetre;
        const double bottom =
            (layout.pageHeight - layout.drawingHeight) / 2.0 * kPointsPerMillimetre;
        std::string transform = "q 1 J 1 j ";
        AppendPdfPrecise(transform, scale);
        transform += " 0 0 ";
        AppendPdfPrecise(transform, scale);
        transform += ' ';
        AppendPdfPrecise(transform, left - layout.extent.minX * scale);
        transform += ' ';
        AppendPdfPrecise(transform, bottom - layout.extent.minY * scale);
        transform += " cm\n";
        file.Stream(before, "<<", transform);
        file.Stream(after, "<<", "\nQ\n");

        const double unitsPerMillimetre = 1.0 / layout.paperPerUnit;
        ContentResources resourceObjects(used_, unitsPerMillimetre);
        const std::string resources = resourceObjects.Dictionary(file);
        const int font = resourceObjects.Font();

        file.Object(catalog, "<< /Type /Catalog /Pages " + PdfReference(pages) + " >>");
        file.Object(pages, "<< /Type /Pages /Kids [" + PdfReference(pageObject) + "] /Count 1 >>");
        std::string pageDictionary = "<< /Type /Page /Parent " + PdfReference(pages) +
                                     " /MediaBox [0 0 ";
        AppendPdfNumber(pageDictionary, layout.pageWidth * kPointsPerMillimetre);
        pageDictionary += ' ';
        AppendPdfNumber(pageDictionary, layout.pageHeight * kPointsPerMillimetre);
        pageDictionary += "] /Resources " + resources + " /Contents [" + PdfReference(before) + ' ' +
                          PdfReference(content) + ' ' + PdfReference(after) + "] >>";
        file.Object(pageObject, pageDictionary);
        file.Object(info, "<< /Title " + PdfTextString(head.name) +
                              " /Creator (Quillane) /Producer (Quillane) >>");

        resourceObjects.WriteMarks(file);
        if (font != 0) {
            WritePdfFont(file, font, used_.glyphs);
        }
        file.Finish(catalog, info);
    }

private:
    // The file's objects, numbered in the order of the page's tree.
    struct Objects {
        int catalog, pages, page, before, content, after, info;
    };
    static Objects Reserve(ObjectWriter& file)
    {
        Objects o{};
        for (int* number :
             {&o.catalog, &o.pages, &o.page, &o.before, &o.content, &o.after, &o.info}) {
            *number = file.Reserve();
        }
        return o;
    }
    static constexpr std::string_view kFileStart = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    static constexpr std::string_view kContentStart = "<< /Filter /FlateDecode";
    // Wide enough for any length: its digits stand right-aligned after
    // spaces, which a reader passes over as it does one.
    static constexpr std::size_t kLengthWidth = 20;

    PageOptions page_;
    DeflatedBody body_;
    bool appended_ = false;
    SinkBuffer* straightOut_ = nullptr;
    std::optional<ObjectWriter> file_; // begun when the content went straight
    Objects objects_{};
    std::uint64_t lengthAt_ = 0;
    ExtentBuilder extent_;
    PdfResources used_;
};

} // namespace

std::unique_ptr<DrawingStream> MakePdfStream(std::optional<std::string> scratchFolder,
                                             const PageOptions& page)
{
    return std::make_unique<PdfStream>(std::move(scratchFolder), page);
}

void CheckDrawingFitsPage(const BuiltinDocument& document, const PageOptions& page)
{
    LayOutPage(DrawingExtent(document), document.MapScale(), document.Units(), page);
}

std::string DrawingToPdf(const BuiltinDocument& document, const PageOptions& page)
{
    CheckDrawingFitsPage(document, page);
    PdfStream stream(std::nullopt, page);
    return DocumentText(stream, document);
}

} // namespace quillane::cad

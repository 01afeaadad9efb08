// PDF writer of a built-in drawing, made as the drawing's primitives come:
// the page content (cad/PdfContent.h), in drawing coordinates, is deflated
// as it comes into a body kept aside (in a scratch file beside the output
// once it grows), and only what depends on the whole drawing (the page's
// size and transformation, the pens at the drawing's scale, the marks, the
// font's subset), the cross-reference table and the trailer are written at
// the end. What is held does not grow with the drawing.
#include "cad/DrawingPdf.h"

#include "base/NumberFormat.h"
#include "base/Utf8.h"
#include "cad/BuiltinHost.h"
#include "cad/DrawingExtent.h"
#include "cad/DrawingStream.h"
#include "cad/DrawingUnits.h"
#include "cad/LineStyle.h"
#include "cad/MarkShape.h"
#include "cad/PaperStyle.h"
#include "cad/PdfContent.h"
#include "cad/PdfFont.h"
#include "cad/PdfSyntax.h"

#include <zlib.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace quillane::cad {

namespace {

constexpr double kPointsPerMillimetre = 72.0 / 25.4;
// The page content is deflated as it comes, fast rather than small: it is
// most of the file's bytes and of the time spent on it.
constexpr int kContentLevel = 1;

std::string DescribeSize(double width, double height)
{
    // Rounded to a tenth of a millimetre for the message: 123.456 is shown as 123.5. The fit
    // itself is decided on the unrounded sizes.
    return FormatNumber(std::round(width * 10.0) / 10.0) + " × " +
           FormatNumber(std::round(height * 10.0) / 10.0) + " mm";
}

} // namespace

std::optional<PaperSize> ParsePaperSize(std::string_view name)
{
    // The length is tested first, which makes the two index accesses valid. "a3" is accepted,
    // whereas "A5", "A10" and an empty name give none.
    if (name.size() != 2 || (name[0] != 'A' && name[0] != 'a') || name[1] < '0' || name[1] > '4') {
        return std::nullopt;
    }
    // Listed by the digit in the name, so that '3' - '0' = 3 picks A3. The order must stay this
    // way whatever order the enumeration has.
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

// The width is the shorter side in each case. LayOutPage swaps the two for landscape and relies on
// that.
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

    // With no paper chosen the page is cut to the drawing plus a margin on each side, so nothing
    // can be too large and the function does not refuse.
    double pageWidth = drawingWidth + margins;
    double pageHeight = drawingHeight + margins;
    if (page.paper) {
        const PaperMillimetres portrait = PortraitSize(*page.paper);
        // Both sides must fit inside the margins. A drawing of 250 × 150 mm is too wide for an
        // upright A4 sheet of 210 mm, while the turned sheet offers 297 × 210 mm less the margins.
        const auto fits = [&](double width, double height) {
            return drawingWidth <= width - margins && drawingHeight <= height - margins;
        };
        const bool portraitFits = fits(portrait.width, portrait.height);
        const bool landscapeFits = fits(portrait.height, portrait.width);
        bool landscape = page.orientation == PaperOrientation::Landscape;
        if (page.orientation == PaperOrientation::Either) {
            // Portrait is preferred when both ways fit. When neither does, the page stays
            // portrait, and the refusal below quotes the portrait measurements.
            landscape = !portraitFits && landscapeFits;
        }
        pageWidth = landscape ? portrait.height : portrait.width;
        pageHeight = landscape ? portrait.width : portrait.height;
        // Only the orientation settled on counts: a drawing asked for in portrait is refused even
        // if it would fit in landscape. The message names the orientation just when the caller
        // fixed it, since otherwise both were tried.
        if (!(landscape ? landscapeFits : portraitFits)) {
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

// A PDF string of UTF-8 text: UTF-16BE with its byte order mark, in hex.
std::string PdfTextString(std::string_view text)
{
    // For example "A" gives <FEFF0041>. Hex digits need no escaping, whatever the name contains.
    std::string out = "<FEFF";
    for (std::size_t i = 0; i < text.size();) {
        // The loop has no increment of its own and depends on DecodeUtf8 moving `i` forward, past
        // undecodable bytes too. Those become the replacement character U+FFFD, so an ill-formed
        // name still gives a valid string.
        const auto decoded = DecodeUtf8(text, i);
        AppendUtf16Hex(out, decoded.value_or(U'\uFFFD'));
    }
    out += '>';
    return out;
}

std::string Deflate(std::string_view bytes)
{
    // compressBound gives the largest size the result can have. compress2 then overwrites `length`
    // with the real size, and the string is cut down to it.
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                  reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("cannot compress the PDF's font");
    }
    out.resize(length);
    return out;
}

// The page content deflated as it comes into a body kept aside.
class DeflatedBody {
public:
    explicit DeflatedBody(std::optional<std::string> scratchFolder) : body_(std::move(scratchFolder))
    {
        if (deflateInit(&stream_, kContentLevel) != Z_OK) {
            throw std::runtime_error("cannot start compressing the PDF");
        }
    }
    // Frees the memory that zlib allocated for the stream. A copied object would share that memory
    // and free it twice, hence the deleted copy operations.
    ~DeflatedBody() { deflateEnd(&stream_); }
    DeflatedBody(const DeflatedBody&) = delete;
    DeflatedBody& operator=(const DeflatedBody&) = delete;

    void Add(std::string_view bytes) { Run(bytes, Z_NO_FLUSH); }
    // Ends the compressed stream; its length in bytes.
    std::uint64_t End()
    {
        // To be called once, after the last Add: zlib takes no further input after Z_FINISH. The
        // length must be known before CopyTo, because the stream's dictionary states it ahead of
        // the data.
        Run({}, Z_FINISH);
        return length_;
    }
    void CopyTo(SinkBuffer& out) { body_.CopyTo(out); }

private:
    void Run(std::string_view bytes, int flush)
    {
        // zlib declares its input pointer without const, but deflate only reads through it.
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream_.avail_in = static_cast<uInt>(bytes.size());
        std::array<unsigned char, 1 << 15> chunk;
        for (;;) {
            stream_.next_out = chunk.data();
            stream_.avail_out = chunk.size();
            const int result = deflate(&stream_, flush);
            // Z_BUF_ERROR is deliberately not treated as a failure. deflate returns it when it can
            // make no progress, as for an empty piece with Z_NO_FLUSH, and the loop then ends by
            // the test below.
            if (result == Z_STREAM_ERROR) {
                throw std::runtime_error("cannot compress the PDF");
            }
            const std::size_t made = chunk.size() - stream_.avail_out;
            body_.Text().append(reinterpret_cast<const char*>(chunk.data()), made);
            length_ += made;
            // Output space left over, with the input used up, means that deflate has nothing more
            // to give for now. A completely filled chunk may hide more output, so the loop goes
            // round again. When finishing, just Z_STREAM_END counts as done.
            if (flush == Z_FINISH ? result == Z_STREAM_END
                                  : stream_.avail_in == 0 && stream_.avail_out != 0) {
                break;
            }
        }
        body_.Checkpoint();
    }

    BodyText body_;
    z_stream stream_{};
    // Counts compressed bytes, not the bytes passed to Add.
    std::uint64_t length_ = 0;
};

// The file's objects in the order written, each numbered in advance, and
// where each began.
class ObjectWriter {
public:
    explicit ObjectWriter(SinkBuffer& out) : out_(out) {}

    // Numbers start at 1, because entry 0 of the cross-reference table is reserved for the free
    // list. Taking a number before the object is written lets earlier objects refer to later ones.
    int Reserve() { return static_cast<int>(++count_); }
    void Put(std::string_view bytes)
    {
        out_.Text() += bytes;
        // written_ is the position in the file from which the cross-reference offsets are taken.
        // Bytes sent to out_ without being counted would shift the offset of each later object.
        written_ += bytes.size();
        out_.Checkpoint();
    }
    void Begin(int number)
    {
        // Objects may begin out of numerical order, so the table grows to the number at hand. If
        // object 5 comes first, it gets six slots, with slot 0 unused.
        if (offsets_.size() < static_cast<std::size_t>(number) + 1) {
            offsets_.resize(static_cast<std::size_t>(number) + 1, 0);
        }
        // The offset is taken before the "obj" line, where a reader expects the object to start.
        // The header is 15 bytes long, so the first object written has offset 15.
        offsets_[static_cast<std::size_t>(number)] = written_;
        Put(std::to_string(number) + " 0 obj\n");
    }
    void Object(int number, std::string_view dictionary)
    {
        Begin(number);
        Put(dictionary);
        Put("\nendobj\n");
    }
    void Stream(int number, std::string dictionary, std::string_view data)
    {
        Begin(number);
        // The caller passes the dictionary still open, without its closing brackets, so that the
        // length can be added here. The newline before "endstream" is not part of that length.
        dictionary += " /Length " + std::to_string(data.size()) + " >>\nstream\n";
        Put(dictionary);
        Put(data);
        Put("\nendstream\nendobj\n");
    }
    // The body copied in, as the stream of object `number`.
    void Stream(int number, std::string dictionary, DeflatedBody& body, std::uint64_t length)
    {
        Begin(number);
        dictionary += " /Length " + std::to_string(length) + " >>\nstream\n";
        Put(dictionary);
        out_.Checkpoint();
        body.CopyTo(out_);
        // CopyTo writes past Put, so the position is moved on by hand. `length` must be exactly
        // the number of bytes copied, or both the dictionary and all later offsets would be wrong.
        written_ += length;
        Put("\nendstream\nendobj\n");
    }
    // The cross-reference table and the trailer.
    void Finish(int root, int info)
    {
        const std::uint64_t xref = written_;
        std::string table = "xref\n0 " + std::to_string(count_ + 1) + "\n0000000000 65535 f \n";
        char line[32];
        for (std::size_t n = 1; n <= count_; ++n) {
            // Each entry must take exactly 20 bytes, because readers find entry n by
            // multiplication: ten digits, a space, five digits, a space, "n", a space and a
            // newline. The space before the newline is therefore not decoration.
            std::snprintf(line, sizeof line, "%010llu 00000 n \n",
                          static_cast<unsigned long long>(n < offsets_.size() ? offsets_[n] : 0));
            table += line;
        }
        table += "trailer\n<< /Size " + std::to_string(count_ + 1) + " /Root " +
                 std::to_string(root) + " 0 R /Info " + std::to_string(info) + " 0 R >>\n";
        table += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
        Put(table);
    }

private:
    SinkBuffer& out_;
    std::uint64_t written_ = 0;
    std::size_t count_ = 0;
    std::vector<std::uint64_t> offsets_;
};

std::string Reference(int number)
{
    return std::to_string(number) + " 0 R";
}

// Format does the independent work of one primitive, Append joins the pieces in drawing order, and
// Finish writes the file from what they gathered. Content stays in drawing units throughout, so
// the scale and the page can wait until the extent is known.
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
        // The resources are collected in a local object and saved into the piece, and no member is
        // changed. Calls for different primitives can thus run side by side.
        PdfResources used;
        AppendPdfContent(primitive, piece.parts[0], used);
        used.Save(piece.parts[1]);
    }

    void Append(StreamPiece& piece, const host::HostPrimitive& primitive,
                const std::string& operation) override
    {
        if (piece.failed) {
            // Whatever the failed attempt left is thrown away and the primitive is formatted again
            // here. If it fails again, the exception surfaces at this primitive's place in the
            // drawing.
            piece = StreamPiece{};
            Format(primitive, operation, piece);
        }
        MergeExtent(extent_, piece);
        PdfResources used;
        used.Load(piece.parts[1]);
        used_.Merge(used);
        // Deflate is one continuous stream, so the pieces must arrive here one at a time and in
        // drawing order.
        body_.Add(piece.parts[0]);
    }

    // The page is laid out from the head at Finish; nothing of it goes into
    // the content.
    void Begin(const DrawingHead&, SinkBuffer&) override {}

    void Finish(const DrawingHead& head, SinkBuffer& sink) override
    {
        // Refused before anything is written.
        const PageLayout layout =
            LayOutPage(extent_.Result(), {head.numerator, head.denominator}, head.unit, page_);
        // Comes after the layout, so a refused drawing throws before the compressed stream is
        // closed or a byte reaches the sink.
        const std::uint64_t bodyLength = body_.End();

        ObjectWriter file(sink);
        // These seven take the numbers 1 to 7; marks and the font's objects follow from 8 on. The
        // order of writing is different: the content, number 5, goes first.
        const int catalog = file.Reserve();
        const int pages = file.Reserve();
        const int pageObject = file.Reserve();
        const int before = file.Reserve();
        const int content = file.Reserve();
        const int after = file.Reserve();
        const int info = file.Reserve();
        // The comment line with four bytes above 127 is the customary sign that the file is
        // binary, so that transfer programs do not convert its line ends.
        file.Put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
        file.Stream(content, "<< /Filter /FlateDecode", body_, bodyLength);

        // The drawing's extent, centred on the page, a drawing unit taking
        // its paper millimetres.
        const double scale = layout.paperPerUnit * kPointsPerMillimetre;
        // Half of the free space goes on each side. A drawing 150 mm wide on a 210 mm page starts
        // 30 mm from the left, about 85.04 points.
        const double left = (layout.pageWidth - layout.drawingWidth) / 2.0 * kPointsPerMillimetre;
        const double bottom =
            (layout.pageHeight - layout.drawingHeight) / 2.0 * kPointsPerMillimetre;
        // "q" saves the graphics state, which the closing "Q" restores, and "1 J 1 j" sets round
        // line caps and joins.
        std::string transform = "q 1 J 1 j ";
        AppendPdfPrecise(transform, scale);
        transform += " 0 0 ";
        AppendPdfPrecise(transform, scale);
        transform += ' ';
        // Moves the extent's left edge to `left`. With a scale of 2, minX of 1000 and left of 30
        // the shift is -1970, and 1000 * 2 - 1970 = 30.
        AppendPdfPrecise(transform, left - layout.extent.minX * scale);
        transform += ' ';
        AppendPdfPrecise(transform, bottom - layout.extent.minY * scale);
        transform += " cm\n";
        file.Stream(before, "<<", transform);
        // The page reads the three content streams as one, and the leading newline keeps Q apart
        // from the last operator of the body.
        file.Stream(after, "<<", "\nQ\n");

        // Pens are stated in drawing units because the page transformation scales them too. At 2
        // mm per unit this is 0.5, so a 0.5 mm line is given as 0.25 units and comes out at 0.5 mm
        // on paper.
        const double unitsPerMillimetre = 1.0 / layout.paperPerUnit;
        std::string resources = "<< /ExtGState <<";
        for (int pen = 0; pen < kPdfPens; ++pen) {
            // used_.pens has one bit for each pen number, so pens that the content never selects
            // are not defined.
            if ((used_.pens & (1u << pen)) == 0) {
                continue;
            }
            // A pen number combines line type and width: the first kPdfLineTypes pens are thin,
            // the next ones repeat the same types at the legend's width. Pen kPdfLineTypes + 2 is
            // line type 2, drawn with the legend width.
            const LineType& type = LineTypes()[static_cast<std::size_t>(pen % kPdfLineTypes)];
            resources += " /P" + std::to_string(pen) + " << /Type /ExtGState /LW ";
            AppendPdfPrecise(resources, (pen >= kPdfLineTypes ? kLegendLineMillimetres
                                                              : kThinLineMillimetres) *
                                            unitsPerMillimetre);
            resources += " /D [[";
            for (std::size_t i = 0; i < type.pattern.size(); ++i) {
                resources += i == 0 ? "" : " ";
                // PDF dash lengths alternate between drawn and blank and may not be negative, so
                // any sign in the pattern is dropped. An empty pattern leaves an empty array,
                // which is a solid line.
                AppendPdfPrecise(resources, std::abs(type.pattern[i]) * unitsPerMillimetre);
            }
            resources += "] 0] >>";
        }
        resources += " >>";
        std::vector<std::pair<std::string, int>> marks;
        if (!used_.markSizes.empty()) {
            resources += " /XObject <<";
            for (const double size : used_.markSizes) {
                // The entries follow the order of used_.markSizes, and the loop that draws the
                // marks finds each size again by its index. The set must not change in between.
                marks.emplace_back(MarkFormName(size), file.Reserve());
                resources += " /" + marks.back().first + ' ' + Reference(marks.back().second);
            }
            resources += " >>";
        }
        // Zero stands for a drawing without text, which is unambiguous because Reserve never
        // returns it.
        int font = 0;
        if (!used_.glyphs.empty()) {
            font = file.Reserve();
            resources += " /Font << /F0 " + Reference(font) + " >>";
        }
        resources += " >>";

        // Held back until here because the page dictionary includes the resources, which refer to
        // the numbers reserved for marks and font.
        file.Object(catalog, "<< /Type /Catalog /Pages " + Reference(pages) + " >>");
        file.Object(pages, "<< /Type /Pages /Kids [" + Reference(pageObject) + "] /Count 1 >>");
        std::string pageDictionary = "<< /Type /Page /Parent " + Reference(pages) +
                                     " /MediaBox [0 0 ";
        AppendPdfNumber(pageDictionary, layout.pageWidth * kPointsPerMillimetre);
        pageDictionary += ' ';
        AppendPdfNumber(pageDictionary, layout.pageHeight * kPointsPerMillimetre);
        pageDictionary += "] /Resources " + resources + " /Contents [" + Reference(before) + ' ' +
                          Reference(content) + ' ' + Reference(after) + "] >>";
        file.Object(pageObject, pageDictionary);
        file.Object(info, "<< /Title " + PdfTextString(head.name) +
                              " /Creator (Quillane) /Producer (Quillane) >>");

        // A mark's cross (MarkShape.h), drawn with the pen in use.
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const double size = *std::next(used_.markSizes.begin(), static_cast<long>(i));
            // The smallest half width is a paper size, so it is converted to drawing units before
            // being compared with the mark's own size.
            const double half = MarkHalfWidth(size, kSmallestMarkHalfMillimetres * unitsPerMillimetre);
            std::string box;
            // A form is clipped to its box. The box reaches twice the half width from the centre
            // on each side, which leaves room around the strokes for the width of the pen.
            AppendPdfPrecise(box, half * 2.0);
            std::string minus = "-" + box;
            // A size so small that it is printed as "0" would otherwise give "-0".
            if (box == "0") {
                minus = "0";
            }
            std::string strokes;
            // The cross is drawn around the origin, so one form serves all marks of its size. The
            // strokes are gathered into one path and drawn by the single "S" at the end.
            for (const MarkStroke& stroke : MarkStrokes(host::HostPoint(0.0, 0.0), half)) {
                AppendPdfPrecise(strokes, stroke.from.X());
                strokes += ' ';
                AppendPdfPrecise(strokes, stroke.from.Y());
                strokes += " m ";
                AppendPdfPrecise(strokes, stroke.to.X());
                strokes += ' ';
                AppendPdfPrecise(strokes, stroke.to.Y());
                strokes += " l ";
            }
            strokes += "S\n";
            file.Stream(marks[i].second,
                        "<< /Type /XObject /Subtype /Form /BBox [" + minus + ' ' + minus + ' ' +
                            box + ' ' + box + "] /Resources << >>",
                        strokes);
        }
        if (font != 0) {
            WriteFont(file, font);
        }
        // Must come last, since the table needs the offset of each object, including those that
        // WriteFont reserves for itself.
        file.Finish(catalog, info);
    }

private:
    // The text's font: a composite font over IPA Gothic's TrueType outlines,
    // its codes the glyph ids, with only the glyphs used.
    void WriteFont(ObjectWriter& file, int type0)
    {
        const PdfFontFile& font = PdfTextFont();
        std::set<std::uint16_t> glyphs;
        for (const auto& [glyph, c] : used_.glyphs) {
            // Leaves the distinct glyph ids in ascending order, without the characters they stand
            // for. The name tag, the widths and the subset all work from this same set.
            glyphs.insert(glyph);
        }
        const std::string name = SubsetTag(glyphs) + "+" + font.PostScriptName();
        const int cidFont = file.Reserve();
        const int descriptor = file.Reserve();
        const int fontFile = file.Reserve();
        const int toUnicode = file.Reserve();
        // With Identity-H and the identity map below, the two-byte codes in the content are glyph
        // ids. The subset must therefore keep the font's glyph numbering. The ToUnicode map leads
        // back to characters, so that text can be searched and copied.
        file.Object(type0, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                               " /Encoding /Identity-H /DescendantFonts [" + Reference(cidFont) +
                               "] /ToUnicode " + Reference(toUnicode) + " >>");
        // Widths are in thousandths of the font size. /DW is the width for glyphs that /W does not
        // list.
        file.Object(cidFont, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity)"
                                 " /Supplement 0 >> /FontDescriptor " +
                                 Reference(descriptor) + " /DW 1000 /W " +
                                 GlyphWidths(font, glyphs) + " /CIDToGIDMap /Identity >>");
        const PdfFontFile::Metrics& metrics = font.FontMetrics();
        std::string description = "<< /Type /FontDescriptor /FontName /" + name +
                                  " /Flags 4 /FontBBox [";
        for (const double value : {metrics.minX, metrics.minY, metrics.maxX, metrics.maxY}) {
            AppendPdfInteger(description, std::lround(value));
            description += ' ';
        }
        description += "] /ItalicAngle 0 /Ascent ";
        AppendPdfInteger(description, std::lround(metrics.ascent));
        description += " /Descent ";
        AppendPdfInteger(description, std::lround(metrics.descent));
        description += " /CapHeight ";
        AppendPdfInteger(description, std::lround(metrics.capHeight));
        description += " /StemV 80 /FontFile2 " + Reference(fontFile) + " >>";
        file.Object(descriptor, description);
        const std::string subset = font.Subset(glyphs);
        // /Length1 is the size of the font before compression, while Stream adds /Length for the
        // compressed bytes. That is why the subset is kept in a variable rather than deflated in
        // one go.
        file.Stream(fontFile,
                    "<< /Filter /FlateDecode /Length1 " + std::to_string(subset.size()),
                    Deflate(subset));
        file.Stream(toUnicode, "<< /Filter /FlateDecode", Deflate(ToUnicodeMap(used_.glyphs)));
    }

    PageOptions page_;
    DeflatedBody body_;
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
    // The layout is thrown away; what matters is whether it throws. Finish uses the same function,
    // so the two cannot disagree for the same extent, scale, unit and page.
    LayOutPage(DrawingExtent(document), document.MapScale(), document.Units(), page);
}

std::string DrawingToPdf(const BuiltinDocument& document, const PageOptions& page)
{
    // Refuses an oversized drawing before its content is formatted and compressed, rather than at
    // the end when Finish would find out.
    CheckDrawingFitsPage(document, page);
    PdfStream stream(std::nullopt, page);
    return DocumentText(stream, document);
}

} // namespace quillane::cad

// The shared parts of the PDF files this program writes.
#include "cad/pdf/PdfFile.h"

#include "base/Utf8.h"
#include "cad/look/LineStyle.h"
#include "cad/look/MarkShape.h"
#include "cad/look/PaperStyle.h"
#include "cad/pdf/PdfFont.h"
#include "cad/pdf/PdfSyntax.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <stdexcept>

namespace quillane::cad {

// Provides the building blocks of a PDF file: text strings, compressed bodies, numbered objects,
// page resources and the embedded font. ObjectWriter notes the byte offset at which each object
// begins, and its Finish turns these into the cross-reference table, so it comes after all
// objects. DeflatedBody compresses content as it arrives and can switch from its own store to the
// output itself. ContentResources::Dictionary reserves numbers for marks and font, and WriteMarks
// and WritePdfFont fill them in afterwards. Strings are written as UTF-16 in hexadecimal behind a
// byte order mark, malformed input as U+FFFD.
std::string PdfTextString(std::string_view text)
{
    std::string out = "<FEFF";
    for (std::size_t i = 0; i < text.size();) {
        const auto decoded = DecodeUtf8(text, i);
        AppendUtf16Hex(out, decoded.value_or(U'\uFFFD'));
    }
    out += '>';
    return out;
}

std::string Deflate(std::string_view bytes)
{
    // Goes in as the room available, an upper bound for the compressed size, and comes back as the
    // size used, to which the string is then cut.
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

DeflatedBody::DeflatedBody(std::optional<std::string> scratchFolder, int level)
    : body_(std::move(scratchFolder))
{
    // Throwing here skips the destructor, so deflateEnd is not called for a stream that was never
    // set up.
    if (deflateInit(&stream_, level) != Z_OK) {
        throw std::runtime_error("cannot start compressing the PDF");
    }
}

DeflatedBody::~DeflatedBody()
{
    deflateEnd(&stream_);
}

// Feeds bytes to the compressor and passes on whatever it releases, which may be nothing yet, as
// deflate holds data back until Z_FINISH.
void DeflatedBody::Run(std::string_view bytes, int flush)
{
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream_.avail_in = static_cast<uInt>(bytes.size());
    std::array<unsigned char, 1 << 15> chunk;
    for (;;) {
        stream_.next_out = chunk.data();
        stream_.avail_out = chunk.size();
        const int result = deflate(&stream_, flush);
        // Z_BUF_ERROR is no failure: it only says that no progress was possible, as when the
        // previous round filled the chunk exactly and nothing was left.
        if (result == Z_STREAM_ERROR) {
            throw std::runtime_error("cannot compress the PDF");
        }
        const std::size_t made = chunk.size() - stream_.avail_out;
        (straight_ ? out_->Text() : body_.Text())
            .append(reinterpret_cast<const char*>(chunk.data()), made);
        // Counts compressed bytes wherever they go, since the stream's /Length needs their total.
        length_ += made;
        if (straight_) {
            out_->Checkpoint();
        }
        // When finishing, only Z_STREAM_END means that all is out. Otherwise the input must be
        // used up and the chunk not full, as a full one may leave output waiting inside deflate.
        if (flush == Z_FINISH ? result == Z_STREAM_END
                              : stream_.avail_in == 0 && stream_.avail_out != 0) {
            break;
        }
    }
    if (!straight_ && out_ != nullptr && body_.Text().size() >= body_.InMemory()) {
        // start_ writes what precedes the content, so it has to run before the held bytes are
        // moved over. From then on each chunk goes directly to the output.
        start_();
        out_->Text() += body_.Text();
        // Swapping with an empty string gives the memory back, which clear() need not do.
        std::string().swap(body_.Text());
        straight_ = true;
        out_->Checkpoint();
    }
    if (!straight_) {
        body_.Checkpoint();
    }
}

void ObjectWriter::Put(std::string_view bytes)
{
    out_.Text() += bytes;
    // Offsets come from this running count and not from the buffer's size; bytes that reach the
    // output by another way have to be added to it separately.
    written_ += bytes.size();
    out_.Checkpoint();
}

void ObjectWriter::Begin(int number)
{
    // Objects may be written in any order, so the table grows to the highest number begun. The
    // number is the index: object 5 needs six entries, entry 0 being unused.
    if (offsets_.size() < static_cast<std::size_t>(number) + 1) {
        offsets_.resize(static_cast<std::size_t>(number) + 1, 0);
    }
    offsets_[static_cast<std::size_t>(number)] = written_;
    Put(std::to_string(number) + " 0 obj\n");
}

void ObjectWriter::Object(int number, std::string_view dictionary)
{
    Begin(number);
    Put(dictionary);
    Put("\nendobj\n");
}

// The dictionary comes without its closing brackets, which are added after /Length: "<<" with
// three bytes of data becomes "<< /Length 3 >>".
void ObjectWriter::Stream(int number, std::string dictionary, std::string_view data)
{
    Begin(number);
    dictionary += " /Length " + std::to_string(data.size()) + " >>\nstream\n";
    Put(dictionary);
    Put(data);
    Put("\nendstream\nendobj\n");
}

void ObjectWriter::Stream(int number, std::string dictionary, DeflatedBody& body,
                          std::uint64_t length)
{
    Begin(number);
    dictionary += " /Length " + std::to_string(length) + " >>\nstream\n";
    Put(dictionary);
    out_.Checkpoint();
    body.CopyTo(out_);
    // CopyTo bypasses Put, so the count is made up here. A length differing from the bytes copied
    // would falsify /Length and the offset of each object begun later.
    written_ += length;
    Put("\nendstream\nendobj\n");
}

void ObjectWriter::Finish(int root, int info)
{
    // Taken before the table is put, as startxref must point at the word xref.
    const std::uint64_t xref = written_;
    std::string table = "xref\n0 " + std::to_string(count_ + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (std::size_t n = 1; n <= count_; ++n) {
        // Entries are 20 bytes each, as the format demands, hence the blank before the line break:
        // offset 15 gives "0000000015 00000 n ".
        std::snprintf(line, sizeof line, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(n < offsets_.size() ? offsets_[n] : 0));
        table += line;
    }
    table += "trailer\n<< /Size " + std::to_string(count_ + 1) + " /Root " +
             std::to_string(root) + " 0 R /Info " + std::to_string(info) + " 0 R >>\n";
    table += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    Put(table);
}

std::string PdfReference(int number)
{
    return std::to_string(number) + " 0 R";
}

// To be called once per instance, as marks_ grows with each call and WriteMarks pairs it with the
// sizes by position.
std::string ContentResources::Dictionary(ObjectWriter& file, int font)
{
    std::string resources = "<< /ExtGState <<";
    for (int pen = 0; pen < kPdfPens; ++pen) {
        if ((used_.pens & (1u << pen)) == 0) {
            continue;
        }
        const LineType& type = LineTypes()[static_cast<std::size_t>(pen % kPdfLineTypes)];
        resources += " /P" + std::to_string(pen) + " << /Type /ExtGState /LW ";
        // Paper millimetres become drawing units, since the page's transformation scales them
        // back: at 0.1 units per millimetre a 0.25 mm line is 0.025 wide. Pen 7 is line type 2 at
        // the accompanying line's width.
        AppendPdfPrecise(resources,
                         (pen >= kPdfLineTypes ? kLegendLineMillimetres : kThinLineMillimetres) *
                             unitsPerMillimetre_);
        resources += " /D [[";
        for (std::size_t i = 0; i < type.pattern.size(); ++i) {
            resources += i == 0 ? "" : " ";
            // PDF takes no negative dash lengths; dash and gap alternate by position. An empty
            // pattern gives an empty array, a solid line.
            AppendPdfPrecise(resources, std::abs(type.pattern[i]) * unitsPerMillimetre_);
        }
        resources += "] 0] >>";
    }
    resources += " >>";
    if (!used_.markSizes.empty()) {
        resources += " /XObject <<";
        for (const double size : used_.markSizes) {
            marks_.emplace_back(MarkFormName(size), file.Reserve());
            resources += " /" + marks_.back().first + ' ' + PdfReference(marks_.back().second);
        }
        resources += " >>";
    }
    if (!used_.glyphs.empty()) {
        // A font number passed in is used as it is; otherwise one is reserved. Without glyphs
        // font_ is not set here, and no font is named.
        font_ = font != 0 ? font : file.Reserve();
        resources += " /Font << /F0 " + PdfReference(font_) + " >>";
    }
    resources += " >>";
    return resources;
}

void ContentResources::WriteMarks(ObjectWriter& file) const
{
    // A mark's cross (MarkShape.h), drawn with the pen in use.
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        // marks_ was filled in the order of this set, so the i-th size belongs to the i-th form.
        const double size = *std::next(used_.markSizes.begin(), static_cast<long>(i));
        const double half =
            MarkHalfWidth(size, kSmallestMarkHalfMillimetres * unitsPerMillimetre_);
        std::string box;
        // The box reaches twice the half width to each side, since a form is clipped to its box
        // and the strokes have a width of their own.
        AppendPdfPrecise(box, half * 2.0);
        std::string minus = "-" + box;
        // Avoids writing "-0" for a size that rounds to nothing.
        if (box == "0") {
            minus = "0";
        }
        std::string strokes;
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
        file.Stream(marks_[i].second,
                    "<< /Type /XObject /Subtype /Form /BBox [" + minus + ' ' + minus + ' ' + box +
                        ' ' + box + "] /Resources << >>",
                    strokes);
    }
}

void WritePdfFont(ObjectWriter& file, int type0,
                  const std::unordered_map<std::uint16_t, char32_t>& used)
{
    const PdfFontFile& font = PdfTextFont();
    // Sorted, so that tag, widths and subset do not depend on the hash map's order.
    std::set<std::uint16_t> glyphs;
    for (const auto& [glyph, c] : used) {
        glyphs.insert(glyph);
    }
    const std::string name = SubsetTag(glyphs) + "+" + font.PostScriptName();
    const int cidFont = file.Reserve();
    const int descriptor = file.Reserve();
    const int fontFile = file.Reserve();
    const int toUnicode = file.Reserve();
    // Identity-H and the identity map below make each two-byte code in the content a glyph id, so
    // the subset has to keep the font's numbering.
    file.Object(type0, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                           " /Encoding /Identity-H /DescendantFonts [" + PdfReference(cidFont) +
                           "] /ToUnicode " + PdfReference(toUnicode) + " >>");
    file.Object(cidFont, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                             " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity)"
                             " /Supplement 0 >> /FontDescriptor " +
                             PdfReference(descriptor) + " /DW 1000 /W " +
                             GlyphWidths(font, glyphs) + " /CIDToGIDMap /Identity >>");
    const PdfFontFile::Metrics& metrics = font.FontMetrics();
    std::string description =
        "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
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
    description += " /StemV 80 /FontFile2 " + PdfReference(fontFile) + " >>";
    file.Object(descriptor, description);
    const std::string subset = font.Subset(glyphs);
    // /Length1 is the font's size before compression; Stream adds the compressed one as /Length.
    file.Stream(fontFile, "<< /Filter /FlateDecode /Length1 " + std::to_string(subset.size()),
                Deflate(subset));
    // Maps glyph ids back to characters, so that text can be searched and copied.
    file.Stream(toUnicode, "<< /Filter /FlateDecode", Deflate(ToUnicodeMap(used)));
}

} // namespace quillane::cad

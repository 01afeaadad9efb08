// The parts of a PDF file that every PDF this program writes shares: the
// objects numbered in advance and the cross-reference table, content
// deflated as it comes, text strings, the embedded font, and the resources
// (pens, marks, font) of content made by cad/pdf/PdfContent.h.
#pragma once

#include "cad/pdf/PdfContent.h"
#include "cad/stream/DrawingStream.h"

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillane::cad {

inline constexpr double kPointsPerMillimetre = 72.0 / 25.4;

// A PDF string of UTF-8 text: UTF-16BE with its byte order mark, in hex.
std::string PdfTextString(std::string_view text);

// `bytes` deflated at the best compression (fonts, small streams).
std::string Deflate(std::string_view bytes);

// Content deflated as it comes into a body kept aside (in a scratch file in
// `scratchFolder` once it grows; in memory without one).
class DeflatedBody {
public:
    // `level`: zlib's compression level; content is most of a file's bytes
    // and of the time spent on it, so fast rather than small by default.
    explicit DeflatedBody(std::optional<std::string> scratchFolder, int level = 1);
    ~DeflatedBody();
    DeflatedBody(const DeflatedBody&) = delete;
    DeflatedBody& operator=(const DeflatedBody&) = delete;

    void Add(std::string_view bytes) { Run(bytes, Z_NO_FLUSH); }
    // Ends the compressed stream; its length in bytes.
    std::uint64_t End()
    {
        Run({}, Z_FINISH);
        return length_;
    }
    void CopyTo(SinkBuffer& out) { body_.CopyTo(out); }
    // From the moment the deflated text would go on to the scratch file it
    // goes straight to `out` instead, `start` first writing to `out` what
    // stands before it in the file: a large body is written once, not kept
    // aside and copied in. A body without a scratch file stays in memory.
    void StraightOnceLarge(SinkBuffer& out, std::function<void()> start)
    {
        if (body_.HasScratch()) {
            out_ = &out;
            start_ = std::move(start);
        }
    }
    // Whether the body went straight to its file (all of it after End).
    bool Straight() const { return straight_; }

private:
    void Run(std::string_view bytes, int flush);

    BodyText body_;
    SinkBuffer* out_ = nullptr;
    std::function<void()> start_;
    bool straight_ = false;
    z_stream stream_{};
    std::uint64_t length_ = 0;
};

// The file's objects in the order written, each numbered in advance, and
// where each began.
class ObjectWriter {
public:
    explicit ObjectWriter(SinkBuffer& out) : out_(out) {}

    int Reserve() { return static_cast<int>(++count_); }
    void Put(std::string_view bytes);
    void Begin(int number);
    void Object(int number, std::string_view dictionary);
    void Stream(int number, std::string dictionary, std::string_view data);
    // The body copied in, as the stream of object `number`.
    void Stream(int number, std::string dictionary, DeflatedBody& body, std::uint64_t length);
    // Bytes written so far; `bytes` more written to the file past the
    // writer (a body that went straight to it).
    std::uint64_t Written() const { return written_; }
    void Wrote(std::uint64_t bytes) { written_ += bytes; }
    // The cross-reference table and the trailer.
    void Finish(int root, int info);

private:
    SinkBuffer& out_;
    std::uint64_t written_ = 0;
    std::size_t count_ = 0;
    std::vector<std::uint64_t> offsets_;
};

std::string PdfReference(int number);

// The resources of content made by AppendPdfContent at a scale where one
// paper millimetre is `unitsPerMillimetre` content units: the pens' widths
// and dashes, a form per mark size (reserved in `file`, to be written by
// WriteMarks) and the font (reserved when text is used, to be written by
// WritePdfFont). Made in two steps, so that a writer keeps its objects in
// the order it chose.
class ContentResources {
public:
    ContentResources(const PdfResources& used, double unitsPerMillimetre)
        : used_(used), unitsPerMillimetre_(unitsPerMillimetre)
    {
    }
    // The resource dictionary "<< ... >>". `font`: the font object to use
    // (0: one is reserved when text is used).
    std::string Dictionary(ObjectWriter& file, int font = 0);
    // The font object of the dictionary; 0 when it uses none.
    int Font() const { return font_; }
    // The forms of the marks.
    void WriteMarks(ObjectWriter& file) const;

private:
    const PdfResources& used_;
    double unitsPerMillimetre_;
    std::vector<std::pair<std::string, int>> marks_;
    int font_ = 0;
};

// The text's font as object `type0`: a composite font over IPA Gothic's
// TrueType outlines, its codes the glyph ids, with only the glyphs used.
void WritePdfFont(ObjectWriter& file, int type0,
                  const std::unordered_map<std::uint16_t, char32_t>& glyphs);

} // namespace quillane::cad

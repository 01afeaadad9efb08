// Reading IPA Gothic and cutting it down to the glyphs a page uses. FreeType
// reads the character map and the advances; the subset is made from the
// font's own tables, which stay as they are but for the glyph outlines and
// their offsets.
#include "cad/pdf/PdfFont.h"

#include "cad/pdf/PdfSyntax.h"

#include "base/TextRules.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quillane::cad {

namespace {

// The bounds check here covers the big-endian reads of S16 and U32 too, since both go through this
// function. A table that ends too early therefore raises an exception instead of reading past the
// buffer.
std::uint16_t U16(std::string_view bytes, std::size_t at)
{
    if (at + 2 > bytes.size()) {
        throw std::runtime_error("truncated font table");
    }
    return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

// The same 16 bits taken as two's complement: 0xFFFF reads as -1, which is how a composite glyph's
// contour count shows itself in Subset.
std::int16_t S16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::int16_t>(U16(bytes, at));
}

std::uint32_t U32(std::string_view bytes, std::size_t at)
{
    return (static_cast<std::uint32_t>(U16(bytes, at)) << 16) | U16(bytes, at + 2);
}

void PutU16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
}

void PutU32(std::string& out, std::uint32_t value)
{
    PutU16(out, static_cast<std::uint16_t>(value >> 16));
    PutU16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}

// Overwrites in place and checks no bounds, so the caller must know that both bytes exist; SetU32
// needs four in the same way.
void SetU16(std::string& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
}

void SetU32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    SetU16(bytes, at, static_cast<std::uint16_t>(value >> 16));
    SetU16(bytes, at + 2, static_cast<std::uint16_t>(value & 0xFFFF));
}

// The sum of a table's big-endian 32-bit words, the last one padded.
std::uint32_t CheckSum(std::string_view bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Bytes past the end count as zero, so a table gives the same sum before and after it
            // is padded to four bytes. A 5-byte table adds its last byte as the top byte of a
            // second word.
            word = (word << 8) | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        // The sum wraps modulo 2^32, as the font format defines it.
        sum += word;
    }
    return sum;
}

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// Tables that the glyphs on a page do not need: the character maps (the
// PDF's codes are glyph ids), glyph names and glyph substitution.
bool LeftOut(std::string_view tag)
{
    return tag == "cmap" || tag == "GSUB" || tag == "GPOS" || tag == "GDEF" || tag == "kern" ||
           tag == "DSIG" || tag == "EBDT" || tag == "EBLC" || tag == "EBSC" || tag == "morx" ||
           tag == "mort" || tag == "feat" || tag == "JSTF" || tag == "BASE" || tag == "hdmx" ||
           tag == "LTSH" || tag == "VDMX" || tag == "PCLT" || tag == "vhea" || tag == "vmtx";
}

} // namespace

// Fills the object in two passes over the same bytes: the table directory and metrics are read by
// hand, then FreeType supplies the character map, advances and name. No FreeType handle outlives
// the constructor, so the const methods work on plain members alone.
PdfFontFile::PdfFontFile(const std::string& path)
{
    const auto fail = [&](const std::string& why) -> std::runtime_error {
        return std::runtime_error("cannot use the font " + path + ": " + why);
    };
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw fail("it cannot be read");
        }
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            throw fail("it cannot be read");
        }
    }
    try {
        const std::string_view all = bytes_;
        const std::uint32_t version = U32(all, 0);
        if (version != 0x00010000 && version != 0x74727565) { // 'true'
            throw fail("it is no TrueType font");
        }
        const std::uint16_t count = U16(all, 4);
        for (std::uint16_t i = 0; i < count; ++i) {
            // The directory starts after a 12-byte header and has 16 bytes per table: tag, check
            // sum, offset, length. Table 2 thus starts at byte 44, with its offset at 52 and its
            // length at 56.
            const std::size_t entry = 12 + 16u * i;
            Table table{U32(all, entry + 8), U32(all, entry + 12)};
            // Added in 64 bits, because two large 32-bit values could wrap and pass the test.
            // TableBytes relies on this check when it cuts its views.
            if (static_cast<std::uint64_t>(table.offset) + table.length > bytes_.size()) {
                throw fail("a table lies beyond its end");
            }
            tables_.emplace_back(std::string(all.substr(entry, 4)), table);
        }
        for (const char* tag : {"head", "maxp", "hhea", "hmtx", "loca", "glyf"}) {
            if (Find(tag) == nullptr) {
                throw fail(std::string("it has no ") + tag + " table");
            }
        }
        const std::string_view head = TableBytes("head");
        unitsPerEm_ = U16(head, 18);
        // Zero means that loca holds 16-bit offsets stored halved; otherwise they are full 32-bit
        // offsets.
        longOffsets_ = S16(head, 50) != 0;
        glyphCount_ = U16(TableBytes("maxp"), 4);
        // unitsPerEm_ is a divisor in scaled and in AdvanceOf, so zero must be refused before
        // either runs.
        if (unitsPerEm_ <= 0.0 || glyphCount_ == 0) {
            throw fail("its head or maxp table is broken");
        }
        // Font units to thousandths of the em: with 2048 units per em, 1024 becomes 500.
        const auto scaled = [&](double units) { return units * 1000.0 / unitsPerEm_; };
        metrics_.minX = scaled(S16(head, 36));
        metrics_.minY = scaled(S16(head, 38));
        metrics_.maxX = scaled(S16(head, 40));
        metrics_.maxY = scaled(S16(head, 42));
        const std::string_view hhea = TableBytes("hhea");
        metrics_.ascent = scaled(S16(hhea, 4));
        metrics_.descent = scaled(S16(hhea, 6));
        metrics_.capHeight = metrics_.ascent;
        // The capital height exists only from version 2 of the OS/2 table, at bytes 88 and 89. An
        // absent, short or older table leaves the ascent in its place.
        if (const std::string_view os2 = TableBytes("OS/2"); os2.size() >= 90 && U16(os2, 0) >= 2) {
            metrics_.capHeight = scaled(S16(os2, 88));
        }
    } catch (const std::runtime_error& e) {
        // Errors made by fail already name the font and pass through unchanged; those from U16,
        // such as a truncated table, get the path added below.
        if (std::string_view(e.what()).starts_with("cannot use the font")) {
            throw;
        }
        throw fail(e.what());
    }

    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        throw fail("FreeType cannot start");
    }
    const std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(rawLibrary);
    FT_Face rawFace = nullptr;
    // FreeType reads from this buffer without copying it, so bytes_ must stay unchanged until the
    // face is closed.
    if (FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte*>(bytes_.data()),
                           static_cast<FT_Long>(bytes_.size()), 0, &rawFace) != 0) {
        throw fail("FreeType cannot read it");
    }
    // Declared after the library so that it is destroyed first; closing the library would
    // otherwise release the face before its own deleter ran.
    const std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);
    if (FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0) {
        throw fail("it has no Unicode character map");
    }
    FT_UInt glyph = 0;
    // FreeType sets glyph to 0 when the character map is exhausted, which ends the loop.
    for (FT_ULong c = FT_Get_First_Char(face.get(), &glyph); glyph != 0;
         c = FT_Get_Next_Char(face.get(), c, &glyph)) {
        // Ids at or beyond the glyph count are dropped, so a stored id fits 16 bits and has an
        // entry in advances_.
        if (glyph < glyphCount_) {
            glyphs_.emplace(static_cast<char32_t>(c), static_cast<std::uint16_t>(glyph));
        }
    }
    std::vector<FT_Fixed> advances(glyphCount_);
    // Without scaling the advances come in font units, and no character size has to be set on the
    // face first.
    if (FT_Get_Advances(face.get(), 0, glyphCount_, FT_LOAD_NO_SCALE, advances.data()) != 0) {
        throw fail("its advances cannot be read");
    }
    advances_.reserve(glyphCount_);
    for (const FT_Fixed advance : advances) {
        advances_.push_back(static_cast<std::uint16_t>(std::clamp<FT_Fixed>(advance, 0, 0xFFFF)));
    }
    if (const char* name = FT_Get_Postscript_Name(face.get())) {
        postScriptName_ = name;
    }
    // A name fit for a PDF name object: letters, digits and a few marks.
    std::erase_if(postScriptName_, [](char c) {
        return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_');
    });
    // Covers both a font without a PostScript name and a name whose characters were all removed
    // above.
    if (postScriptName_.empty()) {
        postScriptName_ = "Font";
    }
}

// Returns the first entry with this tag, or null. The pointer leads into tables_, which does not
// change once the constructor has filled it.
const PdfFontFile::Table* PdfFontFile::Find(std::string_view tag) const
{
    for (const auto& [name, table] : tables_) {
        if (name == tag) {
            return &table;
        }
    }
    return nullptr;
}

std::string_view PdfFontFile::TableBytes(std::string_view tag) const
{
    const Table* table = Find(tag);
    if (table == nullptr) {
        // An absent table gives an empty view, so an optional table can be tested by its size, and
        // a U16 read of it throws.
        return {};
    }
    return std::string_view(bytes_).substr(table->offset, table->length);
}

std::uint16_t PdfFontFile::GlyphOf(char32_t c) const
{
    const auto found = glyphs_.find(c);
    return found == glyphs_.end() ? 0 : found->second;
}

double PdfFontFile::AdvanceOf(std::uint16_t glyph) const
{
    return glyph < advances_.size() ? advances_[glyph] * 1000.0 / unitsPerEm_ : 0.0;
}

// Works in three stages: find the glyphs to keep, rebuild glyf and loca around them, then write a
// new font file with fresh offsets and check sums. Throws std::runtime_error when the glyph
// offsets or a composite outline are broken.
std::string PdfFontFile::Subset(const std::set<std::uint16_t>& used) const
{
    const std::string_view loca = TableBytes("loca");
    const std::string_view glyf = TableBytes("glyf");
    const auto glyphBytes = [&](std::uint16_t g) -> std::string_view {
        // A glyph's outline runs from its own loca entry to the next one, so equal entries mean an
        // empty glyph. In the short form a stored 150 stands for byte 300.
        const std::uint32_t begin = longOffsets_ ? U32(loca, 4u * g) : 2u * U16(loca, 2u * g);
        const std::uint32_t end =
            longOffsets_ ? U32(loca, 4u * (g + 1u)) : 2u * U16(loca, 2u * (g + 1u));
        if (end < begin || end > glyf.size()) {
            throw std::runtime_error("broken glyph offsets in the font");
        }
        return glyf.substr(begin, end - begin);
    };

    // The glyphs kept: those used, the missing glyph, and every component of
    // a composite glyph kept.
    std::vector<bool> keep(glyphCount_, false);
    std::vector<std::uint16_t> pending{0};
    for (const std::uint16_t g : used) {
        // Ids index keep directly, so one outside the font must not reach the list.
        if (g < glyphCount_) {
            pending.push_back(g);
        }
    }
    while (!pending.empty()) {
        const std::uint16_t g = pending.back();
        pending.pop_back();
        // A glyph may be reached from several composites, or from itself through a cycle; visiting
        // it once makes the walk end.
        if (keep[g]) {
            continue;
        }
        keep[g] = true;
        const std::string_view outline = glyphBytes(g);
        // Glyphs without an outline, such as a space, and simple glyphs have no components. A
        // negative contour count marks a composite.
        if (outline.size() < 10 || S16(outline, 0) >= 0) {
            continue;
        }
        // A composite glyph: its components follow the header.
        constexpr std::uint16_t kWords = 0x0001, kScale = 0x0008, kMore = 0x0020,
                                kXYScale = 0x0040, kTwoByTwo = 0x0080;
        // The header is ten bytes: the contour count and the four sides of the bounding box.
        std::size_t at = 10;
        for (;;) {
            const std::uint16_t flags = U16(outline, at);
            const std::uint16_t component = U16(outline, at + 2);
            if (component < glyphCount_) {
                pending.push_back(component);
            }
            // Each record has flags and a glyph id, then two offsets as words or bytes, then one,
            // two or four scale values of two bytes. Flags 0x0029 mean word offsets, one scale and
            // more to come: 4 + 4 + 2 = 10 bytes, so the next record starts at 20.
            at += 4 + ((flags & kWords) != 0 ? 4 : 2);
            if ((flags & kScale) != 0) {
                at += 2;
            } else if ((flags & kXYScale) != 0) {
                at += 4;
            } else if ((flags & kTwoByTwo) != 0) {
                at += 8;
            }
            // The last component has this flag clear. If it never clears, U16 throws once the
            // position passes the end of the outline.
            if ((flags & kMore) == 0) {
                break;
            }
        }
    }

    std::string newGlyf;
    std::string newLoca;
    for (std::uint16_t g = 0; g < glyphCount_; ++g) {
        // Each glyph gets an entry, kept or not; one left out shares its offset with the next and
        // so has zero length. If glyph 0 takes 50 bytes, padded to 52, and glyph 1 is dropped, the
        // entries are 0, 52, 52.
        PutU32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
        if (keep[g]) {
            newGlyf.append(glyphBytes(g));
            newGlyf.resize((newGlyf.size() + 3) & ~std::size_t{3}, '\0');
        }
    }
    // The closing entry gives the last glyph its end; loca has one entry more than there are
    // glyphs.
    PutU32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));

    // The tables written, in the order of their tags.
    std::vector<std::pair<std::string, std::string>> tables;
    for (const auto& [tag, table] : tables_) {
        if (LeftOut(tag)) {
            continue;
        }
        std::string bytes;
        if (tag == "glyf") {
            bytes = newGlyf;
        } else if (tag == "loca") {
            bytes = newLoca;
        } else {
            bytes = std::string(TableBytes(tag));
        }
        if (tag == "head" && bytes.size() >= 54) {
            // Must be zero before any sum is taken, both for the directory entry of this table and
            // for the whole file.
            SetU32(bytes, 8, 0);   // the font's check sum adjustment, set below
            // newLoca has four-byte entries whatever the source font used, so the flag must say
            // so.
            SetU16(bytes, 50, 1);  // long glyph offsets
        } else if (tag == "hmtx") {
            // The side bearings of glyphs left out are of no use; zero, they
            // compress to nearly nothing.
            const std::size_t metrics = U16(TableBytes("hhea"), 34);
            for (std::size_t g = 0; g < glyphCount_; ++g) {
                // The first `metrics` glyphs have an advance and a bearing, four bytes together;
                // later ones have a bearing only. With 3 metrics, glyph 1's bearing is at 6 and
                // glyph 4's at 12 + 2 = 14. Advances stay untouched.
                const std::size_t at = g < metrics ? 4 * g + 2 : 4 * metrics + 2 * (g - metrics);
                if (!keep[g] && at + 2 <= bytes.size()) {
                    SetU16(bytes, at, 0);
                }
            }
        } else if (tag == "post" && bytes.size() >= 32) {
            bytes.resize(32); // no glyph names
            // Version 3 declares a table without names, matching the cut to its 32-byte header.
            SetU32(bytes, 0, 0x00030000);
        }
        tables.emplace_back(tag, std::move(bytes));
    }
    std::sort(tables.begin(), tables.end());

    const auto count = static_cast<std::uint16_t>(tables.size());
    std::uint16_t power = 1;
    std::uint16_t log2 = 0;
    // Finds the largest power of two not above the count, for the header's binary search fields.
    // Ten tables give power 8 and log2 3, so the fields written are 128, 3 and 32.
    while (power * 2 <= count) {
        power = static_cast<std::uint16_t>(power * 2);
        ++log2;
    }
    std::string font;
    PutU32(font, 0x00010000);
    PutU16(font, count);
    PutU16(font, static_cast<std::uint16_t>(power * 16));
    PutU16(font, log2);
    PutU16(font, static_cast<std::uint16_t>(count * 16 - power * 16));
    // The first table follows the directory: with ten tables, at 12 + 160 = 172. This is a
    // multiple of four, which the padding below depends on.
    std::uint32_t offset = 12u + 16u * count;
    std::size_t headAt = 0;
    for (const auto& [tag, bytes] : tables) {
        font += tag;
        PutU32(font, CheckSum(bytes));
        PutU32(font, offset);
        PutU32(font, static_cast<std::uint32_t>(bytes.size()));
        // The directory records the true length, but the offset moves on by the padded one. This
        // rounding must match that of the loop that writes the tables.
        offset += static_cast<std::uint32_t>((bytes.size() + 3) & ~std::size_t{3});
    }
    for (const auto& [tag, bytes] : tables) {
        if (tag == "head") {
            headAt = font.size();
        }
        font += bytes;
        font.resize((font.size() + 3) & ~std::size_t{3}, '\0');
    }
    if (headAt != 0) {
        // With the field still zero the file sums to S; storing the constant minus S, modulo 2^32,
        // brings the total to the constant. This must come last, as a later change to the bytes
        // would upset the sum.
        SetU32(font, headAt + 8, 0xB1B0AFBAu - CheckSum(font));
    }
    return font;
}

const PdfFontFile& PdfTextFont()
{
    // The language makes this initialization safe between threads: callers arriving during the
    // first read wait for it.
    static const PdfFontFile font(kPdfTextFontFile);
    return font;
}

std::string ToUnicodeMap(const std::unordered_map<std::uint16_t, char32_t>& characters)
{
    std::vector<std::pair<std::uint16_t, char32_t>> sorted(characters.begin(), characters.end());
    // The hash map has no fixed order; sorting by glyph id makes the text depend on the entries
    // alone.
    std::sort(sorted.begin(), sorted.end());
    std::string out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (std::size_t i = 0; i < sorted.size(); i += 100) {
        // A bfchar block may hold at most 100 entries, so 250 glyphs are written as blocks of 100,
        // 100 and 50. An empty map writes none.
        const std::size_t n = std::min<std::size_t>(100, sorted.size() - i);
        AppendPdfInteger(out, static_cast<std::int64_t>(n));
        out += " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) {
            out += '<';
            AppendHex16(out, sorted[k].first);
            out += "> <";
            // Characters above U+FFFF take eight digits: U+1F600 is written as D83DDE00.
            AppendUtf16Hex(out, sorted[k].second);
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// Relies on the set's ascending order to find runs. Glyphs 5, 6 and 9 with widths 500, 600 and
// 1000 give [5 [500 600] 9 [1000]]; an empty set gives [].
std::string GlyphWidths(const PdfFontFile& font, const std::set<std::uint16_t>& used)
{
    std::string out = "[";
    std::optional<std::uint16_t> previous;
    for (const std::uint16_t g : used) {
        // The sum is made in int, so it does not wrap after glyph 65535.
        if (!previous || *previous + 1 != g) {
            if (previous) {
                out += "] ";
            }
            AppendPdfInteger(out, g);
            out += " [";
        } else {
            out += ' ';
        }
        AppendPdfNumber(out, font.AdvanceOf(g));
        previous = g;
    }
    // Closes the last run, which no following glyph has closed.
    if (previous) {
        out += ']';
    }
    out += ']';
    return out;
}

std::string SubsetTag(const std::set<std::uint16_t>& used)
{
    std::string bytes;
    for (const std::uint16_t g : used) {
        // Two bytes per id, in the set's ascending order, so the same glyphs give the same bytes
        // and thus the same tag.
        bytes += static_cast<char>(g >> 8);
        bytes += static_cast<char>(g & 0xFF);
    }
    // FNV-1a from a basis of its own (a digit short of the usual one), kept
    // so that a font's tag stays what the files written before carry.
    std::uint64_t hash = Fnv1a(bytes, 1469598103934665603ULL);
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        // Base-26 digits, lowest first: a hash of 27 would give BBAAAA.
        tag += static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag;
}

} // namespace quillane::cad

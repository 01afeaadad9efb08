// The font of a PDF's text: IPA Gothic, embedded as a composite font
// (Type0 over a CIDFontType2, Identity-H, glyph ids for character codes)
// with only the glyphs a page uses.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillane::cad {

// Where the font is read from; fonts-ipafont-gothic installs it there.
inline constexpr const char* kPdfTextFontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// One TrueType font read whole: the glyph of each character and each
// glyph's advance. Safe to use from several threads once made.
class PdfFontFile {
public:
    // Throws std::runtime_error naming the file when it cannot be read or
    // is no TrueType font with outlines.
    explicit PdfFontFile(const std::string& path);

    // The glyph id of a character; 0 (the missing glyph) for one the font
    // does not have.
    std::uint16_t GlyphOf(char32_t c) const;
    // A glyph's advance in thousandths of the em.
    double AdvanceOf(std::uint16_t glyph) const;
    std::uint16_t GlyphCount() const { return glyphCount_; }
    // The font's name without a subset tag ("IPAGothic").
    const std::string& PostScriptName() const { return postScriptName_; }

    // Font metrics in thousandths of the em, for the font's descriptor.
    struct Metrics {
        double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
        double ascent = 0.0, descent = 0.0, capHeight = 0.0;
    };
    const Metrics& FontMetrics() const { return metrics_; }

    // The font file holding only the glyphs `used` (and the missing glyph,
    // and the components of composite ones): every other glyph is left
    // empty, and the tables that a PDF reader does not use (character maps,
    // glyph names, substitutions) are left out. Glyph ids stay as they are.
    std::string Subset(const std::set<std::uint16_t>& used) const;

private:
    struct Table {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    const Table* Find(std::string_view tag) const;
    std::string_view TableBytes(std::string_view tag) const;

    std::string bytes_;
    std::vector<std::pair<std::string, Table>> tables_;
    std::unordered_map<char32_t, std::uint16_t> glyphs_;
    std::vector<std::uint16_t> advances_; // font units
    double unitsPerEm_ = 1000.0;
    std::uint16_t glyphCount_ = 0;
    bool longOffsets_ = false;
    std::string postScriptName_;
    Metrics metrics_;
};

// The font of every PDF's text (kPdfTextFontFile), read once on first use;
// throws as PdfFontFile does (and again on the next call).
const PdfFontFile& PdfTextFont();

// The ToUnicode map of a font whose codes are glyph ids: each glyph used
// to the character it was chosen for.
std::string ToUnicodeMap(const std::unordered_map<std::uint16_t, char32_t>& characters);

// The /W array of the glyphs used: [g [w] g [w] ...], consecutive glyphs
// in one run.
std::string GlyphWidths(const PdfFontFile& font, const std::set<std::uint16_t>& used);

// The six capitals naming a subset ("ABCDEF+IPAGothic"), from the glyphs
// it holds.
std::string SubsetTag(const std::set<std::uint16_t>& used);

} // namespace quillane::cad

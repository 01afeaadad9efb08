// How a text looks: one description for every writer, the screen and the
// layouts that place texts, free of any toolkit.
#pragma once

#include <string_view>

namespace quillane::cad {

// A text's height is the height of its capital letters, as CAD programs
// take it and the DXF readers (ezdxf, LibreCAD) draw a TEXT. Texts are set
// in IPA Gothic, whose capitals stand 1538 of the 2048 units of its em, so
// its font size (the em) is kTextEmPerHeight times the height; SVG, PDF and
// the screen size their font so. Full-width letters (kana, kanji and the
// full-width forms) are one em wide and reach from kTextDescent below the
// baseline to kTextAscent above it (in heights); half-width ones (Latin,
// digits, half-width kana) are half an em wide. LibreCAD's stroke font
// KST32B draws full-width letters as wide, its Latin letters up to a fifth
// wider.
inline constexpr double kTextEmPerHeight = 2048.0 / 1538.0;
inline constexpr double kTextAscent = 1704.0 / 1538.0;
inline constexpr double kTextDescent = 143.0 / 1538.0;

// Whether a character is drawn half an em wide.
bool IsHalfWidth(char32_t c);

// The width of a UTF-8 text of height 1; a byte that is not UTF-8 counts
// as a half-width letter.
double TextWidth(std::string_view utf8);

} // namespace quillane::cad

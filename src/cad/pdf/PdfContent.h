// The page content of a drawing's primitives, in drawing coordinates: the
// page's transformation (its scale and where the drawing lies, known once
// the drawing is complete) comes in a stream ahead of it, and what depends
// on the scale (pen widths and dashes in paper millimetres, the smallest
// mark) is named here and defined in the page's resources at the end.
#pragma once

#include "host/HostPrimitive.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

namespace quillane::cad {

// The pens: a width (thin, or an accompanying line's) and a line type.
inline constexpr int kPdfLineTypes = 5;
inline constexpr int kPdfPens = 2 * kPdfLineTypes;

// What content uses from the page's resources.
struct PdfResources {
    std::uint32_t pens = 0;         // a bit per pen, named /P<n>
    std::set<double> markSizes;     // the absolute sizes of marks, each a form
    std::unordered_map<std::uint16_t, char32_t> glyphs; // glyph id -> its character

    void Merge(const PdfResources& other);
    // In a string and back, to travel with a piece formatted apart.
    void Save(std::string& out) const;
    void Load(const std::string& in);
};

// The name of the form that draws a mark of (absolute) size `size`:
// "M" and the hexadecimal bits of the size.
std::string MarkFormName(double size);

// The content of one top-level primitive (a legend line and its parts, or a
// lone primitive), complete in itself: every path stroked, every pen set
// before its first use. Text is set in PdfTextFont(), glyph ids as codes.
// Throws std::runtime_error for a coordinate that is no finite number.
void AppendPdfContent(const host::HostPrimitive& topLevel, std::string& out, PdfResources& used);

} // namespace quillane::cad

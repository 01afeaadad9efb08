#include "cad/look/TextShape.h"

#include "base/Utf8.h"

namespace quillane::cad {

bool IsHalfWidth(char32_t c)
{
    // Latin, Latin-1 and the other alphabets before Greek, which Japanese
    // fonts set full-width; the half-width katakana and signs of the
    // half-width and full-width forms block.
    return c < 0x370 || (c >= 0xFF61 && c <= 0xFFDC) || (c >= 0xFFE8 && c <= 0xFFEE);
}

double TextWidth(std::string_view utf8)
{
    double ems = 0.0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = DecodeUtf8(utf8, i);
        ems += !c || IsHalfWidth(*c) ? 0.5 : 1.0;
    }
    return ems * kTextEmPerHeight;
}

} // namespace quillane::cad

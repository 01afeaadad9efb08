// Small pieces of PDF syntax shared by the PDF writer and its font.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quillane::cad {

// `value` in fixed point with at most `decimals` decimals, trailing zeros
// dropped ("-0" as "0"). Throws std::runtime_error for NaN or infinity,
// which PDF cannot carry.
inline void AppendPdfFixed(std::string& out, double value, int decimals)
{
    if (!std::isfinite(value)) {
        throw std::runtime_error("PDF coordinate is not a finite number");
    }
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) {
        throw std::runtime_error("PDF number out of range");
    }
    char* last = end;
    if (decimals > 0) {
        while (last[-1] == '0') {
            --last;
        }
        if (last[-1] == '.') {
            --last;
        }
    }
    if (last - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
        out += '0';
        return;
    }
    out.append(buffer, last);
}

// A coordinate: never an exponent, with about ten significant digits (at
// most six decimals), so that coordinates far from the origin keep their
// precision.
inline void AppendPdfNumber(std::string& out, double value)
{
    const double magnitude = std::abs(value);
    int decimals = 6;
    for (double bound = 1e4; decimals > 0 && magnitude >= bound; bound *= 10.0) {
        --decimals;
    }
    AppendPdfFixed(out, value, decimals);
}

// A number with seventeen significant digits, for the few that any
// precision lost would show in (the page's scale, pen widths).
inline void AppendPdfPrecise(std::string& out, double value)
{
    const double magnitude = std::abs(value);
    const int exponent = magnitude > 0.0 && std::isfinite(magnitude)
                             ? static_cast<int>(std::floor(std::log10(magnitude)))
                             : 0;
    AppendPdfFixed(out, value, std::clamp(16 - exponent, 0, 40));
}

inline void AppendPdfInteger(std::string& out, std::int64_t value)
{
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

// Four hexadecimal digits of a 16-bit code, as in <0041>.
inline void AppendHex16(std::string& out, std::uint32_t code)
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kDigits[(code >> shift) & 0xF];
    }
}

// A character in UTF-16BE, in hexadecimal: four digits, or eight for a
// surrogate pair.
inline void AppendUtf16Hex(std::string& out, char32_t c)
{
    if (c > 0xFFFF) {
        const char32_t v = c - 0x10000;
        AppendHex16(out, 0xD800 + (v >> 10));
        AppendHex16(out, 0xDC00 + (v & 0x3FF));
    } else {
        AppendHex16(out, c);
    }
}

} // namespace quillane::cad

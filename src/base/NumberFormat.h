// Numbers written for people, scripts and drawing files: the shortest text
// that reads back to the same double. The Append forms add to a buffer, so
// that a writer can fill its output without a string per number.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillane {

// The most characters WriteNumber writes.
constexpr std::size_t kNumberChars = 32;

// Writes "10", "0.5", "6.6332495807108" at `out` (room for kNumberChars)
// and returns the end: the bytes of std::to_chars without a precision, the
// shortest round-trip form, which never has an exponent for ordinary
// drawing coordinates; -0 as "0". NaN and infinity come out as "nan" and
// "inf".
char* WriteNumber(char* out, double value);

inline void AppendNumber(std::string& out, double value)
{
    char buffer[kNumberChars];
    out.append(buffer, static_cast<std::size_t>(WriteNumber(buffer, value) - buffer));
}

inline void AppendInteger(std::string& out, std::int64_t value)
{
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>((ec == std::errc() ? end : buffer) - buffer));
}

inline std::string FormatNumber(double value)
{
    std::string text;
    AppendNumber(text, value);
    return text;
}

// For file formats that cannot carry NaN or infinity: std::runtime_error
// "<what> is not a finite number" for those.
inline void AppendFiniteNumber(std::string& out, double value, std::string_view what)
{
    if (!std::isfinite(value)) {
        throw std::runtime_error(std::string(what) + " is not a finite number");
    }
    AppendNumber(out, value);
}

inline std::string FiniteNumber(double value, std::string_view what)
{
    std::string text;
    AppendFiniteNumber(text, value, what);
    return text;
}

} // namespace quillane

// Numbers written for people and scripts: the shortest text that reads back
// to the same double.
#pragma once

#include <charconv>
#include <string>

namespace quillane {

// "10", "0.5", "6.6332495807108": std::to_chars without a precision gives the
// shortest round-trip form, and never an exponent for ordinary drawing
// coordinates.
inline std::string FormatNumber(double value)
{
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) {
        return "nan";
    }
    return std::string(buffer, end);
}

} // namespace quillane

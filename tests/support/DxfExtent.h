// A DXF file whose head was written before its blocks, as a large file is
// written, and the same file written at once: they differ only in the
// spaces before the X and Y of $EXTMIN and $EXTMAX, which the first has
// right-aligned in fixed places so that they could be filled in at the end.
#pragma once

#include <string>
#include <string_view>

namespace quillane::testing {

// The places that a padded extent's X and Y take.
inline constexpr std::size_t kPaddedExtentChars = 24;

// `dxf` with the spaces before the extent's numbers taken out; with a note
// in place of the whole text where a number is not padded so, for a test
// to show.
inline std::string WithExtentUnpadded(std::string dxf)
{
    for (const std::string_view variable : {"$EXTMIN\r\n", "$EXTMAX\r\n"}) {
        std::size_t at = dxf.find(variable);
        if (at == std::string::npos || at > dxf.find("ENDSEC")) {
            return "no " + std::string(variable.substr(0, 7)) + " in the head";
        }
        at += variable.size();
        for (const std::string_view code : {" 10\r\n", " 20\r\n"}) {
            if (dxf.compare(at, code.size(), code) != 0) {
                return "no group" + std::string(code.substr(0, 3)) + " after " +
                       std::string(variable.substr(0, 7));
            }
            at += code.size();
            const std::size_t end = dxf.find("\r\n", at);
            const std::size_t spaces = dxf.find_first_not_of(' ', at) - at;
            if (end - at != kPaddedExtentChars) {
                return std::string(variable.substr(0, 7)) + " not padded: '" +
                       dxf.substr(at, end - at) + "'";
            }
            dxf.erase(at, spaces);
            at = end - spaces + 2;
        }
    }
    return dxf;
}

} // namespace quillane::testing

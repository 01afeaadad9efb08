/*
 * Checks a colour's text form and turns it into a number, the check guarding the conversion.
 */
#include "cad/look/LayerLook.h"

#include <cctype>

namespace quillane::cad {

bool IsLookColour(const std::string& text)
{
    if (text.size() != 7 || text[0] != '#') {
        return false;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0) {
            return false;
        }
    }
    return true;
}

std::optional<std::uint32_t> LookRgb(const std::string& text)
{
    if (!IsLookColour(text)) {
        return std::nullopt;
    }
    // Six hex digits are certain here, so stoul cannot throw: "#ff8000" gives 0xFF8000.
    return static_cast<std::uint32_t>(std::stoul(text.substr(1), nullptr, 16));
}

} // namespace quillane::cad

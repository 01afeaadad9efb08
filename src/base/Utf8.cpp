/*
 * Decodes, counts and trims UTF-8 text; only decoding checks that sequences are well formed, the
 * rest just tells continuation bytes from others.
 */
#include "base/Utf8.h"

#include <algorithm>

namespace quillane {

// `i` must be below text.size(), as the lead byte is read without a check.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07u;
    } else {
        ++i;
        return std::nullopt;
    }
    if (i + length > text.size()) {
        ++i;
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (!IsUtf8Continuation(byte(i + k))) {
            // Only the lead is skipped, so that C3 41 gives none and then 'A'.
            ++i;
            return std::nullopt;
        }
        // Six bits a byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    // Overlong forms, surrogates and values beyond Unicode are malformed too.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 gives 0, below the 0x80 that two bytes need.
    if (cp < kSmallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        ++i;
        return std::nullopt;
    }
    i += length;
    return cp;
}

std::size_t Utf8CharacterCount(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return !IsUtf8Continuation(static_cast<unsigned char>(c));
    }));
}

void PopUtf8Character(std::string& text)
{
    // Trailing continuation bytes go, then the byte before them; a text of continuation bytes
    // alone ends up empty.
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if (!IsUtf8Continuation(c)) {
            break;
        }
    }
}

} // namespace quillane

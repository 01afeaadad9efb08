// Stepping through UTF-8 text: the one place that knows how its bytes are
// laid out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillane {

// Decodes the code point at `i` and moves `i` past it; none for a malformed
// sequence (broken, overlong, a surrogate, beyond U+10FFFF), `i` then having
// moved one byte.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i);

// A byte that continues a character rather than starting one.
constexpr bool IsUtf8Continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the character that `lead` starts, by its lead byte alone
// (1 for ASCII and for a byte that starts no sequence).
constexpr std::size_t Utf8SequenceLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The first character of `text` (its lead byte's length, cut at the end).
constexpr std::string_view FirstUtf8Character(std::string_view text)
{
    return text.substr(0,
                       text.empty() ? 0 : Utf8SequenceLength(static_cast<unsigned char>(text[0])));
}

// The characters of `text`: the bytes that start one.
std::size_t Utf8CharacterCount(std::string_view text);

// Removes the last character of `text`.
void PopUtf8Character(std::string& text);

} // namespace quillane

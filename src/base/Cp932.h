// Text in the Japanese Windows code page (CP932), the encoding of the INI
// files and of DXF output, to and from the UTF-8 used everywhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillane {

// None when the text holds a character that CP932 cannot hold (or is not
// valid UTF-8).
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// None when the bytes are not valid CP932.
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);

// Bytes read from a file that may not be CP932 throughout (saved in another
// encoding, damaged): each byte or pair that does not convert becomes
// U+FFFD, so that one bad byte does not lose the whole text. One conversion
// runs over the whole text, however many bad characters there are.
std::string Cp932ToUtf8Replacing(std::string_view cp932);

} // namespace quillane

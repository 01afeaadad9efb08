// Which encoding an INI file was saved in. The program's INI files are
// CP932 (Shift_JIS); an editor on Linux saves UTF-8 by default, and some
// Windows editors UTF-16. Read as CP932, such a file gives names that are
// not the ones the user wrote, so it is told apart and refused.
#pragma once

#include "base/Message.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quillane::definitions {

enum class SavedEncoding {
    Cp932, // CP932 or plain ASCII: the file can be read
    Utf8,  // UTF-8, with or without a byte order mark
    Utf16, // UTF-16 (by its byte order mark, or the NUL bytes of ASCII in it)
};

// The length of the UTF-8 byte order mark at the start of `bytes`: 3 or 0.
std::size_t Utf8MarkLength(std::string_view bytes);

// The encoding of a whole file. UTF-16 by its byte order mark or by one NUL
// in its first two bytes. UTF-8 by its byte order mark (when anything but
// ASCII follows), or when all its bytes are well-formed UTF-8 holding more
// than ASCII and either they are no CP932 text at all, or they read as
// Japanese text in UTF-8 (two or more kana, kanji of the first level,
// Japanese punctuation or full-width letters) that is more Japanese than
// the CP932 reading of the same bytes. Short CP932 texts can be well-formed
// UTF-8 by chance: such a text reads as odd characters in UTF-8, never as
// more Japanese than its own reading, and is taken as CP932. Anything else
// is CP932, whose readers judge it value by value.
SavedEncoding EncodingOf(std::string_view bytes);

// "UTF-8", "UTF-16" or "CP932".
std::string_view EncodingName(SavedEncoding encoding);

// "<path>: the file is saved as UTF-8; save it as Shift_JIS (CP932)".
Message EncodingFault(const std::string& path, SavedEncoding encoding);

} // namespace quillane::definitions

// Reading the lines of a user's text file (a replay script, a points file):
// one line at a time, numbers in decimal, text shown safely in messages.
// Failures are std::runtime_error naming the file.
#pragma once

#include "base/Message.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillane {

// Space, tab or CR: what stands around the words of a line.
bool IsLineBlank(char c);

// `text` without the blanks (space, tab, CR) at either end.
std::string_view Trim(std::string_view text);

// A decimal number that fills `text` exactly and is finite. One too small
// for a double reads as 0 (with its sign), as the definitions read it.
std::optional<double> ParseNumber(std::string_view text);

// `text` as it may stand in a message: valid UTF-8 as it is, and every
// control character and byte that is no part of UTF-8 as \xNN, so that
// a NUL or a stray byte neither cuts the message short nor garbles it.
std::string Shown(std::string_view text);

// Refuses text that is not the UTF-8 (or ASCII) of a script or points file,
// naming `file`: UTF-16 (by its byte order mark, or the NUL bytes of ASCII
// in it). Returns `text` without a UTF-8 byte order mark at its start.
std::string_view CheckedText(std::string_view text, std::string_view file);

// Opens `path` for reading as a `what` ("points file", "script"); a folder,
// or a file that cannot be opened, is a std::runtime_error naming it.
void CheckInputFile(const std::string& path, const Message& what);

// Splits `text` into lines, without their line ends (LF or CRLF).
std::vector<std::string> SplitLines(std::string_view text);

} // namespace quillane

// Reading the text of a replay script and of a points file: one line at a
// time, numbers in decimal, errors that name the file and the line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::cli {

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
// or a file that cannot be opened, is a CommandError naming it.
void CheckInputFile(const std::string& path, std::string_view what);

// One line of a script: a verb and its arguments, split at blanks. Blank
// lines and lines starting with '#' are empty.
class ScriptLine {
public:
    ScriptLine(std::string_view file, int lineNumber, std::string_view text);

    bool Empty() const { return words_.empty(); }
    const std::string& Verb() const { return words_.front(); }
    std::size_t ArgumentCount() const { return words_.size() - 1; }
    const std::string& Argument(std::size_t index) const { return words_.at(index + 1); }
    // What follows the verb and the one blank after it, as it stands.
    std::string_view Rest() const { return rest_; }

    void ExpectArguments(std::size_t count) const;
    double Number(std::size_t index) const;
    std::int64_t Integer(std::size_t index, std::int64_t min, std::int64_t max) const;
    // "FILE:LINE", for messages of failures that are not bad usage.
    const std::string& Where() const { return where_; }
    int LineNumber() const { return lineNumber_; }
    // Throws a usage error naming the file and the line.
    [[noreturn]] void Fail(const std::string& message) const;

private:
    std::string where_;
    int lineNumber_ = 0;
    std::string text_;
    std::string rest_;
    std::vector<std::string> words_;
};

// Splits `text` into lines, without their line ends (LF or CRLF).
std::vector<std::string> SplitLines(std::string_view text);

} // namespace quillane::cli

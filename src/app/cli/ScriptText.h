// The lines of a replay script: a verb and its arguments, numbers in
// decimal, errors that name the file and the line. The reading of lines
// that scripts share with points files is in base/LineText.h.
#pragma once

#include "base/LineText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::cli {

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

} // namespace quillane::cli

/*
 * Splits a script line into words once, in the constructor, and converts them to numbers only when
 * asked. Number and Integer count their index after the verb; a wrong count or a malformed number
 * ends in Fail, which throws. Check Empty() first, since Verb and ArgumentCount need at least one
 * word.
 */
#include "app/cli/ScriptText.h"

#include "app/cli/Commands.h"

#include <algorithm>
#include <charconv>

namespace quillane::cli {

ScriptLine::ScriptLine(std::string_view file, int lineNumber, std::string_view text)
    : where_(std::string(file) + ":" + std::to_string(lineNumber)), lineNumber_(lineNumber),
      text_(text)
{
    if (!text_.empty() && text_.back() == '\r') {
        text_.pop_back();
    }
    const std::string_view trimmed = Trim(text_);
    if (trimmed.empty() || trimmed.front() == '#') {
        return;
    }
    std::string_view rest = trimmed;
    while (!rest.empty()) {
        const auto end = std::min(rest.find_first_of(" \t"), rest.size());
        words_.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end);
        while (!rest.empty() && IsLineBlank(rest.front())) {
            rest.remove_prefix(1);
        }
    }
    // Just one blank goes: "note" followed by two blanks and "a b" leaves " a b", though the words
    // are note, a and b.
    const std::string_view afterVerb = trimmed.substr(words_.front().size());
    rest_ = std::string(afterVerb.empty() ? afterVerb : afterVerb.substr(1));
}

void ScriptLine::Fail(const std::string& message) const
{
    throw UsageError(where_ + ": " + Shown(message) + " (line: " + Shown(text_) + ")");
}

// Comes before reading arguments, because Argument() throws std::out_of_range on a missing one,
// without naming the line.
void ScriptLine::ExpectArguments(std::size_t count) const
{
    if (ArgumentCount() != count) {
        Fail(Verb() + " takes " + std::to_string(count) +
             (count == 1 ? " argument" : " arguments") + ", not " +
             std::to_string(ArgumentCount()));
    }
}

double ScriptLine::Number(std::size_t index) const
{
    const auto value = ParseNumber(Argument(index));
    if (!value) {
        Fail("'" + Argument(index) + "' is not a decimal number");
    }
    return *value;
}

std::int64_t ScriptLine::Integer(std::size_t index, std::int64_t min, std::int64_t max) const
{
    const std::string& word = Argument(index);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // "12x" parses as 12 but stops at the x, so the end check rejects it; a value beyond 64 bits
    // fails through ec.
    if (ec != std::errc() || end != word.data() + word.size()) {
        Fail("'" + word + "' is not a whole number");
    }
    if (value < min || value > max) {
        Fail(word + " is outside " + std::to_string(min) + " to " + std::to_string(max));
    }
    return value;
}

} // namespace quillane::cli

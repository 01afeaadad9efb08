/*
 * Turns attribute values into positions in the list of legend kinds. ReadKindMap reads a table of
 * codes and stops at the first bad line through Refuse, which throws. FromField joins such a table
 * with the list of kinds into one lookup, and Resolve answers from it feature by feature. Table
 * cells and attribute values go through the same Trim, so blanks around either do not spoil a
 * match. Resolve also tallies the values it could not match, so it changes the object.
 */
#include "along/KindRules.h"

#include "base/Cp932.h"
#include "base/Message.h"
#include "definitions/SavedEncoding.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>

namespace quillane::along {

namespace {

// "--kind-map FILE[:LINE]: reason", a value said in either language.
[[noreturn]] void Refuse(Message where, MessageId reason, std::vector<MessageField> fields = {})
{
    throw Raised<AlongUsageError>(Placed(std::move(where), Message(reason, std::move(fields))));
}

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The cells of one line: split at commas outside double quotes; a doubled
// quote inside quotes is one quote.
std::vector<std::string> Cells(std::string_view line)
{
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cells.back() += c;
            }
        } else if (c == '"' && Trim(cells.back()).empty()) {
            // A quote opens a quoted cell when nothing but blanks stands before it, and those
            // blanks are dropped; later in an unquoted cell it is an ordinary character. So
            // "a,b",3 gives the cells a,b and 3, while 5"x stays as it is. A quote that is not
            // closed takes in the rest of the line, commas included.
            cells.back().clear();
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    for (auto& cell : cells) {
        cell = std::string(Trim(cell));
    }
    return cells;
}

} // namespace

std::map<std::string, std::string> ReadKindMap(const std::string& path,
                                               const std::vector<std::string>& kinds)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Refuse(Message(MessageId::KindMapFile, {path}), MessageId::KindMapCannotOpen);
    }
    std::ostringstream content;
    content << file.rdbuf();
    std::string bytes = content.str();
    std::string text;
    switch (definitions::EncodingOf(bytes)) {
    case definitions::SavedEncoding::Utf16:
        Refuse(Message(MessageId::KindMapFile, {path}), MessageId::KindMapUtf16);
    case definitions::SavedEncoding::Utf8:
        // The mark has to go, or it would stick to the first cell and the header would not be
        // recognised.
        text = bytes.substr(definitions::Utf8MarkLength(bytes));
        break;
    case definitions::SavedEncoding::Cp932: {
        auto converted = Cp932ToUtf8(bytes);
        if (!converted) {
            Refuse(Message(MessageId::KindMapFile, {path}), MessageId::KindMapNotText);
        }
        text = std::move(*converted);
        break;
    }
    }
    std::map<std::string, std::string> codes;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool header = false;
    while (std::getline(lines, line)) {
        // Blank lines are counted too, so that a refusal gives the line's number in the file.
        ++number;
        if (Trim(line).empty()) {
            continue;
        }
        const Message where(MessageId::KindMapLine, {path, number});
        const auto cells = Cells(line);
        if (!header) {
            // A line of other than two cells leaves this empty and so fails the comparison below.
            // Capitals are folded for the header alone; kind names must match `kinds` exactly.
            std::string first = cells.size() == 2 ? cells[0] + "," + cells[1] : std::string();
            std::transform(first.begin(), first.end(), first.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (first != "code,kind") {
                Refuse(where, MessageId::KindMapHeader);
            }
            header = true;
            continue;
        }
        if (cells.size() != 2) {
            Refuse(where, MessageId::KindMapCells);
        }
        if (cells[0].empty()) {
            Refuse(where, MessageId::KindMapNoCode);
        }
        if (std::find(kinds.begin(), kinds.end(), cells[1]) == kinds.end()) {
            Refuse(where, MessageId::KindMapUnknownKind, {cells[1]});
        }
        const auto [at, added] = codes.emplace(cells[0], cells[1]);
        if (!added) {
            Refuse(where, MessageId::KindMapCodeTwice, {cells[0]});
        }
    }
    if (!header) {
        Refuse(Message(MessageId::KindMapFile, {path}), MessageId::KindMapNoHeader);
    }
    return codes;
}

KindRules KindRules::Single(int index)
{
    KindRules rules;
    rules.single_ = index;
    return rules;
}

KindRules KindRules::FromField(std::vector<std::string> kinds,
                               std::map<std::string, std::string> codes)
{
    KindRules rules;
    rules.byField_ = true;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // A name listed twice keeps its first position, since emplace does not overwrite.
        rules.index_.emplace(kinds[i], static_cast<int>(i));
    }
    if (!codes.empty()) {
        std::map<std::string, int> byCode;
        for (const auto& [code, kind] : codes) {
            // at() throws std::out_of_range for a kind that is not in the list; a table from
            // ReadKindMap cannot cause that when it was given the same `kinds`.
            byCode.emplace(code, rules.index_.at(kind));
        }
        // The codes replace the names. Kinds wall, fence with the code 3 for fence leave the
        // lookup 3 to 1, and the value wall no longer matches.
        rules.index_ = std::move(byCode);
    }
    return rules;
}

std::optional<int> KindRules::Resolve(const std::string& value, bool null)
{
    if (!byField_) {
        return single_;
    }
    // A null skips the lookup and is tallied under the empty key, together with blank values that
    // match nothing.
    const std::string key = null ? std::string() : std::string(Trim(value));
    if (!null) {
        if (const auto found = index_.find(key); found != index_.end()) {
            return found->second;
        }
    }
    // unmatchedAt_ gives a value's place in unmatched_, which keeps the order first met: 7, 8, 7
    // leaves (7, 2), (8, 1). The place is the size before the append, so a new key must be
    // appended at once.
    const auto [at, added] = unmatchedAt_.emplace(key, unmatched_.size());
    if (added) {
        unmatched_.emplace_back(key, 0);
    }
    ++unmatched_[at->second].second;
    return std::nullopt;
}

} // namespace quillane::along

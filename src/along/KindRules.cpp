#include "along/KindRules.h"

#include "base/Cp932.h"
#include "definitions/SavedEncoding.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>

namespace quillane::along {

namespace {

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
        throw AlongUsageError("--kind-map " + path + ": cannot open the file");
    }
    std::ostringstream content;
    content << file.rdbuf();
    std::string bytes = content.str();
    std::string text;
    switch (definitions::EncodingOf(bytes)) {
    case definitions::SavedEncoding::Utf16:
        throw AlongUsageError("--kind-map " + path +
                              ": the file is saved as UTF-16; save it as UTF-8 or CP932");
    case definitions::SavedEncoding::Utf8:
        text = bytes.substr(definitions::Utf8MarkLength(bytes));
        break;
    case definitions::SavedEncoding::Cp932: {
        auto converted = Cp932ToUtf8(bytes);
        if (!converted) {
            throw AlongUsageError("--kind-map " + path +
                                  ": is neither UTF-8 nor CP932 (Shift_JIS) text");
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
        ++number;
        if (Trim(line).empty()) {
            continue;
        }
        const std::string where = "--kind-map " + path + ":" + std::to_string(number) + ": ";
        const auto cells = Cells(line);
        if (!header) {
            std::string first = cells.size() == 2 ? cells[0] + "," + cells[1] : std::string();
            std::transform(first.begin(), first.end(), first.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (first != "code,kind") {
                throw AlongUsageError(where + "the first line must be the header code,kind");
            }
            header = true;
            continue;
        }
        if (cells.size() != 2) {
            throw AlongUsageError(where + "write one code and one kind, separated by a comma");
        }
        if (cells[0].empty()) {
            throw AlongUsageError(where + "a row without a code");
        }
        if (std::find(kinds.begin(), kinds.end(), cells[1]) == kinds.end()) {
            throw AlongUsageError(where + "'" + cells[1] +
                                  "' is no legend kind (quillane kinds lists them)");
        }
        const auto [at, added] = codes.emplace(cells[0], cells[1]);
        if (!added) {
            throw AlongUsageError(where + "the code " + cells[0] + " is given twice");
        }
    }
    if (!header) {
        throw AlongUsageError("--kind-map " + path + ": holds no header code,kind");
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
        rules.index_.emplace(kinds[i], static_cast<int>(i));
    }
    if (!codes.empty()) {
        std::map<std::string, int> byCode;
        for (const auto& [code, kind] : codes) {
            byCode.emplace(code, rules.index_.at(kind));
        }
        rules.index_ = std::move(byCode);
    }
    return rules;
}

std::optional<int> KindRules::Resolve(const std::string& value, bool null)
{
    if (!byField_) {
        return single_;
    }
    const std::string key = null ? std::string() : std::string(Trim(value));
    if (!null) {
        if (const auto found = index_.find(key); found != index_.end()) {
            return found->second;
        }
    }
    const auto [at, added] = unmatchedAt_.emplace(key, unmatched_.size());
    if (added) {
        unmatched_.emplace_back(key, 0);
    }
    ++unmatched_[at->second].second;
    return std::nullopt;
}

} // namespace quillane::along

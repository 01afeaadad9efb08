// Which legend kind a feature of a GIS layer gets: one kind for the whole
// run, or the value of an attribute, taken as the kind's name or looked up
// in a table of codes (a register keeps its kinds as numbers).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quillane::along {

// A refusal of what the user gave (a table of codes that cannot be used):
// the command says it as bad usage.
class AlongUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a table of codes: UTF-8 (a byte order mark allowed) or CP932,
// told apart as the definition files are; a header line "code,kind", then
// one code and kind name a line, cells trimmed and optionally in double
// quotes; blank lines passed over. Refuses, naming the file and the line,
// a file in UTF-16, another header, a row of other than two cells, an
// empty code, a code given twice, and a kind that `kinds` does not list.
std::map<std::string, std::string> ReadKindMap(const std::string& path,
                                               const std::vector<std::string>& kinds);

class KindRules {
public:
    // Every feature gets the kind at `index` of the list.
    static KindRules Single(int index);
    // Each feature's kind by its attribute's value: through `codes` when it
    // is not empty, else the value is the kind's name.
    static KindRules FromField(std::vector<std::string> kinds,
                               std::map<std::string, std::string> codes);

    bool ByField() const { return byField_; }
    // The kind (its list position) of a feature with this value; none when
    // the value names no kind, which is counted.
    std::optional<int> Resolve(const std::string& value, bool null);
    // The values that named no kind, in the order first met, with how many
    // features had each ("" for features without a value).
    const std::vector<std::pair<std::string, std::size_t>>& Unmatched() const
    {
        return unmatched_;
    }

private:
    bool byField_ = false;
    int single_ = -1;
    std::map<std::string, int> index_;
    std::map<std::string, std::size_t> unmatchedAt_;
    std::vector<std::pair<std::string, std::size_t>> unmatched_;
};

} // namespace quillane::along

// The budget of every map read, and the variable that lowers it for tests.
#include "maps/MapBudget.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace quillane::maps {

// Starts from the default figures of MapBudget and goes through the comma-separated items from
// left to right. An item without "=", with an unknown name or with a malformed number is skipped
// and the rest still count. A name given twice keeps the smaller figure.
MapBudget MapReadingBudget()
{
    MapBudget budget;
    const char* const text = std::getenv("QUILLANE_MAP_BUDGET");
    if (text == nullptr) {
        return budget;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto comma = std::min(rest.find(','), rest.size());
        const std::string_view item = rest.substr(0, comma);
        // The min matters at the last item, which has no comma after it: for
        // "features=5,inserts=7" the first pass removes 11 characters, the second min(10, 9) = 9,
        // which ends the loop.
        rest.remove_prefix(std::min(comma + 1, rest.size()));
        const auto equals = item.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view name = item.substr(0, equals);
        const std::string number(item.substr(equals + 1));
        char* end = nullptr;
        const unsigned long long value = std::strtoull(number.c_str(), &end, 10);
        // strtoull gives 0 where it finds no digits, so without this test "features=" would set
        // the figure to 0; the test on *end drops "10k".
        if (number.empty() || end == nullptr || *end != '\0') {
            continue;
        }
        // Only ever lowered: the documented figures are the most read.
        std::uint64_t* figure = name == "features"   ? &budget.features
                                : name == "vertices" ? &budget.vertices
                                : name == "inserts"  ? &budget.inserts
                                                     : nullptr;
        if (figure != nullptr) {
            *figure = std::min<std::uint64_t>(*figure, value);
        }
    }
    return budget;
}

} // namespace quillane::maps

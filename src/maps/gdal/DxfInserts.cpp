// What the inserts of a DXF unfold to, counted from the file's text: the
// group codes and values in pairs of lines, each block's own entities and
// inserts (with their columns and rows, codes 70 and 71), then the
// placements and entities that the drawing's inserts make, blocks within
// blocks multiplied out. Counts stop just past the budget, so that no
// product overflows.
#include "maps/gdal/DxfInserts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

namespace quillane::maps::gdal {

namespace {

struct Insert {
    std::string block;
    std::uint64_t copies = 1; // columns times rows
};

// A block's own entities (inserts not counted) and inserts.
struct Block {
    std::uint64_t entities = 0;
    std::vector<Insert> inserts;
};

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// A count of rows or columns: 1 where it is missing or not a positive number.
std::uint64_t Count(std::string_view value)
{
    const std::string text(value);
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() && n > 0 ? static_cast<std::uint64_t>(n) : 1;
}

// a * b, held at `cap` where it would pass it.
std::uint64_t Times(std::uint64_t a, std::uint64_t b, std::uint64_t cap)
{
    if (a == 0 || b == 0) {
        return 0;
    }
    return a > cap / b ? cap : std::min(a * b, cap);
}

std::uint64_t Plus(std::uint64_t a, std::uint64_t b, std::uint64_t cap)
{
    return a > cap - std::min(b, cap) ? cap : std::min(a + b, cap);
}

// The placements and the entities one copy of a block makes, its inserts
// unfolded; a block that inserts itself, which GDAL does not follow, adds
// nothing again.
class Unfolding {
public:
    Unfolding(const std::map<std::string, Block>& blocks, const MapBudget& budget)
        : blocks_(blocks), placeCap_(budget.inserts + 1), entityCap_(budget.features + 1)
    {
    }

    struct Made {
        std::uint64_t placements = 0;
        std::uint64_t entities = 0;
    };

    Made Of(const std::vector<Insert>& inserts, std::uint64_t ownEntities)
    {
        Made made{0, ownEntities};
        for (const Insert& insert : inserts) {
            const Made inner = OfBlock(insert.block);
            made.placements =
                Plus(made.placements,
                     Times(insert.copies, Plus(1, inner.placements, placeCap_), placeCap_),
                     placeCap_);
            made.entities =
                Plus(made.entities, Times(insert.copies, inner.entities, entityCap_), entityCap_);
        }
        return made;
    }

private:
    Made OfBlock(const std::string& name)
    {
        if (const auto known = made_.find(name); known != made_.end()) {
            return known->second;
        }
        const auto block = blocks_.find(name);
        if (block == blocks_.end()) {
            return {};
        }
        made_[name] = {}; // while it is unfolded: a loop back to it adds nothing
        const Made made = Of(block->second.inserts, block->second.entities);
        made_[name] = made;
        return made;
    }

    const std::map<std::string, Block>& blocks_;
    std::uint64_t placeCap_;
    std::uint64_t entityCap_;
    std::map<std::string, Made> made_;
};

} // namespace

MapLimit DxfInsertsPast(const std::string& path, const MapBudget& budget)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::map<std::string, Block> blocks;
    Block drawing; // the entities section
    std::string section;
    Block* into = nullptr;     // the block (or the drawing) whose entities are read
    std::string blockName;     // of the BLOCK being read, from its header
    bool inBlockHeader = false;
    bool expectSectionName = false;
    Insert* insert = nullptr;  // the INSERT whose codes are read
    std::uint64_t columns = 1, rows = 1;
    const auto endInsert = [&] {
        if (insert != nullptr) {
            insert->copies = Times(columns, rows, ~std::uint64_t{0});
            insert = nullptr;
        }
    };
    std::string codeLine;
    std::string valueLine;
    while (std::getline(in, codeLine) && std::getline(in, valueLine)) {
        const std::string_view codeText = Trimmed(codeLine);
        const std::string_view value = Trimmed(valueLine);
        char* end = nullptr;
        const std::string codeCopy(codeText);
        const long code = std::strtol(codeCopy.c_str(), &end, 10);
        if (end == codeCopy.c_str() || *end != '\0') {
            return {}; // not DXF text (a binary DXF): GDAL says what it is
        }
        if (code == 0) {
            endInsert();
            if (inBlockHeader) {
                inBlockHeader = false;
                into = &blocks[blockName];
            }
            if (value == "SECTION") {
                expectSectionName = true;
                into = nullptr;
                continue;
            }
            if (value == "ENDSEC") {
                section.clear();
                into = nullptr;
                continue;
            }
            if (section == "ENTITIES") {
                into = &drawing;
            } else if (section == "BLOCKS") {
                if (value == "BLOCK") {
                    inBlockHeader = true;
                    blockName.clear();
                    into = nullptr;
                    continue;
                }
                if (value == "ENDBLK") {
                    into = nullptr;
                    continue;
                }
            }
            if (into == nullptr) {
                continue;
            }
            if (value == "INSERT") {
                into->inserts.push_back({});
                insert = &into->inserts.back();
                columns = rows = 1;
            } else if (value != "SEQEND" && value != "ATTRIB" && value != "VERTEX") {
                ++into->entities;
            }
            continue;
        }
        if (expectSectionName && code == 2) {
            section = std::string(value);
            expectSectionName = false;
            continue;
        }
        if (inBlockHeader && code == 2) {
            blockName = std::string(value);
            continue;
        }
        if (insert != nullptr) {
            if (code == 2) {
                insert->block = std::string(value);
            } else if (code == 70) {
                columns = Count(value);
            } else if (code == 71) {
                rows = Count(value);
            }
        }
    }
    endInsert();
    Unfolding unfolding(blocks, budget);
    const auto made = unfolding.Of(drawing.inserts, drawing.entities);
    if (made.placements > budget.inserts) {
        return {budget.inserts, MessageId::MapBlockInserts};
    }
    if (made.entities > budget.features) {
        return {budget.features, MessageId::MapFeatures};
    }
    return {};
}

} // namespace quillane::maps::gdal

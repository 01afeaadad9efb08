// Legend kinds of the combination file made into legend sequences.
#include "definitions/clsCombination.h"
#include "base/Message.h"

#include "definitions/DefinitionText.h"
#include "definitions/clsPattern.h"

namespace quillane::definitions {

// The list of kinds is read through ini_, which GetCombination later queries directly, so this
// call has to come before Count, Item and GetCombination.
void clsCombination::SetCombinationFilePath(std::string FilePath)
{
    sections_.Read(ini_, std::move(FilePath));
}

std::int32_t clsCombination::Count() const
{
    return sections_.Count();
}

std::string clsCombination::Item(std::int32_t Num) const
{
    return sections_.Item(Num);
}

// Walks the section's keys in file order and builds two parallel lists, one width for each group
// or blank. The pattern file, layer, scale and magnification are used as they stand at the call,
// so they must be set first.
void clsCombination::GetCombination(std::string_view Name,
                                    std::vector<std::shared_ptr<host::HostGroup>>& colGroup,
                                    std::vector<double>& colWidth)
{
    std::vector<std::string> keys;
    clsPattern pattern(factory_);
    pattern.SetPatternFilePath(patternFilePath_);
    pattern.SetdMag(dMag_);
    pattern.SetdScale(dScale_);
    // An unknown kind yields no keys, so the loop below does not run and nothing is appended.
    ini_.GetKeyNames(Name, keys);

    // Built apart and handed over at the end, so that a bad definition
    // anywhere in the kind leaves no part of it behind.
    std::vector<std::shared_ptr<host::HostGroup>> groups;
    std::vector<double> widths;
    // Starting from the current flags makes them add up over calls: a kind without an "L" key
    // keeps the centre line an earlier kind asked for.
    bool addLine = blnAddLine;
    bool offsetLine1 = blnOffsetLine1;
    bool offsetLine2 = blnOffsetLine2;
    for (const std::string& key : keys) {
        if (key.empty()) {
            continue;
        }
        const DefinitionEntry entry{ini_, Name, key};
        // Only the first letter decides, and the rest of the key is not used for ordering: "C2"
        // written above "C1" comes first in the sequence. The empty-key check above must stay, as
        // front() of an empty string is undefined.
        switch (key.front()) {
        case 'B': {
            // "B1=0" and "B1=" leave no gap between the patterns around
            // them: the entry adds nothing to the sequence.
            if (entry.Text().empty()) {
                break;
            }
            const std::int32_t n = entry.WholeNumber();
            if (n < 0) {
                entry.Fail(Message(MessageId::BlankNegative, {n}));
            }
            if (n == 0) {
                break;
            }
            // The null group holds the blank's place, so that groups and widths keep the same
            // index.
            groups.push_back(nullptr);
            widths.push_back(entry.Scaled(entry.Scaled(static_cast<double>(n), dScale_), dMag_) /
                             100.0);
            break;
        }
        case 'C': {
            const std::string patternName = entry.Text();
            CheckDefinitionFile(patternFilePath_);
            if (!pattern.Has(patternName)) {
                entry.Fail(Message(MessageId::PatternMissing, {patternName}));
            }
            if (!pattern.HasWidth(patternName)) {
                entry.Fail(Message(MessageId::PatternNoWidth, {patternName}));
            }
            std::vector<std::shared_ptr<host::HostPrimitive>> colPrim;
            // The pattern reader was given the same scale and magnification, so its width is
            // stored as returned, whereas a blank's length is scaled here.
            const double width = pattern.GetPattern(patternName, colPrim);
            auto group = factory_.NewGroup();
            group->SetName(patternName);
            FillGroup(*group, colPrim);
            groups.push_back(std::move(group));
            widths.push_back(width);
            break;
        }
        case 'L':
            addLine = true;
            break;
        case 'O':
            offsetLine1 = true;
            break;
        case 'D':
            offsetLine2 = true;
            break;
        default:
            // Any other key, lower case included, is a note in the file.
            break;
        }
    }
    colGroup.insert(colGroup.end(), groups.begin(), groups.end());
    colWidth.insert(colWidth.end(), widths.begin(), widths.end());
    blnAddLine = addLine;
    blnOffsetLine1 = offsetLine1;
    blnOffsetLine2 = offsetLine2;
}

// Sets layer and styles through the shared pointers, replacing what the primitives had. A later
// SetLayerNumber does not reach groups already filled.
void clsCombination::FillGroup(
    host::HostGroup& group, const std::vector<std::shared_ptr<host::HostPrimitive>>& colPrim) const
{
    for (const auto& primitive : colPrim) {
        primitive->SetLayer(layerNumber_);
        primitive->SetStyle2(0);
        primitive->SetStyle1(1);
        group.Add(primitive);
    }
}

} // namespace quillane::definitions

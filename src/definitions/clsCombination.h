// The combination file: each section one legend kind, a repeating sequence
// of patterns and blanks and the accompanying lines it asks for.
#pragma once

#include "definitions/DefinitionText.h"
#include "definitions/clsIniEdit.h"
#include "host/HostFactory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::definitions {

class clsCombination {
public:
    explicit clsCombination(host::HostFactory& factory) : factory_(factory) {}

    // Set by GetCombination, never cleared: the centre line and the two
    // offset lines are to be drawn.
    bool blnAddLine = false;
    bool blnOffsetLine1 = false;
    bool blnOffsetLine2 = false;

    void SetPatternFilePath(std::string FilePath) { patternFilePath_ = std::move(FilePath); }
    // The layer every pattern primitive is put on.
    void SetLayerNumber(std::int32_t value) { layerNumber_ = value; }
    // Binds the file and reads its legend kinds afresh; a file saved in
    // another encoding than CP932 is a DefinitionError (CheckEncoding).
    void SetCombinationFilePath(std::string FilePath);
    void SetdScale(double value) { dScale_ = value; }
    void SetdMag(double value) { dMag_ = value; }

    std::int32_t Count() const;
    // Legend kind `Num` (1 to Count) in file order; std::out_of_range
    // otherwise.
    std::string Item(std::int32_t Num) const;

    // Appends the legend sequence of kind `Name`: for each blank a null
    // group and its length (a blank of 0 or of no value is no blank and
    // appends nothing), for each pattern a new group of its primitives
    // and its width, in the order of the section's entries; and sets the
    // flags its line entries ask for. A kind that is not in the file leaves
    // everything as it was. A bad definition throws DefinitionError and
    // also leaves the lists and the flags as they were.
    void GetCombination(std::string_view Name,
                        std::vector<std::shared_ptr<host::HostGroup>>& colGroup,
                        std::vector<double>& colWidth);

private:
    void FillGroup(host::HostGroup& group,
                   const std::vector<std::shared_ptr<host::HostPrimitive>>& colPrim) const;

    host::HostFactory& factory_;
    clsIniEdit ini_;
    SectionList sections_;
    std::string patternFilePath_;
    std::int32_t layerNumber_ = 0;
    double dScale_ = 0.0;
    double dMag_ = 0.0;
};

} // namespace quillane::definitions

// The pattern file: each section one pattern, a few primitives in the
// pattern's own coordinates and the length of path it takes up.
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

class clsPattern {
public:
    explicit clsPattern(host::HostFactory& factory) : factory_(factory) {}

    // Binds the file and reads its pattern names afresh; a file saved in
    // another encoding than CP932 is a DefinitionError (CheckEncoding).
    void SetPatternFilePath(std::string FilePath);
    // The drawing's scale ratio and the magnification fraction; 0 until set.
    void SetdScale(double value) { dScale_ = value; }
    void SetdMag(double value) { dMag_ = value; }

    std::int32_t Count() const;
    // Pattern `Num` (1 to Count) in file order; std::out_of_range otherwise.
    const std::string& Item(std::int32_t Num) const;

    // Appends the primitives of pattern `Name` to `colPrim`, each length
    // times dMag × dScale / 100, and returns the pattern's width scaled the
    // same way. A pattern that is not in the file gives 0 and appends
    // nothing. A value that does not hold what its kind needs throws
    // DefinitionError and appends nothing.
    double GetPattern(std::string_view Name,
                      std::vector<std::shared_ptr<host::HostPrimitive>>& colPrim);

    // Whether pattern `Name` is a section of the file (its name matched as
    // the file's reads match it), and whether it has a width entry (a key
    // "W" and ASCII letters or digits; "Wメモ" is a note).
    bool Has(std::string_view Name) const;
    bool HasWidth(std::string_view Name) const;

private:
    host::HostFactory& factory_;
    clsIniEdit ini_;
    SectionList sections_;
    double dScale_ = 0.0;
    double dMag_ = 0.0;
};

} // namespace quillane::definitions

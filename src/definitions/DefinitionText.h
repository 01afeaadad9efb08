// Reading the values of the definition files strictly: a value that does not
// hold what its kind needs is a DefinitionError naming where it stands.
#pragma once

#include "definitions/clsIniEdit.h"

#include "base/Message.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::definitions {

// One entry of a definition file, for reading its value and naming it in
// messages.
struct DefinitionEntry {
    const clsIniEdit& ini;
    std::string_view section;
    std::string_view key;

    // "Pattern.ini:12 [三角] P1: <fault>".
    [[noreturn]] void Fail(Message fault) const;

    // The value as text, refused when the read would not give it as it
    // stands in the file (cut, or not CP932 text).
    std::string Text() const;

    // The value's fields, split at each single space, as numbers. At least
    // `least` fields; with `pairs`, an even number. Only the first `least`
    // are read when `pairs` is false, as the fields after them are not used.
    // `what`: the element that reads them (MessageId::ElementLine, ...).
    std::vector<double> Numbers(std::size_t least, bool pairs, MessageId what) const;

    // A whole number read as GetInt reads it (the digits at its start), but
    // a value that does not start with one is refused rather than read as 0.
    std::int32_t WholeNumber() const;

    // value × factor, refused when the product is not a finite number.
    double Scaled(double value, double factor) const;
};

// Refuses a definition file that cannot be read: "<path>: no such file",
// "<path>: is a folder", the system's reason, or one saved in another
// encoding than CP932 (CheckEncoding).
void CheckDefinitionFile(const std::string& path);

// Refuses the file of `ini` when it is saved in another encoding than CP932:
// "<path>: the file is saved as UTF-8; save it as Shift_JIS (CP932)". Its
// names would be read as other characters than the ones written.
void CheckEncoding(const clsIniEdit& ini);

// The section names of a definition file in file order, read afresh each
// time the file's path is set.
class SectionList {
public:
    // Binds `ini` to `path` and replaces the list with the file's names;
    // a file saved in another encoding is refused (CheckEncoding) and
    // leaves the list empty.
    void Read(clsIniEdit& ini, std::string path);
    const std::string& Path() const { return path_; }
    std::int32_t Count() const { return count_; }
    // Name `num`, 1-based; out of 1..Count is an error, as there is no such
    // entry to draw.
    const std::string& Item(std::int32_t num) const;

private:
    std::string path_;
    std::vector<std::string> names_;
    std::int32_t count_ = 0;
};

} // namespace quillane::definitions

// Strict reading of definition values: fields, numbers and their messages.
#include "definitions/DefinitionText.h"
#include "base/Message.h"

#include "definitions/DefinitionError.h"

#include "base/FileRules.h"

#include "base/NumberFormat.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace quillane::definitions {

namespace {

std::string FileName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Each single space separates, so "1  2" gives "1", "" and "2", and a space at the end leaves an
// empty last field; Numbers refuses such empty fields. An empty value gives no fields at all
// rather than one empty one. The results are views into the caller's text, which has to outlive
// them.
std::vector<std::string_view> SplitFields(std::string_view value)
{
    std::vector<std::string_view> fields;
    if (value.empty()) {
        return fields;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = value.find(' ', start);
        fields.push_back(
            value.substr(start, space == std::string_view::npos ? space : space - start));
        if (space == std::string_view::npos) {
            return fields;
        }
        start = space + 1;
    }
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The place of the exponent mark of a number, or its size when it has none.
std::size_t ExponentMark(std::string_view number)
{
    return std::min(number.find_first_of("eE"), number.size());
}

// An optional sign, digits and at most one decimal point, with at least one
// digit, then perhaps an exponent ("6.123e-15", as scripts write numbers):
// no "inf" or "nan", no thousands separators.
bool IsDecimalNumber(std::string_view text)
{
    const std::size_t mark = ExponentMark(text);
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    bool digit = false;
    bool point = false;
    for (; i < mark; ++i) {
        if (IsDigit(text[i])) {
            digit = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (mark == text.size()) {
        return digit;
    }
    std::string_view exponent = text.substr(mark + 1);
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        exponent.remove_prefix(1);
    }
    // Refuses "1e" and "1e+". IsBelowOne relies on this: it reads the first character of the
    // exponent without checking that there is one.
    return digit && !exponent.empty() && std::all_of(exponent.begin(), exponent.end(), IsDigit);
}

// True for a number (as IsDecimalNumber takes it) whose size is below one:
// its first digit that is not 0 stands after the decimal point once the
// exponent has moved the point.
bool IsBelowOne(std::string_view number)
{
    if (!number.empty() && (number.front() == '-' || number.front() == '+')) {
        number.remove_prefix(1);
    }
    const std::size_t mark = ExponentMark(number);
    const std::string_view mantissa = number.substr(0, mark);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    // Both positions count within the mantissa without its sign. In "120" the point is taken at 3
    // and the first digit is at 0, giving power 2; in "0.05" they are 1 and 3, giving -2.
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) {
        // Only zeros in the mantissa: the number is zero whatever its exponent.
        return true;
    }
    // Digits of the whole part from the first that is not 0, less one: the
    // power of ten of that digit.
    long long power = first < point ? static_cast<long long>(point - first) - 1
                                    : -static_cast<long long>(first - point);
    if (mark < number.size()) {
        std::string_view exponent = number.substr(mark + 1);
        const bool negative = exponent.front() == '-';
        if (exponent.front() == '+' || negative) {
            exponent.remove_prefix(1);
        }
        long long value = 0;
        const auto [end, error] =
            std::from_chars(exponent.data(), exponent.data() + exponent.size(), value);
        // The exponent is known to be digits only, so the one possible error is a value too large
        // for long long, and its sign alone decides.
        if (error != std::errc()) {
            return negative; // an exponent of more digits than any number needs
        }
        // "0.001e2" comes to -3 + 2 = -1, below one; "0.001e3" comes to 0, which is one itself and
        // so not below it.
        power += negative ? -value : value;
    }
    return power < 0;
}

} // namespace

void DefinitionEntry::Fail(Message fault) const
{
    std::string where = FileName(ini.IniFilePath());
    if (const std::int32_t line = ini.EntryLine(section, key); line > 0) {
        where += ":" + std::to_string(line);
    }
    throw Raised<DefinitionError>(
        Placed(where + " [" + std::string(section) + "] " + std::string(key), std::move(fault)));
}

std::string DefinitionEntry::Text() const
{
    // The refused cases need no break because Fail does not return. An absent entry is not refused
    // here: it goes on to the read below with an empty default.
    switch (ini.StateOf(section, key)) {
    case clsIniEdit::ValueState::Cut:
        Fail(Message(MessageId::ValueCut, {clsIniEdit::kBufferSize - 1}));
    case clsIniEdit::ValueState::NotCp932:
        Fail(Message(MessageId::ValueNotCp932));
    case clsIniEdit::ValueState::Absent:
    case clsIniEdit::ValueState::Whole:
        break;
    }
    return ini.GetString(section, key, "");
}

std::vector<double> DefinitionEntry::Numbers(std::size_t least, bool pairs, MessageId what) const
{
    // Kept in a local for the whole method, as the fields are views into it.
    const std::string value = Text();
    const auto fields = SplitFields(value);
    const char* noun = fields.size() == 1 ? "field" : "fields";
    // Tested before the count, so 5 fields where 6 are needed are reported as not being pairs. No
    // fields at all pass this test and are left to the next one.
    if (pairs && fields.size() % 2 != 0) {
        Fail(Message(MessageId::FieldsNotPairs, {fields.size(), noun, Message(what)}));
    }
    if (fields.size() < least) {
        Fail(Message(MessageId::FieldsTooFew, {fields.size(), noun, Message(what), least}));
    }
    // With `least` 2 and no pairs, "1 2 abc" gives 1 and 2, and the third field is never checked.
    const std::size_t used = pairs ? fields.size() : least;
    std::vector<double> numbers;
    numbers.reserve(used);
    for (std::size_t i = 0; i < used; ++i) {
        std::string_view field = fields[i];
        if (field.empty()) {
            Fail(Message(MessageId::FieldEmpty, {i + 1, fields.size()}));
        }
        // Has to come before from_chars, which would accept "inf" and "nan".
        if (!IsDecimalNumber(field)) {
            Fail(Message(MessageId::FieldNotNumber, {i + 1, fields.size(), field}));
        }
        if (field.front() == '+') {
            field.remove_prefix(1); // from_chars takes no plus sign
        }
        double number = 0.0;
        auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number,
                                            std::chars_format::general);
        // from_chars reports the same error for both ends of the range: "1e-400" is turned into
        // zero here, while "1e400" keeps its error and is refused below.
        if (error == std::errc::result_out_of_range && IsBelowOne(field)) {
            // Too small for a double rather than too large: as a length it
            // is nothing at all.
            number = fields[i].front() == '-' ? -0.0 : 0.0;
            // Cleared so that the zero passes the next test; from_chars has set `end` past the
            // number even though it was out of range.
            error = std::errc();
        }
        if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(number)) {
            Fail(Message(MessageId::FieldOutOfRange, {i + 1, fields.size(), fields[i]}));
        }
        numbers.push_back(number);
    }
    return numbers;
}

std::int32_t DefinitionEntry::WholeNumber() const
{
    const std::string value = Text();
    const std::size_t digits = (!value.empty() && (value[0] == '+' || value[0] == '-')) ? 1 : 0;
    // Refuses an empty value and a lone sign, as no character is left at `digits`. Only the start
    // is checked: "12abc" passes.
    if (digits >= value.size() || value[digits] < '0' || value[digits] > '9') {
        Fail(Message(MessageId::NotWholeNumber, {value}));
    }
    return ini.GetInt(section, key, 0);
}

double DefinitionEntry::Scaled(double value, double factor) const
{
    // Two finite factors can still overflow, as 1e308 × 1000 does. The message gives the value
    // before scaling, since the product has no useful figure to show.
    const double product = value * factor;
    if (!std::isfinite(product)) {
        Fail(Message(MessageId::LengthOutOfRange, {FormatNumber(value)}));
    }
    return product;
}

void CheckDefinitionFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, as building the message may make calls that change errno.
        const int error = errno;
        throw Raised<DefinitionError>(Placed(
            path, error == ENOENT ? Message(MessageId::NoSuchFile)
                                  : Message(MessageId::SystemFailure, {SystemReason{error}})));
    }
    // Opening a folder for reading succeeds, so it needs a test of its own. The answer is taken
    // while the descriptor is open, and the throw waits until it is closed so that it does not
    // leak.
    const bool folder = IsFolder(fd);
    ::close(fd);
    if (folder) {
        throw Raised<DefinitionError>(Placed(path, Message(MessageId::FolderNotDefinitionFile)));
    }
    clsIniEdit ini;
    ini.SetIniFilePath(path);
    CheckEncoding(ini);
}

void CheckEncoding(const clsIniEdit& ini)
{
    if (const SavedEncoding encoding = ini.Encoding(); encoding != SavedEncoding::Cp932) {
        throw Raised<DefinitionError>(EncodingFault(ini.IniFilePath(), encoding));
    }
}

void SectionList::Read(clsIniEdit& ini, std::string path)
{
    path_ = std::move(path);
    // Emptied before the encoding check, which may throw: the list then holds no names of the
    // earlier file, though Path() already gives the new one.
    names_.clear();
    count_ = 0;
    ini.SetIniFilePath(path_);
    CheckEncoding(ini);
    count_ = ini.GetSectionNames(names_);
}

const std::string& SectionList::Item(std::int32_t num) const
{
    // Testing for less than 1 first keeps a negative number from becoming a huge index in the
    // cast. The last test holds the index within the names even if the count were larger than the
    // list.
    if (num < 1 || num > count_ || static_cast<std::size_t>(num) > names_.size()) {
        throw std::out_of_range("entry " + std::to_string(num) + " of " + FileName(path_) +
                                " is outside 1.." + std::to_string(count_));
    }
    // Item(1) is the first name. The reference lasts only until the next Read, which clears the
    // list.
    return names_[static_cast<std::size_t>(num) - 1];
}

} // namespace quillane::definitions

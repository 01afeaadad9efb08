// INI access in the manner of the Windows private-profile functions, on
// CP932 files.
#include "definitions/clsIniEdit.h"
#include "base/Message.h"

#include "base/Cp932.h"
#include "base/FileOutput.h"
#include "definitions/ProfileText.h"

#include <cerrno>
#include <exception>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillane::definitions {

namespace {

// A name or value as the file holds it; none when CP932 cannot hold it.
std::optional<std::string> ToFileText(std::string_view utf8)
{
    return Utf8ToCp932(utf8);
}

// Text read from the file; bytes that are not CP932 each become U+FFFD.
std::string FromFileText(std::string_view cp932)
{
    return Cp932ToUtf8Replacing(cp932);
}

// A name list as the platform hands it over: every name followed by a NUL,
// one more NUL at the end, all within the buffer. A name that does not fit
// whole is left out with all after it, so that no name is seen that is not
// in the file. An empty name (a "[]" header) is left out too: it would end
// the list there.
std::string NullList(const std::vector<std::string_view>& names)
{
    std::string list;
    for (const std::string_view name : names) {
        if (name.empty()) {
            continue;
        }
        if (list.size() + name.size() + 2 > clsIniEdit::kBufferSize) {
            break;
        }
        list += name;
        list += '\0';
    }
    list += '\0';
    return list;
}

bool HasLineBreakOrNul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Names and values that would read back as something else are refused
// rather than written.
bool WritableSection(std::string_view section)
{
    return !section.empty() && !HasLineBreakOrNul(section);
}

bool WritableKey(std::string_view key)
{
    return !key.empty() && !HasLineBreakOrNul(key) && key.find('=') == std::string_view::npos &&
           key.front() != '[' && key.front() != ';';
}

bool WritableValue(std::string_view value)
{
    return !HasLineBreakOrNul(value);
}

struct FileNames {
    std::string section;
    std::string key;
};

std::optional<FileNames> ToFileNames(std::string_view section, std::string_view key)
{
    auto s = ToFileText(TrimBlanks(section));
    auto k = ToFileText(TrimBlanks(key));
    if (!s || !k) {
        return std::nullopt;
    }
    return FileNames{*std::move(s), *std::move(k)};
}

// Text as a read through the buffer sees it: up to a NUL in it, and no more
// than fits in front of the terminating NUL.
std::string BufferText(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    return std::string(bytes.substr(0, Cp932Prefix(bytes, clsIniEdit::kBufferSize - 1)));
}

// The value's bytes as a read through the buffer sees them.
std::optional<std::string> ReadRaw(const clsIniEdit& ini, std::string_view section,
                                   std::string_view key)
{
    const auto names = ToFileNames(section, key);
    if (!names) {
        return std::nullopt;
    }
    const auto text = ini.CurrentText();
    if (!text) {
        return std::nullopt;
    }
    auto value = text->Value(names->section, names->key);
    if (!value) {
        return std::nullopt;
    }
    return BufferText(*value);
}

// Loads the file, applies `change` and writes the result whole, through a
// temporary file, only when it differs. `create`: a missing file counts as
// empty; otherwise there is nothing to change in it. `holds` tells, where
// it can, that the change would leave the text as it is (nothing to copy).
//
// `problem` gets why the file could not be written (empty when it was).
template <typename Change, typename Holds>
std::int32_t Rewrite(const std::string& path, bool create, Change change, Holds holds,
                     std::optional<Message>& problem)
{
    problem.reset();
    // The file as it is now, from the parse kept while it is unchanged: a
    // setting written again with the value it has costs no read.
    ProfileText::LoadResult result{};
    auto current = ProfileText::Shared(path, result);
    // A value the file holds as this piece of work saw it is not written
    // again; one to write goes over the file as it is now, so that an edit
    // made since is kept.
    if (result != ProfileText::LoadResult::Loaded || current->Encoding() != SavedEncoding::Cp932 ||
        !holds(*current)) {
        current = ProfileText::SharedNow(path, result);
    }
    switch (result) {
    case ProfileText::LoadResult::Unreadable:
        problem = Placed(path, Message(MessageId::CannotBeRead));
        return 0;
    case ProfileText::LoadResult::Missing:
        if (!create) {
            return 1;
        }
        break;
    case ProfileText::LoadResult::Loaded:
        if (current->Encoding() != SavedEncoding::Cp932) {
            problem = Placed(path, Message(MessageId::NotCp932NotWritten));
            return 0;
        }
        if (holds(*current)) {
            return 1;
        }
        break;
    }
    ProfileText text = current ? *current : ProfileText();
    const std::string before = text.Bytes();
    change(text);
    const std::string after = text.Bytes();
    if (after == before) {
        return 1;
    }
    try {
        WriteFileAtomically(path, after);
    } catch (const std::exception& error) {
        problem = AsMessage(error);
        ProfileText::Written(path);
        return 0;
    }
    ProfileText::Written(path);
    return 1;
}

} // namespace

clsIniEdit::ValueState clsIniEdit::StateOf(std::string_view SectionName,
                                           std::string_view KeyName) const
{
    const auto names = ToFileNames(SectionName, KeyName);
    const auto text = names ? CurrentText() : nullptr;
    if (!text) {
        return ValueState::Absent;
    }
    const auto value = text->Value(names->section, names->key);
    if (!value) {
        return ValueState::Absent;
    }
    const std::string seen = BufferText(*value);
    if (seen.size() < value->size()) {
        return ValueState::Cut;
    }
    return Cp932ToUtf8(seen) ? ValueState::Whole : ValueState::NotCp932;
}

SavedEncoding clsIniEdit::Encoding() const
{
    const auto text = CurrentText();
    return text ? text->Encoding() : SavedEncoding::Cp932;
}

std::int32_t clsIniEdit::WriteString(std::string_view SectionName, std::string_view KeyName,
                                     std::string_view WriteData)
{
    writeProblem_.reset();
    if (KeyName.empty() || WriteData.empty()) {
        return 0;
    }
    const auto names = ToFileNames(SectionName, KeyName);
    const auto value = ToFileText(WriteData);
    if (!names || !value || !WritableSection(names->section) || !WritableKey(names->key) ||
        !WritableValue(*value)) {
        return 0;
    }
    Release();
    return Rewrite(
        iniFilePath_, true,
        [&](ProfileText& text) { text.Set(names->section, names->key, *value); },
        [&](const ProfileText& text) { return text.Holds(names->section, names->key, *value); },
        writeProblem_);
}

void clsIniEdit::Hold()
{
    ProfileText::LoadResult result{};
    held_ = ProfileText::Shared(iniFilePath_, result);
    holding_ = true;
}

void clsIniEdit::Release()
{
    held_.reset();
    holding_ = false;
}

std::shared_ptr<const ProfileText> clsIniEdit::CurrentText() const
{
    if (holding_) {
        return held_;
    }
    ProfileText::LoadResult result{};
    return ProfileText::Shared(iniFilePath_, result);
}

std::int32_t clsIniEdit::WriteStrings(
    std::string_view SectionName,
    std::initializer_list<std::pair<std::string_view, std::string_view>> entries)
{
    writeProblem_.reset();
    struct Entry {
        FileNames names;
        std::string value;
    };
    std::vector<Entry> writable;
    for (const auto& [key, data] : entries) {
        if (key.empty() || data.empty()) {
            continue;
        }
        auto names = ToFileNames(SectionName, key);
        auto value = ToFileText(data);
        if (names && value && WritableSection(names->section) && WritableKey(names->key) &&
            WritableValue(*value)) {
            writable.push_back({*std::move(names), *std::move(value)});
        }
    }
    if (writable.empty()) {
        return 0;
    }
    Release();
    const std::int32_t written = Rewrite(
        iniFilePath_, true,
        [&](ProfileText& text) {
            for (const Entry& entry : writable) {
                text.Set(entry.names.section, entry.names.key, entry.value);
            }
        },
        [&](const ProfileText& text) {
            for (const Entry& entry : writable) {
                if (!text.Holds(entry.names.section, entry.names.key, entry.value)) {
                    return false;
                }
            }
            return true;
        },
        writeProblem_);
    return writable.size() == entries.size() ? written : 0;
}

std::string clsIniEdit::GetString(std::string_view SectionName, std::string_view KeyName,
                                  std::string_view Default) const
{
    if (const auto raw = ReadRaw(*this, SectionName, KeyName)) {
        return FromFileText(*raw);
    }
    // The default comes back through the same buffer as a value, and is cut
    // the same way. One that CP932 cannot hold comes back as it was given.
    const auto bytes = ToFileText(Default);
    if (!bytes) {
        return std::string(Default);
    }
    return FromFileText(BufferText(*bytes));
}

std::int32_t clsIniEdit::GetInt(std::string_view SectionName, std::string_view KeyName,
                                std::int32_t Default) const
{
    const auto raw = ReadRaw(*this, SectionName, KeyName);
    if (!raw) {
        return Default;
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < raw->size() && ((*raw)[i] == '-' || (*raw)[i] == '+')) {
        negative = (*raw)[i] == '-';
        ++i;
    }
    // Held to the 32-bit range rather than wrapped, so that an overlong
    // number never reads as some unrelated small one.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    for (; i < raw->size() && (*raw)[i] >= '0' && (*raw)[i] <= '9'; ++i) {
        value = value * 10 + ((*raw)[i] - '0');
        if (value > -kMin) {
            value = -kMin;
        }
    }
    if (negative) {
        value = -value;
    }
    return static_cast<std::int32_t>(value > kMax ? kMax : (value < kMin ? kMin : value));
}

std::int32_t clsIniEdit::GetSectionNames(std::vector<std::string>& SectionBuffer) const
{
    auto text = CurrentText();
    if (!text) {
        return 0;
    }
    // The names as last listed on this thread, while the file is the same
    // one: a large file's list costs more than all of a line's look-ups.
    struct Listed {
        std::shared_ptr<const ProfileText> text;
        std::vector<std::string> names;
    };
    thread_local std::unordered_map<std::string, Listed> lists;
    Listed& listed = lists[iniFilePath_];
    if (listed.text != text) {
        listed.names.clear();
        SplitNullList(FromFileText(NullList(text->SectionNames())), listed.names);
        listed.text = std::move(text);
    }
    SectionBuffer.insert(SectionBuffer.end(), listed.names.begin(), listed.names.end());
    return static_cast<std::int32_t>(listed.names.size());
}

bool clsIniEdit::HasSection(std::string_view SectionName) const
{
    const auto section = ToFileText(TrimBlanks(SectionName));
    const auto text = section ? CurrentText() : nullptr;
    return text && text->KeyNames(*section).has_value();
}

std::int32_t clsIniEdit::GetKeyNames(std::string_view SectionName,
                                     std::vector<std::string>& KeyBuffer) const
{
    const auto section = ToFileText(TrimBlanks(SectionName));
    const auto text = section ? CurrentText() : nullptr;
    if (!text) {
        return 0;
    }
    const auto keys = text->KeyNames(*section);
    if (!keys) {
        return 0;
    }
    return SplitNullList(FromFileText(NullList(*keys)), KeyBuffer);
}

std::int32_t clsIniEdit::DeleteSection(std::string_view SectionName)
{
    writeProblem_.reset();
    const auto section = ToFileText(TrimBlanks(SectionName));
    if (!section) {
        return 1; // no such section can be in the file
    }
    Release();
    return Rewrite(
        iniFilePath_, false, [&](ProfileText& text) { text.RemoveSection(*section); },
        [](const ProfileText&) { return false; }, writeProblem_);
}

std::int32_t clsIniEdit::DeleteKey(std::string_view SectionName, std::string_view KeyName)
{
    writeProblem_.reset();
    if (KeyName.empty()) {
        return 0;
    }
    const auto names = ToFileNames(SectionName, KeyName);
    if (!names) {
        return 1; // no such entry can be in the file
    }
    Release();
    return Rewrite(
        iniFilePath_, false, [&](ProfileText& text) { text.RemoveKey(names->section, names->key); },
        [](const ProfileText&) { return false; }, writeProblem_);
}

std::int32_t clsIniEdit::EntryLine(std::string_view SectionName, std::string_view KeyName) const
{
    const auto names = ToFileNames(SectionName, KeyName);
    const auto text = names ? CurrentText() : nullptr;
    if (!text) {
        return 0;
    }
    const std::size_t line = text->EntryLine(names->section, names->key);
    return line > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
               ? 0
               : static_cast<std::int32_t>(line);
}

std::int32_t clsIniEdit::SplitNullList(std::string_view text, std::vector<std::string>& list)
{
    std::int32_t count = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t nul = text.find('\0', position);
        if (nul == std::string_view::npos) {
            nul = text.size();
        }
        if (nul == position) {
            break;
        }
        list.emplace_back(text.substr(position, nul - position));
        ++count;
        position = nul + 1;
    }
    return count;
}

} // namespace quillane::definitions

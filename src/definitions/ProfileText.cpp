// Reading and editing INI text line by line, keeping every line's bytes.
#include "definitions/ProfileText.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace quillane::definitions {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

unsigned char Fold(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Length in bytes of the character that starts at `i`.
std::size_t CharLength(std::string_view text, std::size_t i)
{
    return IsCp932LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// Position of the first (or, with `last`, the last) single-byte character `c`
// in text[begin, end); npos when there is none.
std::size_t FindChar(std::string_view text, std::size_t begin, std::size_t end, char c, bool last)
{
    std::size_t found = std::string_view::npos;
    for (std::size_t i = begin; i < end; i += CharLength(text.substr(0, end), i)) {
        if (text[i] == c) {
            found = i;
            if (!last) {
                break;
            }
        }
    }
    return found;
}

// The double-byte letters of CP932 that come in upper and lower case: the
// full-width Latin, Greek and Cyrillic alphabets. Each upper-case letter is
// taken as its lower-case partner, so that "ＫＥＹ" and "ｋｅｙ" name the same
// entry just as "KEY" and "key" do.
unsigned Fold(unsigned char lead, unsigned char trail)
{
    const unsigned code = (static_cast<unsigned>(lead) << 8) | trail;
    if (code >= 0x8260 && code <= 0x8279) { // Ａ-Ｚ to ａ-ｚ
        return code + 0x21;
    }
    if (code >= 0x839F && code <= 0x83B6) { // Α-Ω to α-ω
        return code + 0x20;
    }
    if (code >= 0x8440 && code <= 0x8460) { // А-Я to а-я, which step over 0x847F
        const unsigned lower = code + 0x30;
        return lower >= 0x847F ? lower + 1 : lower;
    }
    return code;
}

} // namespace

std::size_t Cp932Prefix(std::string_view text, std::size_t limit)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t next = i + CharLength(text, i);
        if (next > limit) {
            break;
        }
        i = next;
    }
    return i;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t n = CharLength(a, i);
        if (n == 2) {
            if (CharLength(b, i) != 2 ||
                Fold(static_cast<unsigned char>(a[i]), static_cast<unsigned char>(a[i + 1])) !=
                    Fold(static_cast<unsigned char>(b[i]), static_cast<unsigned char>(b[i + 1]))) {
                return false;
            }
        } else if (Fold(a[i]) != Fold(b[i])) {
            return false;
        }
        i += n;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string_view ProfileText::Line::Name() const
{
    return std::string_view(text).substr(nameBegin, nameLength);
}

std::string_view ProfileText::Line::RawValue() const
{
    return std::string_view(text).substr(valueBegin, valueLength);
}

ProfileText::ProfileText(std::string_view bytes)
{
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t lf = bytes.find('\n', start);
        Line line;
        if (lf == std::string_view::npos) {
            line.text = std::string(bytes.substr(start));
            start = bytes.size();
        } else {
            std::size_t end = lf;
            if (end > start && bytes[end - 1] == '\r') {
                --end;
            }
            line.text = std::string(bytes.substr(start, end - start));
            line.ending = std::string(bytes.substr(end, lf + 1 - end));
            start = lf + 1;
        }
        Classify(line);
        lines_.push_back(std::move(line));
    }
}

ProfileText::LoadResult ProfileText::Load(const std::string& path, ProfileText& text)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? LoadResult::Missing : LoadResult::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        return LoadResult::Unreadable;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
        return LoadResult::Unreadable;
    }
    std::string bytes;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.append(buffer, n);
    }
    if (std::ferror(file.get())) {
        return LoadResult::Unreadable;
    }
    text = ProfileText(bytes);
    return LoadResult::Loaded;
}

void ProfileText::Classify(Line& line)
{
    const std::string_view text = line.text;
    line.kind = LineKind::Other;
    const std::string_view trimmed = TrimBlanks(text);
    if (trimmed.empty() || trimmed.front() == ';') {
        return;
    }
    const std::size_t begin = static_cast<std::size_t>(trimmed.data() - text.data());
    const std::size_t end = begin + trimmed.size();
    if (trimmed.front() == '[') {
        const std::size_t close = FindChar(text, begin + 1, end, ']', true);
        if (close == std::string_view::npos) {
            return;
        }
        const std::string_view name = TrimBlanks(text.substr(begin + 1, close - begin - 1));
        line.kind = LineKind::Section;
        line.nameBegin = static_cast<std::size_t>(name.data() - text.data());
        line.nameLength = name.size();
        return;
    }
    const std::size_t equals = FindChar(text, begin, end, '=', false);
    if (equals == std::string_view::npos) {
        return;
    }
    const std::string_view key = TrimBlanks(text.substr(begin, equals - begin));
    if (key.empty()) {
        // An empty key would end every key list read through a NUL-separated
        // buffer at that point, hiding the keys after it.
        return;
    }
    const std::string_view value = TrimBlanks(text.substr(equals + 1, end - equals - 1));
    line.kind = LineKind::Entry;
    line.nameBegin = static_cast<std::size_t>(key.data() - text.data());
    line.nameLength = key.size();
    line.valueBegin = value.empty() ? end : static_cast<std::size_t>(value.data() - text.data());
    line.valueLength = value.size();
}

std::vector<std::string_view> ProfileText::SectionNames() const
{
    std::vector<std::string_view> names;
    for (const Line& line : lines_) {
        if (line.kind == LineKind::Section) {
            names.push_back(line.Name());
        }
    }
    return names;
}

std::optional<std::size_t> ProfileText::FindSection(std::string_view section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::Section && SameName(lines_[i].Name(), section)) {
            return i;
        }
    }
    return std::nullopt;
}

std::size_t ProfileText::SectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != LineKind::Section) {
        ++i;
    }
    return i;
}

std::optional<std::size_t> ProfileText::FindEntry(std::string_view section,
                                                  std::string_view key) const
{
    const auto header = FindSection(section);
    if (!header) {
        return std::nullopt;
    }
    const std::size_t end = SectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (lines_[i].kind == LineKind::Entry && SameName(lines_[i].Name(), key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::string_view>> ProfileText::KeyNames(std::string_view section) const
{
    const auto header = FindSection(section);
    if (!header) {
        return std::nullopt;
    }
    std::vector<std::string_view> names;
    const std::size_t end = SectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (lines_[i].kind == LineKind::Entry) {
            names.push_back(lines_[i].Name());
        }
    }
    return names;
}

std::optional<std::string_view> ProfileText::Value(std::string_view section,
                                                   std::string_view key) const
{
    const auto entry = FindEntry(section, key);
    if (!entry) {
        return std::nullopt;
    }
    std::string_view value = lines_[*entry].RawValue();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::size_t ProfileText::EntryLine(std::string_view section, std::string_view key) const
{
    const auto entry = FindEntry(section, key);
    return entry ? *entry + 1 : 0;
}

std::string ProfileText::NewLineEnding() const
{
    for (const Line& line : lines_) {
        if (!line.ending.empty()) {
            return line.ending;
        }
    }
    return "\r\n";
}

ProfileText::Line ProfileText::MakeLine(std::string text) const
{
    Line line;
    line.text = std::move(text);
    line.ending = NewLineEnding();
    Classify(line);
    return line;
}

void ProfileText::Set(std::string_view section, std::string_view key, std::string_view value)
{
    std::string entryText = std::string(key) + "=" + std::string(value);
    const auto header = FindSection(section);
    if (!header) {
        Line headerLine = MakeLine("[" + std::string(section) + "]");
        Line entryLine = MakeLine(std::move(entryText));
        if (!lines_.empty() && lines_.back().ending.empty()) {
            lines_.back().ending = headerLine.ending;
            entryLine.ending.clear();
        }
        lines_.push_back(std::move(headerLine));
        lines_.push_back(std::move(entryLine));
        return;
    }
    if (const auto entry = FindEntry(section, key)) {
        // The key keeps its spelling and the blanks around "=" stay.
        Line& line = lines_[*entry];
        line.text = line.text.substr(0, line.valueBegin) + std::string(value);
        Classify(line);
        return;
    }
    // After the section's last line that is not blank, so that the blank
    // lines separating it from the next section stay where they are.
    const std::size_t end = SectionEnd(*header);
    std::size_t at = *header + 1;
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (!TrimBlanks(lines_[i].text).empty()) {
            at = i + 1;
        }
    }
    Line entryLine = MakeLine(std::move(entryText));
    if (lines_[at - 1].ending.empty()) {
        // Only the file's last line can lack an ending: the new line takes
        // that place, and the file still ends without a line break.
        lines_[at - 1].ending = entryLine.ending;
        entryLine.ending.clear();
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entryLine));
}

bool ProfileText::RemoveKey(std::string_view section, std::string_view key)
{
    const auto entry = FindEntry(section, key);
    if (!entry) {
        return false;
    }
    const bool wasLast = *entry + 1 == lines_.size();
    const std::string ending = lines_[*entry].ending;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*entry));
    if (wasLast && !lines_.empty() && ending.empty()) {
        // Keep the file ending as it did: without a final line break.
        lines_.back().ending.clear();
    }
    return true;
}

bool ProfileText::RemoveSection(std::string_view section)
{
    const auto header = FindSection(section);
    if (!header) {
        return false;
    }
    const std::size_t end = SectionEnd(*header);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

std::string ProfileText::Bytes() const
{
    std::string bytes;
    for (const Line& line : lines_) {
        bytes += line.text;
        bytes += line.ending;
    }
    return bytes;
}

} // namespace quillane::definitions

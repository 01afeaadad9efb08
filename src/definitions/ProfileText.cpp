// Reading and editing INI text line by line, keeping every line's bytes.
#include "definitions/ProfileText.h"

#include "base/Cp932.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace quillane::definitions {

namespace {

// The DOS end-of-file mark (^Z) that old editors leave after the last
// value counts as a blank too; it is never part of a CP932 character.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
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

// CP932 has two codes for some characters: the NEC-selected IBM extensions
// (lead bytes ED, EE) repeat the IBM extensions (FA-FC), and some of these
// repeat NEC's row 13 (87) or the JIS symbols. An editor may save a name with
// one code while the name looked up is spelled with the other (the one the
// character converts to): each code is taken as the code its character
// converts back to, so that both spell the same name.
unsigned CanonicalCode(unsigned code)
{
    constexpr std::array<unsigned char, 6> kLeads = {0x87, 0xED, 0xEE, 0xFA, 0xFB, 0xFC};
    const unsigned lead = code >> 8;
    std::size_t row = 0;
    while (row < kLeads.size() && kLeads[row] != lead) {
        ++row;
    }
    if (row == kLeads.size()) {
        return code;
    }
    static const auto table = [&kLeads] {
        std::array<std::uint16_t, kLeads.size() * 256> codes{};
        for (std::size_t r = 0; r < kLeads.size(); ++r) {
            for (unsigned trail = 0; trail < 256; ++trail) {
                const unsigned original = (static_cast<unsigned>(kLeads[r]) << 8) | trail;
                codes[r * 256 + trail] = static_cast<std::uint16_t>(original);
                const char bytes[2] = {static_cast<char>(kLeads[r]), static_cast<char>(trail)};
                const auto text = Cp932ToUtf8(std::string_view(bytes, 2));
                const auto back = text ? Utf8ToCp932(*text) : std::nullopt;
                if (back && back->size() == 2) {
                    codes[r * 256 + trail] = static_cast<std::uint16_t>(
                        (static_cast<unsigned char>((*back)[0]) << 8) |
                        static_cast<unsigned char>((*back)[1]));
                }
            }
        }
        return codes;
    }();
    return table[row * 256 + (code & 0xFF)];
}

// The double-byte letters of CP932 that come in upper and lower case: the
// full-width Latin, Greek and Cyrillic alphabets. Each upper-case letter is
// taken as its lower-case partner, so that "ＫＥＹ" and "ｋｅｙ" name the same
// entry just as "KEY" and "key" do.
unsigned Fold(unsigned char lead, unsigned char trail)
{
    const unsigned code = CanonicalCode((static_cast<unsigned>(lead) << 8) | trail);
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

// `name` with every letter folded to one case (the names' comparison of
// the syntax in ProfileText.h): two names are the
// same name exactly when their folded forms are equal, as folding keeps
// every character where it stands and a lead byte a lead byte.
std::string FoldedName(std::string_view name)
{
    std::string folded(name);
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = CharLength(name, i);
        if (n == 2) {
            const unsigned code =
                Fold(static_cast<unsigned char>(name[i]), static_cast<unsigned char>(name[i + 1]));
            folded[i] = static_cast<char>(code >> 8);
            folded[i + 1] = static_cast<char>(code & 0xFF);
        } else {
            folded[i] = static_cast<char>(Fold(name[i]));
        }
        i += n;
    }
    return folded;
}

// What tells one version of a file from another without reading it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    explicit FileIdentity(const struct stat& info)
        : device(info.st_dev), inode(info.st_ino), size(info.st_size), modified(info.st_mtim),
          changed(info.st_ctim)
    {
    }
    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

std::int64_t Nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The file system stamps a file with a clock that advances in ticks of up to
// some milliseconds, so a file written in the tick in which it was read can
// change again without its times changing. Such a file is trusted only after
// its bytes are compared; one whose times lie this far before the read can
// only be changed by moving them.
constexpr std::int64_t kTimestampTick = 100'000'000;
// A file system that keeps whole seconds only (or two, as FAT does) stamps
// every change within those seconds alike.
constexpr std::int64_t kCoarseTimestampTick = 2'100'000'000;

std::int64_t TickOf(const timespec& stamp)
{
    return stamp.tv_nsec == 0 ? kCoarseTimestampTick : kTimestampTick;
}

struct CachedFile {
    std::string path;
    FileIdentity identity;
    // The bytes, kept while the file's times are too recent to trust alone.
    std::optional<std::string> bytes;
    std::shared_ptr<const ProfileText> text;
};

class FileCache {
public:
    static FileCache& Instance()
    {
        static FileCache cache;
        return cache;
    }

    std::shared_ptr<const ProfileText> Get(const std::string& path, ProfileText::LoadResult& result)
    {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            result = errno == ENOENT || errno == ENOTDIR ? ProfileText::LoadResult::Missing
                                                         : ProfileText::LoadResult::Unreadable;
            return nullptr;
        }
        if (!S_ISREG(info.st_mode)) {
            result = ProfileText::LoadResult::Unreadable;
            return nullptr;
        }
        const FileIdentity identity(info);
        {
            const std::lock_guard lock(mutex_);
            const auto found = Find(path);
            if (found != files_.end() && found->identity == identity && !found->bytes) {
                files_.splice(files_.begin(), files_, found);
                result = ProfileText::LoadResult::Loaded;
                return found->text;
            }
        }
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::string bytes;
        if (!ReadBytes(path, bytes)) {
            result = ProfileText::LoadResult::Unreadable;
            return nullptr;
        }
        result = ProfileText::LoadResult::Loaded;
        const bool settled =
            Nanoseconds(identity.modified) + TickOf(identity.modified) < Nanoseconds(now) &&
            Nanoseconds(identity.changed) + TickOf(identity.changed) < Nanoseconds(now);
        const std::lock_guard lock(mutex_);
        auto found = Find(path);
        if (found != files_.end() && found->identity == identity && found->bytes &&
            *found->bytes == bytes) {
            if (settled) {
                found->bytes.reset();
            }
            files_.splice(files_.begin(), files_, found);
            return found->text;
        }
        if (found != files_.end()) {
            files_.erase(found);
        }
        auto text = std::make_shared<const ProfileText>(bytes);
        files_.push_front(CachedFile{
            path, identity, settled ? std::nullopt : std::optional(std::move(bytes)), text});
        if (files_.size() > kFiles) {
            files_.pop_back();
        }
        return text;
    }

    static bool ReadBytes(const std::string& path, std::string& bytes)
    {
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                                   &std::fclose);
        if (!file) {
            return false;
        }
        char buffer[65536];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
            bytes.append(buffer, n);
        }
        return !std::ferror(file.get());
    }

private:
    // A run reads three files; a few more leave room for other folders.
    static constexpr std::size_t kFiles = 16;

    std::list<CachedFile>::iterator Find(const std::string& path)
    {
        for (auto it = files_.begin(); it != files_.end(); ++it) {
            if (it->path == path) {
                return it;
            }
        }
        return files_.end();
    }

    std::mutex mutex_;
    std::list<CachedFile> files_; // the most recently used first
};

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
    : mark_(bytes.substr(0, Utf8MarkLength(bytes))), encoding_(EncodingOf(bytes))
{
    bytes.remove_prefix(mark_.size());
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
    Reindex();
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
    std::string bytes;
    if (!FileCache::ReadBytes(path, bytes)) {
        return LoadResult::Unreadable;
    }
    text = ProfileText(bytes);
    return LoadResult::Loaded;
}

namespace {

// The files looked at in the LookOnce alive on this thread (a few: the
// definitions and the settings).
struct LookedAt {
    std::string path;
    std::shared_ptr<const ProfileText> text;
    ProfileText::LoadResult result;
};
thread_local std::vector<LookedAt>* tLookedAt = nullptr;

} // namespace

ProfileText::LookOnce::LookOnce() : outermost_(tLookedAt == nullptr)
{
    if (outermost_) {
        tLookedAt = new std::vector<LookedAt>();
    }
}

ProfileText::LookOnce::~LookOnce()
{
    if (outermost_) {
        delete tLookedAt;
        tLookedAt = nullptr;
    }
}

std::shared_ptr<const ProfileText> ProfileText::Shared(const std::string& path, LoadResult& result)
{
    if (tLookedAt == nullptr) {
        return FileCache::Instance().Get(path, result);
    }
    for (const LookedAt& seen : *tLookedAt) {
        if (seen.path == path) {
            result = seen.result;
            return seen.text;
        }
    }
    auto text = FileCache::Instance().Get(path, result);
    tLookedAt->push_back(LookedAt{path, text, result});
    return text;
}

std::shared_ptr<const ProfileText> ProfileText::SharedNow(const std::string& path,
                                                          LoadResult& result)
{
    Written(path);
    return Shared(path, result);
}

void ProfileText::Written(const std::string& path)
{
    if (tLookedAt != nullptr) {
        std::erase_if(*tLookedAt, [&](const LookedAt& seen) { return seen.path == path; });
    }
}

void ProfileText::Reindex()
{
    index_.clear();
    SectionIndex* current = nullptr;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == LineKind::Section) {
            const auto [it, first] = index_.try_emplace(FoldedName(line.Name()));
            current = first ? &it->second : nullptr;
            if (current) {
                current->header = i;
            }
        } else if (line.kind == LineKind::Entry && current) {
            current->keys.try_emplace(FoldedName(line.Name()), i);
        }
    }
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
    const auto found = index_.find(FoldedName(section));
    if (found == index_.end()) {
        return std::nullopt;
    }
    return found->second.header;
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
    const auto found = index_.find(FoldedName(section));
    if (found == index_.end()) {
        return std::nullopt;
    }
    const auto entry = found->second.keys.find(FoldedName(key));
    if (entry == found->second.keys.end()) {
        return std::nullopt;
    }
    return entry->second;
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
        Reindex();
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
    Reindex();
}

bool ProfileText::Holds(std::string_view section, std::string_view key,
                        std::string_view value) const
{
    const auto entry = FindEntry(section, key);
    return entry && std::string_view(lines_[*entry].text).substr(lines_[*entry].valueBegin) == value;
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
    Reindex();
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
    Reindex();
    return true;
}

std::string ProfileText::Bytes() const
{
    std::string bytes = mark_;
    for (const Line& line : lines_) {
        bytes += line.text;
        bytes += line.ending;
    }
    return bytes;
}

} // namespace quillane::definitions

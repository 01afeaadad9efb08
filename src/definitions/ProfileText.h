// The text of one INI file in its own bytes (CP932), read and edited the way
// the Windows private-profile functions read and edit such a file.
#pragma once

#include "definitions/SavedEncoding.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillane::definitions {

// True for the first byte of a CP932 double-byte character. Its second byte
// may be any of 0x40-0xFC, which takes in ASCII '[', ']', '\\' and the
// letters: every scan of the text steps over whole characters so that the
// second half of a kanji is never taken for a bracket or folded as a letter.
constexpr bool IsCp932LeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The length of the longest start of `text` that is at most `limit` bytes and
// ends between two characters.
std::size_t Cp932Prefix(std::string_view text, std::size_t limit);

// `text` without the blanks (space, tab, CR, VT, FF, and the DOS
// end-of-file mark ^Z) at either end.
std::string_view TrimBlanks(std::string_view text);

// The syntax, as the Windows private-profile functions read it:
// - Lines end in LF or CR LF; a file may mix them, and a write keeps each
//   line's own ending.
// - Blanks around a line, a section name, a key name and a value do not count
//   (a ^Z that an old editor left after the last value is one of them).
// - "[name]" starts a section; the name runs to the last "]" of the line.
// - Section and key names are compared as Windows compares them: letters
//   without regard to case (ASCII and the full-width Latin, Greek and
//   Cyrillic letters), every other character exactly. Other code asks this
//   class (clsIniEdit::HasSection) rather than comparing names itself.
// - A line whose first character is ";" is a comment.
// - "key=value" is an entry: the key runs to the first "=". A line without
//   "=", with an empty key, or before the first section is not an entry.
// - A value enclosed in a pair of double or single quotes is read without
//   them.
// - Of two sections, or two keys of one section, that have the same name the
//   first is the one read and written; name lists still show both, one name
//   per line, in file order.
class ProfileText {
public:
    enum class LoadResult { Loaded, Missing, Unreadable };

    ProfileText() = default;
    explicit ProfileText(std::string_view bytes);

    // Reads the file at `path`. `Missing` when it does not exist; `Unreadable`
    // when it exists but cannot be read (a folder, no permission), which a
    // write must not mistake for a file it may create afresh.
    static LoadResult Load(const std::string& path, ProfileText& text);

    // The file at `path` for reading, parsed once and handed out again for
    // as long as the file stays the same one: the same device and inode,
    // size, and modification and change times to the nanosecond. A file
    // edited or replaced since is read afresh, so that an edit between two
    // reads is always seen. Null, with `result` saying why, when it was not
    // loaded. Safe to call from several threads.
    static std::shared_ptr<const ProfileText> Shared(const std::string& path, LoadResult& result);

    // While one is alive on a thread, Shared there hands out again what it
    // handed out for the same path since the first began, without looking
    // at the file again: one piece of work (a legend line's drawing) sees
    // each file as one, looked at once. A file this program writes in the
    // meantime (clsIniEdit) is looked at afresh. Between two of them, every
    // read looks at the file as above.
    class LookOnce {
    public:
        LookOnce();
        ~LookOnce();
        LookOnce(const LookOnce&) = delete;
        LookOnce& operator=(const LookOnce&) = delete;

    private:
        bool outermost_;
    };
    // Shared as the file is now, past any LookOnce: what a write goes over.
    static std::shared_ptr<const ProfileText> SharedNow(const std::string& path,
                                                        LoadResult& result);
    // The file at `path` was written: a LookOnce looks at it again.
    static void Written(const std::string& path);

    std::vector<std::string_view> SectionNames() const;
    // None when the file has no section of that name.
    std::optional<std::vector<std::string_view>> KeyNames(std::string_view section) const;
    // None when there is no such section or entry.
    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;
    // The 1-based line number of the entry; 0 when there is none.
    std::size_t EntryLine(std::string_view section, std::string_view key) const;

    // Replaces the value of an existing entry in place, or adds the entry at
    // the end of its section, or adds the section at the end of the file.
    // Every other line stays as it was, ending included.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // True when Set(section, key, value) would leave the text as it is: the
    // entry exists and its line ends in exactly `value`.
    bool Holds(std::string_view section, std::string_view key, std::string_view value) const;
    // Each returns whether anything was removed.
    bool RemoveKey(std::string_view section, std::string_view key);
    bool RemoveSection(std::string_view section);

    // The file's bytes, a UTF-8 byte order mark at its start included.
    std::string Bytes() const;

    // The encoding the file was saved in (SavedEncoding.h). The text is
    // parsed whatever it is, after a UTF-8 byte order mark, which a file of
    // ASCII alone may carry and which is written back as it was.
    SavedEncoding Encoding() const { return encoding_; }

private:
    enum class LineKind { Other, Section, Entry };

    struct Line {
        std::string text;   // without its ending
        std::string ending; // "\n", "\r\n", or "" for a last line without one
        LineKind kind = LineKind::Other;
        // Where the section name or key, and the value, stand in `text`.
        std::size_t nameBegin = 0;
        std::size_t nameLength = 0;
        std::size_t valueBegin = 0;
        std::size_t valueLength = 0;

        std::string_view Name() const;
        std::string_view RawValue() const;
    };

    // Where a section stands and where each of its keys does, by the name
    // folded (letters without regard to case); the first of two like names only.
    struct SectionIndex {
        std::size_t header = 0;
        std::unordered_map<std::string, std::size_t> keys;
    };

    static void Classify(Line& line);
    // Rebuilds the index after the lines changed.
    void Reindex();
    std::optional<std::size_t> FindSection(std::string_view section) const;
    // One past the last line of the section whose header is at `header`.
    std::size_t SectionEnd(std::size_t header) const;
    std::optional<std::size_t> FindEntry(std::string_view section, std::string_view key) const;
    // The line ending that new lines get: the file's first, else CR LF.
    std::string NewLineEnding() const;
    Line MakeLine(std::string text) const;

    std::string mark_;
    SavedEncoding encoding_ = SavedEncoding::Cp932;
    std::vector<Line> lines_;
    std::unordered_map<std::string, SectionIndex> index_;
};

} // namespace quillane::definitions

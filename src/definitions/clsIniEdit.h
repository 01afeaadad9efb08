// Access to one INI file: the settings file and the two definition files are
// all read and written through this class.
#pragma once

#include "definitions/SavedEncoding.h"

#include "base/Message.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillane::definitions {

class ProfileText;

// Every member reads or writes the file as it is at the moment it is called:
// a read reuses the file parsed before only while the file has not changed
// since (ProfileText::Shared), so an edit between two calls is always seen. Names and values are UTF-8 here and
// CP932 in the file. Section and key names are matched without regard to
// case, and the blanks around them and around values do not count.
class clsIniEdit {
public:
    // Every read works through one buffer of this many CP932 bytes, its
    // terminating NUL included; what does not fit is not seen.
    static constexpr std::size_t kBufferSize = 32767;

    void SetIniFilePath(std::string path)
    {
        iniFilePath_ = std::move(path);
        Release();
    }
    const std::string& IniFilePath() const { return iniFilePath_; }

    // Sets the entry, creating the file, the section and the entry as
    // needed; non-zero when written. 0, and the file as it was, when
    // KeyName or WriteData is empty, when a name or the value holds a
    // character that CP932 cannot hold or that would not read back as
    // written (a line break, "=" in a key, a key starting with "[" or ";"),
    // or when the file cannot be read or written. A file saved in another
    // encoding than CP932 is never written: a CP932 line in it would spoil it.
    std::int32_t WriteString(std::string_view SectionName, std::string_view KeyName,
                             std::string_view WriteData);

    // WriteString for each of `entries` (key, value) of one section, the
    // file read and written once: non-zero when every entry was written.
    // An entry WriteString would refuse is left out, the others written.
    std::int32_t WriteStrings(
        std::string_view SectionName,
        std::initializer_list<std::pair<std::string_view, std::string_view>> entries);

    // Why the last write or delete left the file as it was for the file's
    // own sake: it cannot be read, it is saved in another encoding, or it
    // could not be replaced (the system's reason, naming the file). Empty
    // after a write that changed the file or had nothing to change, and
    // after one refused for its names or value.
    const std::optional<Message>& WriteProblem() const { return writeProblem_; }

    // The value as stored (without enclosing quotes), cut to what fits in
    // the buffer; Default, cut the same way, when the file, the section or
    // the entry is missing.
    std::string GetString(std::string_view SectionName, std::string_view KeyName,
                          std::string_view Default) const;

    // The whole number at the start of the value: an optional sign and the
    // digits that follow it ("12.5" gives 12, "abc" and "" give 0), held to
    // the 32-bit range; Default when the file, the section or the entry is
    // missing.
    std::int32_t GetInt(std::string_view SectionName, std::string_view KeyName,
                        std::int32_t Default) const;

    // Whether the file has a section of that name, matched as every read
    // matches it.
    bool HasSection(std::string_view SectionName) const;

    // Append the names in file order and return how many were appended.
    std::int32_t GetSectionNames(std::vector<std::string>& SectionBuffer) const;
    std::int32_t GetKeyNames(std::string_view SectionName,
                             std::vector<std::string>& KeyBuffer) const;

    // Non-zero on success, removing nothing included; 0 when the file
    // cannot be read or written (or is saved in another encoding), or
    // KeyName is empty.
    std::int32_t DeleteSection(std::string_view SectionName);
    std::int32_t DeleteKey(std::string_view SectionName, std::string_view KeyName);

    // Reads from here on see the file as it is now, until Release, a write
    // or another path: a few reads that belong together look at the file
    // once.
    void Hold();
    void Release();
    // The file's text as the reads see it; null when it cannot be read.
    std::shared_ptr<const ProfileText> CurrentText() const;

    // The 1-based line of the entry in the file, for messages about its
    // value; 0 when there is none.
    std::int32_t EntryLine(std::string_view SectionName, std::string_view KeyName) const;

    // How the stored value of an entry comes through the reads above, for
    // strict readers that must not take a changed value for the written one:
    // absent (or the file unreadable), whole, cut (by the buffer or a NUL
    // byte in it), or not CP932 text.
    enum class ValueState { Absent, Whole, Cut, NotCp932 };
    ValueState StateOf(std::string_view SectionName, std::string_view KeyName) const;

    // The encoding the file is saved in; CP932 for a file that is missing
    // or cannot be read.
    SavedEncoding Encoding() const;

private:
    // Turns a list of names, each ended by a NUL and the list by one more,
    // into entries of `list`; the list ends at its first empty name.
    static std::int32_t SplitNullList(std::string_view text, std::vector<std::string>& list);

    std::string iniFilePath_;
    std::optional<Message> writeProblem_;
    std::shared_ptr<const ProfileText> held_;
    bool holding_ = false;
};

} // namespace quillane::definitions

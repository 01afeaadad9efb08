// Lines of text read from a user's file (see LineText.h).
#include "base/LineText.h"

#include "base/FileRules.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace quillane {

// Takes the text of a user's file from its raw bytes to lines, trimmed fields and finite numbers,
// and makes odd bytes printable for messages. The functions share no state. Those that return a
// string_view return a part of the caller's own text, which must outlive it. CheckedText has to
// come before SplitLines, or a UTF-8 mark would stay at the head of the first line.
bool IsLineBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsLineBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsLineBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<double> ParseNumber(std::string_view text)
{
    // from_chars takes a leading minus but no plus, so "+5" is read as "5".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too small or too large for a double: the wider type tells which.
        long double wide = 0;
        const auto [wideEnd, wideError] = std::from_chars(text.data(), text.data() + text.size(),
                                                          wide, std::chars_format::general);
        // A value too small for a double counts as zero rather than as an error: "1e-400" gives
        // 0.0. The text's own minus is looked at too, since a failed conversion leaves `wide` at
        // plain 0 and "-1e-400" is to give -0.0.
        if ((wideError == std::errc() || wideError == std::errc::result_out_of_range) &&
            wideEnd == end && std::fabs(wide) < 1.0L) {
            value = std::signbit(wide) || text.front() == '-' ? -0.0 : 0.0;
            ec = std::errc();
        }
    }
    // The number must fill the whole text, so "12abc" is refused; from_chars also accepts "inf"
    // and "nan", which the finite test turns away.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string Shown(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    const auto escape = [&](unsigned char byte) {
        constexpr char kHex[] = "0123456789abcdef";
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
                escape(byte);
            } else {
                shown += static_cast<char>(byte);
            }
            ++i;
            continue;
        }
        // The length of a well-formed UTF-8 sequence starting here, or 0.
        std::size_t length = byte >= 0xc2 && byte <= 0xdf   ? 2
                             : byte >= 0xe0 && byte <= 0xef ? 3
                             : byte >= 0xf0 && byte <= 0xf4 ? 4
                                                            : 0;
        // A sequence cut off by the end of the text is not looked into, which keeps the reads
        // below in bounds.
        if (length != 0 && i + length <= text.size()) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            // Some lead bytes narrow the second byte: after e0 and f0 to shut out overlong forms,
            // after ed surrogates, after f4 anything past U+10FFFF. So ed a0 80 is escaped.
            bool valid = (byte != 0xe0 || second >= 0xa0) && (byte != 0xed || second < 0xa0) &&
                         (byte != 0xf0 || second >= 0x90) && (byte != 0xf4 || second < 0x90);
            for (std::size_t k = 1; valid && k < length; ++k) {
                valid = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
            }
            if (valid) {
                shown.append(text.substr(i, length));
                i += length;
                continue;
            }
        }
        // Only this byte is given up; the scan resumes at the next, so e2 followed by "A" shows as
        // "\xe2A".
        escape(byte);
        ++i;
    }
    return shown;
}

std::string_view CheckedText(std::string_view text, std::string_view file)
{
    constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";
    // UTF-16 without a mark is told by exactly one zero among the first two bytes, as in "A"
    // stored as 41 00.
    if (text.substr(0, 2) == "\xff\xfe" || text.substr(0, 2) == "\xfe\xff" ||
        (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0'))) {
        throw Failure(Placed(std::string(file), Message(MessageId::TextIsUtf16)));
    }
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        text.remove_prefix(kUtf8Mark.size());
    }
    return text;
}

void CheckInputFile(const std::string& path, const Message& what)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw Failure(Placed(path, Message(MessageId::InputCannotOpen, {what, SystemReason{errno}})));
    }
    // A read-only open succeeds on a folder, so that case needs its own test.
    const bool folder = IsFolder(fd);
    ::close(fd);
    if (folder) {
        throw Failure(Placed(path, Message(MessageId::InputFolder, {what})));
    }
}

// A final newline adds no empty line, while empty lines between others are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        // A last line without a newline has `end` at the text's size, and removing one more would
        // run past it.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

} // namespace quillane

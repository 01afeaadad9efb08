// Telling a UTF-8 or UTF-16 file from a CP932 one, on the whole file.
#include "definitions/SavedEncoding.h"
#include "base/Message.h"

#include "base/Cp932.h"
#include "base/Utf8.h"
#include "definitions/ProfileText.h"

#include <algorithm>

namespace quillane::definitions {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool IsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsWellFormedUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        if (!DecodeUtf8(bytes, i)) {
            return false;
        }
    }
    return true;
}

// True for a CP932 character (one byte, or a lead byte and its trail) of
// the kinds that Japanese text is written in: half-width and full-width
// kana, the first level of kanji, punctuation and full-width letters and
// digits. The second level of kanji, the extensions and the other
// alphabets are what a UTF-8 text read as CP932 (or the reverse) is made of.
bool IsJapaneseCharacter(std::string_view cp932)
{
    if (cp932.size() == 1) {
        const auto c = static_cast<unsigned char>(cp932[0]);
        return c >= 0xA1 && c <= 0xDF;
    }
    if (cp932.size() != 2) {
        return false;
    }
    const unsigned code = (static_cast<unsigned>(static_cast<unsigned char>(cp932[0])) << 8) |
                          static_cast<unsigned char>(cp932[1]);
    return (code >= 0x8140 && code <= 0x81AC) || // punctuation, ー, 「」
           (code >= 0x824F && code <= 0x82F1) || // full-width digits, letters, hiragana
           (code >= 0x8340 && code <= 0x8396) || // katakana
           (code >= 0x889F && code <= 0x9872);   // kanji of the first level
}

struct Tally {
    std::size_t japanese = 0;
    std::size_t other = 0;

    // More Japanese than `other` by share of the characters beyond ASCII.
    bool MoreJapaneseThan(const Tally& that) const
    {
        return japanese * (that.japanese + that.other) > that.japanese * (japanese + other);
    }
};

// The characters beyond ASCII of the bytes read as CP932.
Tally TallyCp932(std::string_view bytes)
{
    Tally tally;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n =
            IsCp932LeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
        const std::string_view character = bytes.substr(i, n);
        i += n;
        if (static_cast<unsigned char>(character[0]) < 0x80) {
            continue;
        }
        ++(IsJapaneseCharacter(character) ? tally.japanese : tally.other);
    }
    return tally;
}

// The characters beyond ASCII of well-formed UTF-8, each judged by its
// CP932 form; one CP932 cannot hold counts as other.
Tally TallyUtf8(std::string_view bytes)
{
    Tally tally;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t start = i;
        DecodeUtf8(bytes, i);
        const std::string_view character = bytes.substr(start, i - start);
        if (character.size() == 1) {
            continue;
        }
        const auto cp932 = Utf8ToCp932(character);
        ++(cp932 && IsJapaneseCharacter(*cp932) ? tally.japanese : tally.other);
    }
    return tally;
}

} // namespace

std::size_t Utf8MarkLength(std::string_view bytes)
{
    return bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark ? kUtf8Mark.size() : 0;
}

SavedEncoding EncodingOf(std::string_view bytes)
{
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF" ||
        (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0'))) {
        return SavedEncoding::Utf16;
    }
    const std::size_t mark = Utf8MarkLength(bytes);
    const std::string_view text = bytes.substr(mark);
    if (IsAscii(text)) {
        return SavedEncoding::Cp932;
    }
    if (mark > 0) {
        return SavedEncoding::Utf8;
    }
    if (!IsWellFormedUtf8(text)) {
        return SavedEncoding::Cp932;
    }
    if (!Cp932ToUtf8(text)) {
        return SavedEncoding::Utf8;
    }
    // Both readings are possible: the one that gives Japanese text wins, and
    // CP932 when neither does better.
    const Tally asUtf8 = TallyUtf8(text);
    return asUtf8.japanese >= 2 && asUtf8.MoreJapaneseThan(TallyCp932(text)) ? SavedEncoding::Utf8
                                                                             : SavedEncoding::Cp932;
}

std::string_view EncodingName(SavedEncoding encoding)
{
    switch (encoding) {
    case SavedEncoding::Utf8:
        return "UTF-8";
    case SavedEncoding::Utf16:
        return "UTF-16";
    case SavedEncoding::Cp932:
        break;
    }
    return "CP932";
}

Message EncodingFault(const std::string& path, SavedEncoding encoding)
{
    return Placed(path, Message(MessageId::SavedAs, {EncodingName(encoding)}));
}

} // namespace quillane::definitions

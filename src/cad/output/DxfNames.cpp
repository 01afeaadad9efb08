// DXF symbol names and text values in CP932: what a DXF name may hold, and
// the names of a drawing's layers and of its legends' blocks.
#include "cad/output/DxfNames.h"

#include "base/Cp932.h"
#include "base/Utf8.h"

#include <cstdio>
#include <optional>

namespace quillane::cad {

namespace {

// Characters that no DXF symbol name may hold.
constexpr std::string_view kForbiddenInNames = "<>/\\\":;?*|=`";

// The layer's name as a DXF name in CP932: forbidden characters become "_";
// none when nothing is left or CP932 cannot hold it.
std::optional<std::string> DxfLayerName(std::string_view utf8)
{
    // Works on single bytes of UTF-8: every byte of a multi-byte character is 0x80 or more, so
    // only ASCII characters can match here. The cast keeps such bytes from counting as negative,
    // and so as control characters, where char is signed.
    std::string name;
    for (const char c : utf8) {
        const bool forbidden = static_cast<unsigned char>(c) < 0x20 ||
                               kForbiddenInNames.find(c) != std::string_view::npos;
        name += forbidden ? '_' : c;
    }
    // An empty name or one of spaces alone gives none, and DxfLayerNames falls back on the layer's
    // number.
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    // Converted only after the replacement, because the second byte of a CP932 character can equal
    // a backslash or "|" and would be taken for a forbidden one.
    return Utf8ToCp932(name);
}

} // namespace

// Tries the whole text at once; only a control character or a failed conversion leads to the loop
// that treats each character by itself, so one unsupported character doesn't cost the others.
std::string DxfText(std::string_view utf8)
{
    bool plain = true;
    for (const char c : utf8) {
        plain = plain && static_cast<unsigned char>(c) >= 0x20;
    }
    if (plain) {
        if (auto converted = Utf8ToCp932(utf8)) {
            return *converted;
        }
    }
    std::string out;
    // DecodeUtf8 moves i past what it read, so begin to i is the current character's bytes; the
    // loop has no other step forward.
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t begin = i;
        const auto cp = DecodeUtf8(utf8, i);
        if (!cp) {
            out += '?';
        } else if (*cp < 0x20) {
            out += '^';
            // A line feed, 0x0A, becomes 0x4A, which is "J", hence "^J".
            out += static_cast<char>(*cp + 0x40);
        } else if (auto converted = Utf8ToCp932(utf8.substr(begin, i - begin))) {
            out += *converted;
        } else {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\U+%04X", static_cast<unsigned>(*cp));
            out += escape;
        }
    }
    return out;
}

std::string BlockNameSuffix(std::string_view kind)
{
    // Within R12's 31 bytes after "QL_", up to seven digits and "_".
    constexpr std::size_t kMostBytes = 20;
    std::string name;
    bool readable = false;
    for (std::size_t i = 0; i < kind.size();) {
        const std::size_t begin = i;
        const auto cp = DecodeUtf8(kind, i);
        std::string bytes = "_";
        if (cp && *cp > 0x20 && *cp != 0x7F &&
            !(*cp < 0x80 &&
              kForbiddenInNames.find(static_cast<char>(*cp)) != std::string_view::npos)) {
            if (auto converted = Utf8ToCp932(kind.substr(begin, i - begin))) {
                bytes = std::move(*converted);
                readable = true;
            }
        }
        // Checked before appending, so a two-byte character is never split: at 19 bytes a kanji
        // ends the name there.
        if (name.size() + bytes.size() > kMostBytes) {
            break;
        }
        name += bytes;
    }
    // A kind of "///" becomes "___" with nothing readable, so the block name gets no suffix at
    // all.
    return readable ? "_" + name : std::string();
}

std::string DxfNameKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return key;
}

std::map<std::int32_t, std::string>
DxfLayerNames(const std::vector<std::pair<std::int32_t, std::string>>& namedLayers,
              const std::set<std::int32_t>& used)
{
    std::map<std::int32_t, std::string> named;
    for (const auto& [number, name] : namedLayers) {
        // A number listed twice keeps its last name.
        named[number] = name;
    }
    std::set<std::int32_t> numbers = used;
    for (const auto& entry : named) {
        numbers.insert(entry.first);
    }
    // Holding "0" from the start keeps any other host layer from getting DXF's own layer through
    // its name.
    std::set<std::string> taken{"0"};
    std::map<std::int32_t, std::string> names;
    const auto take = [&](std::int32_t number, const std::string& name) {
        taken.insert(DxfNameKey(name));
        names[number] = name;
    };
    // Ascending order decides who keeps a contested name: with layer 3 "Road" and layer 7 "ROAD",
    // 3 keeps its name and 7 becomes "7".
    for (const std::int32_t number : numbers) {
        const auto found = named.find(number);
        if (found != named.end()) {
            auto name = DxfLayerName(found->second);
            if (name && !taken.contains(DxfNameKey(*name))) {
                take(number, *name);
                continue;
            }
        }
        const std::string digits = std::to_string(number);
        if (number == 0 && !names.contains(0)) {
            names[0] = "0";
        } else if (!taken.contains(digits)) {
            take(number, digits);
        } else {
            // Reached when an earlier layer is named like this number: if layer 2 is called "5",
            // layer 5 becomes "LAYER_5", with underscores added while that is taken too.
            std::string name = "LAYER_" + digits;
            while (taken.contains(DxfNameKey(name))) {
                name += "_";
            }
            take(number, name);
        }
    }
    return names;
}

} // namespace quillane::cad

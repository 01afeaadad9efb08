/*
 * Copies text one code point at a time, putting entities or a replacement character where XML
 * needs them.
 */
#include "cad/legend/XmlText.h"

#include "base/Utf8.h"

namespace quillane::cad {

std::string EscapeXml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t begin = i;
        // Moves i past what it read; nothing else in the loop advances it, not even for broken
        // input.
        const auto cp = DecodeUtf8(text, i);
        if (!cp || (*cp < 0x20 && *cp != '\t' && *cp != '\n' && *cp != '\r') || *cp == 0xFFFE ||
            *cp == 0xFFFF) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            continue;
        }
        switch (*cp) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\t':
        case '\n':
        case '\r':
            // An XML reader turns a raw tab or line break in an attribute into a space; a
            // reference such as &#10; survives.
            out += "&#" + std::to_string(static_cast<unsigned>(*cp)) + ';';
            break;
        default:
            out.append(text.substr(begin, i - begin));
        }
    }
    return out;
}

} // namespace quillane::cad

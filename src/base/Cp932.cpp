// CP932 conversion through glibc iconv. The name "CP932" matters: glibc's
// "SHIFT_JIS" maps 0x5C to the yen sign and refuses characters such as the
// circled digits or the wave dash that Windows text uses.
#include "base/Cp932.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace quillane {

namespace {

std::optional<std::string> Convert(const char* to, const char* from, std::string_view text)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out;
    std::vector<char> buffer(text.size() * 2 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<size_t>(outPtr - buffer.data()));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    if (!ok) {
        return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8)
{
    return Convert("CP932", "UTF-8", utf8);
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932)
{
    return Convert("UTF-8", "CP932", cp932);
}

} // namespace quillane

// CP932 conversion through glibc iconv. The name "CP932" matters: glibc's
// "SHIFT_JIS" maps 0x5C to the yen sign and refuses characters such as the
// circled digits or the wave dash that Windows text uses.
#include "base/Cp932.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace quillane {

namespace {

// One converter of each direction per thread: opening one costs far more
// than converting a name, and a converter must not be shared between
// threads.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (Usable()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return cd_; }

private:
    iconv_t cd_;
};

iconv_t ToCp932()
{
    thread_local Converter converter("CP932", "UTF-8");
    return converter.Usable() ? converter.Handle() : reinterpret_cast<iconv_t>(-1);
}

iconv_t FromCp932()
{
    thread_local Converter converter("UTF-8", "CP932");
    return converter.Usable() ? converter.Handle() : reinterpret_cast<iconv_t>(-1);
}

// ASCII reads the same in both encodings (CP932 keeps 0x5C a backslash).
bool IsAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> Convert(iconv_t cd, std::string_view text)
{
    if (IsAscii(text)) {
        return std::string(text);
    }
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    // A conversion that failed before may have left a shift state behind.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    std::vector<char> buffer(text.size() * 2 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<size_t>(outPtr - buffer.data()));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            return std::nullopt;
        }
    }
    return out;
}

constexpr bool IsLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

} // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8)
{
    return Convert(ToCp932(), utf8);
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932)
{
    return Convert(FromCp932(), cp932);
}

} // namespace quillane

namespace quillane {

std::string Cp932ToUtf8Replacing(std::string_view cp932)
{
    if (auto whole = Cp932ToUtf8(cp932)) {
        return *std::move(whole);
    }
    const iconv_t cd = FromCp932();
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::string();
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    std::vector<char> buffer(cp932.size() * 3 + 16);
    char* in = const_cast<char*>(cp932.data());
    std::size_t inLeft = cp932.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL: one character that does not convert.
            const auto second = inLeft > 1 ? static_cast<unsigned char>(in[1]) : 0;
            const bool pair =
                IsLeadByte(static_cast<unsigned char>(*in)) &&
                ((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFC));
            const std::size_t bad = pair ? 2 : 1;
            out += "\xEF\xBF\xBD";
            in += bad;
            inLeft -= bad;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

} // namespace quillane

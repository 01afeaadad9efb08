// Small rules on bytes of text that several readers and writers share.
#pragma once

#include <cctype>
#include <cstdint>
#include <string_view>

namespace quillane {

// Whether `text` is `lower` (ASCII lower case) in any case. Inline, for the
// map library's module, which links nothing of this layer.
inline bool EqualNoCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) {
            return false;
        }
    }
    return true;
}

// Whether `text` begins with `lower` (ASCII lower case) in any case.
inline bool StartsWithNoCase(std::string_view text, std::string_view lower)
{
    return text.size() >= lower.size() && EqualNoCase(text.substr(0, lower.size()), lower);
}

// FNV-1a's 64-bit offset basis.
inline constexpr std::uint64_t kFnv1aBasis = 14695981039346656037ULL;

// The 64-bit FNV-1a digest of `bytes`: short, and the same between runs and
// machines. `basis`: where the digest starts.
constexpr std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t basis = kFnv1aBasis)
{
    std::uint64_t digest = basis;
    for (const char c : bytes) {
        digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return digest;
}

} // namespace quillane

// The shared text helpers: UTF-8 stepping and the shortest number text.
#include "base/NumberFormat.h"
#include "base/Utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::optional<char32_t> codePoint;
    std::size_t advance;
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class DecodeUtf8Test : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Test, DecodesOrRefusesAndMovesOn)
{
    const DecodeCase& c = GetParam();
    std::size_t i = 0;
    EXPECT_EQ(quillane::DecodeUtf8(c.bytes, i), c.codePoint);
    EXPECT_EQ(i, c.advance);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, DecodeUtf8Test,
    ::testing::Values(DecodeCase{"ascii", "A", U'A', 1}, DecodeCase{"two_bytes", "é", U'é', 2},
                      DecodeCase{"kana", "あ", U'あ', 3}, DecodeCase{"four_bytes", "𝄞", U'𝄞', 4},
                      // Malformed: one byte passed over, nothing decoded.
                      DecodeCase{"overlong", "\xC0\x80", std::nullopt, 1},
                      DecodeCase{"surrogate", "\xED\xA0\x80", std::nullopt, 1},
                      DecodeCase{"beyond_unicode", "\xF4\x90\x80\x80", std::nullopt, 1},
                      DecodeCase{"cut_short", "\xE3\x81", std::nullopt, 1},
                      DecodeCase{"broken_continuation", "\xE3\x41\x82", std::nullopt, 1},
                      DecodeCase{"stray_continuation", "\x80", std::nullopt, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, CharactersAreCountedCutAndTakenWhole)
{
    EXPECT_EQ(quillane::Utf8CharacterCount("a\u3042\U0001D11E"), 3u);
    EXPECT_EQ(quillane::Utf8CharacterCount(""), 0u);
    std::string text = "a\u3042\U0001D11E";
    quillane::PopUtf8Character(text);
    EXPECT_EQ(text, "a\u3042");
    quillane::PopUtf8Character(text);
    EXPECT_EQ(text, "a");
    quillane::PopUtf8Character(text);
    quillane::PopUtf8Character(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(quillane::FirstUtf8Character("\u3042b"), "\u3042");
    // A lead byte at the end is cut to what is there.
    EXPECT_EQ(quillane::FirstUtf8Character("\xE3\x81"), "\xE3\x81");
    EXPECT_EQ(quillane::FirstUtf8Character(""), "");
}

TEST(NumberFormat, ShortestRoundTripTextAppendedOrReturned)
{
    EXPECT_EQ(quillane::FormatNumber(10.0), "10");
    EXPECT_EQ(quillane::FormatNumber(0.5), "0.5");
    EXPECT_EQ(quillane::FormatNumber(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(quillane::FormatNumber(-0.0), "-0");
    std::string out = "x=";
    quillane::AppendNumber(out, 1.25);
    out += ' ';
    quillane::AppendInteger(out, -9007199254740993);
    EXPECT_EQ(out, "x=1.25 -9007199254740993");
    EXPECT_EQ(quillane::FiniteNumber(2.5, "a value"), "2.5");
    EXPECT_THROW(quillane::FiniteNumber(std::numeric_limits<double>::infinity(), "a value"),
                 std::runtime_error);
    try {
        quillane::FiniteNumber(std::numeric_limits<double>::quiet_NaN(), "DXF value");
        ADD_FAILURE() << "NaN written";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "DXF value is not a finite number");
    }
}

} // namespace

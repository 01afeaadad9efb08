// The shared text helpers: UTF-8 stepping and the shortest number text.
#include "base/NumberFormat.h"
#include "base/Utf8.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>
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
    // Zero whatever its sign: "-0" reads back as 0 in most readers.
    EXPECT_EQ(quillane::FormatNumber(-0.0), "0");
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

// The number texts are those of std::to_chars, byte for byte (but for -0),
// which the drawing files have always held: checked on values of every kind that
// drawings hold (coordinates, whole numbers with and without zeros at the
// end, small fractions where fixed and scientific forms trade places, ties
// of the two lengths) and on random bit patterns of every magnitude.
TEST(NumberFormat, TextIsThatOfToCharsForEveryKindOfValue)
{
    std::vector<double> values = {0.0,     -0.0,    1.0,     -1.0,   1e-5,   1.5e-5, 0.0001,
                                  0.00012, 0.001,   123456.0, 1e7,   1.2e7,  1.23e7, 1e15,
                                  1e16,    1e22,    1e23,    9007199254740991.0, 9007199254740992.0,
                                  9007199254740993.0, 5e-324, 1.7976931348623157e308,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(20261222);
    for (int i = 0; i < 200000; ++i) {
        // Coordinates of a drawing: whole, tenths, and arbitrary.
        const double x = std::uniform_real_distribution<double>(-1e7, 1e7)(random);
        values.push_back(x);
        values.push_back(std::round(x));
        values.push_back(std::round(x * 10.0) / 10.0);
        // Whole numbers with zeros at the end, and fractions 10^-k apart.
        const auto whole = static_cast<double>(random() % 100000);
        const int power = static_cast<int>(random() % 16);
        values.push_back(whole * std::pow(10.0, power));
        values.push_back(whole * std::pow(10.0, -power));
        // Any double at all, and fractions of few digits.
        const std::uint64_t raw = random();
        double anything = 0.0;
        std::memcpy(&anything, &raw, sizeof anything);
        values.push_back(anything);
        values.push_back(static_cast<double>(random() % 2000000) / 1024.0 - 900.0);
        // Any double of a magnitude up to 2^80.
        const std::uint64_t bits =
            (random() & 0x800FFFFFFFFFFFFFull) | ((1023ull - 60 + random() % 140) << 52);
        double any = 0.0;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    int differences = 0;
    for (const double value : values) {
        char expected[64];
        // -0 apart, which is written as 0.
        const auto end =
            std::to_chars(expected, expected + sizeof expected, value == 0.0 ? 0.0 : value).ptr;
        const std::string want(expected, end);
        const std::string got = quillane::FormatNumber(value);
        if (got != want && ++differences <= 10) {
            ADD_FAILURE() << "for " << want << " written " << got;
        }
    }
    EXPECT_EQ(differences, 0);
}

} // namespace

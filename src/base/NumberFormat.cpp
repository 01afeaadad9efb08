// The shortest round-trip text of a double, as std::to_chars writes it. A
// whole number (a third of a legend line's coordinates) is written from its
// integer digits, laid out as to_chars lays it out, without the cost of
// to_chars' shortest-digit search; everything else (fractions, an
// exponent, |value| of 2^53 and more, NaN, infinity) is left to
// std::to_chars itself.
#include "base/NumberFormat.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace quillane {

namespace {

// 2^53: below it every whole number is a double of its own, so that the
// shortest digits of a whole value, padded with zeros, are its exact ones.
constexpr double kExactWhole = 9007199254740992.0;

constexpr std::uint64_t kPowersOfTen[] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull,
                                          10000000000000000ull,
                                          100000000000000000ull,
                                          1000000000000000000ull,
                                          10000000000000000000ull};

constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536"
                          "37383940414243444546474849505152535455565758596061626364656667686970717273"
                          "74757677787980818283848586878889909192939495969798" "99";

void WritePair(char* out, std::uint32_t pair)
{
    std::memcpy(out, kPairs + 2 * pair, 2);
}

// Eight digits, leading zeros included: the four pairs are made apart from
// one another rather than in one chain of divisions.
void WriteEight(char* out, std::uint32_t n)
{
    const std::uint32_t high = n / 10000;
    const std::uint32_t low = n % 10000;
    WritePair(out, high / 100);
    WritePair(out + 2, high % 100);
    WritePair(out + 4, low / 100);
    WritePair(out + 6, low % 100);
}

int DigitCount(std::uint64_t n)
{
    // log10 from the bit width, one too small for some widths.
    const int estimate = ((64 - std::countl_zero(n | 1)) * 1233) >> 12;
    return estimate + (n >= kPowersOfTen[estimate] ? 1 : 0);
}

// The last `width` digits of `n`, leading zeros included, at `out`.
void WriteWidth(char* out, std::uint64_t n, int width)
{
    char* p = out + width;
    while (p - out >= 8) {
        p -= 8;
        WriteEight(p, static_cast<std::uint32_t>(n % 100000000));
        n /= 100000000;
    }
    while (p > out) {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    }
}

// `significand` x 10^`exponent` (a whole number) laid out as to_chars lays
// out a shortest form in fixed notation; null when it takes scientific
// notation, which is then shorter (a tie goes to fixed).
char* WholeForm(char* out, bool negative, std::uint64_t significand, int exponent)
{
    const int digits = DigitCount(significand);
    const int scientific = digits + (digits > 1 ? 1 : 0) + 4; // "e+NN": below 2^53
    if (digits + exponent > scientific) {
        return nullptr;
    }
    if (negative) {
        *out++ = '-';
    }
    WriteWidth(out, significand, digits);
    out += digits;
    for (int i = 0; i < exponent; ++i) {
        *out++ = '0';
    }
    return out;
}

} // namespace

char* WriteNumber(char* out, double value)
{
    const double magnitude = std::fabs(value);
    if (magnitude > 0.0 && magnitude < kExactWhole) {
        const bool negative = std::signbit(value);
        const auto whole = static_cast<std::uint64_t>(magnitude);
        if (static_cast<double>(whole) == magnitude) {
            // A whole number: its digits without the zeros at the end.
            std::uint64_t significand = whole;
            int exponent = 0;
            while (significand % 10 == 0) {
                significand /= 10;
                ++exponent;
            }
            if (char* end = WholeForm(out, negative, significand, exponent)) {
                return end;
            }
        }
    }
    const auto [end, ec] = std::to_chars(out, out + kNumberChars, value);
    if (ec != std::errc()) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    return end;
}

} // namespace quillane

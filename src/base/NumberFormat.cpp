// The shortest round-trip text of a double, as std::to_chars writes it. A
// whole number (a third of a legend line's coordinates) is written from its
// integer digits; any other of |value| below 2^53 from its shortest digits
// as Dragonbox finds them, a good deal faster than to_chars' own search;
// both laid out as to_chars lays them out. What takes the scientific form,
// |value| of 2^53 and more, NaN and infinity are left to std::to_chars
// itself. Zero is "0" whatever its sign.
#include "base/NumberFormat.h"

#include <fmt/format.h>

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
    // Fewer than eight digits are left: two at a time, in 32 bits.
    auto rest = static_cast<std::uint32_t>(n % 100000000);
    while (p - out >= 2) {
        p -= 2;
        WritePair(p, rest % 100);
        rest /= 100;
    }
    if (p > out) {
        *--p = static_cast<char>('0' + rest % 10);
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

// `significand` x 10^`exponent` (`exponent` below 0; `significand` without
// zeros at its end) laid out as to_chars lays out a shortest form in fixed
// notation: "12.5", "0.0625"; null when it takes scientific notation, which
// is then shorter.
char* FractionForm(char* out, bool negative, std::uint64_t significand, int exponent)
{
    const int digits = DigitCount(significand);
    const int whole = digits + exponent; // digits before the point
    const int fixed = whole > 0 ? digits + 1 : 2 - exponent;
    const int power = whole - 1; // of the scientific form
    if (power <= -100) {
        return nullptr;
    }
    const int scientific = digits + (digits > 1 ? 1 : 0) + 4;
    if (fixed > scientific) {
        return nullptr;
    }
    if (negative) {
        *out++ = '-';
    }
    if (whole > 0) {
        // The digits, then the point moved in after the whole part.
        WriteWidth(out + 1, significand, digits);
        std::memmove(out, out + 1, static_cast<std::size_t>(whole));
        out[whole] = '.';
        return out + digits + 1;
    }
    *out++ = '0';
    *out++ = '.';
    for (int i = 0; i < -whole; ++i) {
        *out++ = '0';
    }
    WriteWidth(out, significand, digits);
    return out + digits;
}

} // namespace

char* WriteNumber(char* out, double value)
{
    if (value == 0.0) {
        // -0 too: read back, "-0" is 0 to most readers (JSON's integers
        // among them), so that a file written again would change.
        *out++ = '0';
        return out;
    }
    const double magnitude = std::fabs(value);
    if (magnitude < kExactWhole) {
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
        } else {
            const auto shortest = fmt::detail::dragonbox::to_decimal(magnitude);
            std::uint64_t significand = shortest.significand;
            int exponent = shortest.exponent;
            while (exponent < 0 && significand % 10 == 0) {
                significand /= 10;
                ++exponent;
            }
            if (exponent < 0) {
                if (char* end = FractionForm(out, negative, significand, exponent)) {
                    return end;
                }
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

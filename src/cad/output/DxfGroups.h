// The DXF file's groups as the writer makes them: a group code and its
// value on two lines ending in CR LF, numbers in their shortest form,
// coordinates in the file's unit; and the places in a body for what is
// known only once the drawing is complete.
#pragma once

#include "base/NumberFormat.h"
#include "cad/stream/DrawingStream.h"
#include "cad/units/DrawingUnits.h"
#include "host/HostPrimitive.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quillane::cad {

// The text style of every TEXT. Readers find its font two ways: by the
// style's font file (ezdxf and the others that go by TrueType names take
// the IPA font of fonts-ipafont-gothic), or, as LibreCAD does, by the
// style's own name, which it takes for one of its stroke fonts: KST32B is
// the one of them that holds the JIS kanji. A style named STANDARD would be
// drawn in LibreCAD's Latin-only font, every Japanese letter as a lozenge.
inline constexpr std::string_view kTextStyle = "KST32B";
inline constexpr std::string_view kTextFontFile = "IPAGothic.ttf";

// Places in the DXF body for what is known only once the drawing is
// complete: layer names (which number gets which name depends on every
// layer used) and block names (numbered in drawing order).
enum DxfPlace : std::uint8_t {
    kLayerName = 1,  // the DXF name of layer `number`
    kNextBlock = 2,  // the next block's name, in BLOCKS
    kSameBlock = 3,  // the name of the block just named, again
    kNextInsert = 4, // the block of the next INSERT, in ENTITIES
    kMarkStroke = 5, // stroke `number` of the cross of a mark at (x, y) of `size`
};

// Coordinates and lengths as the file has them: in the drawing's unit, or
// turned into another (a metre drawing written in millimetres for a CAD
// that reads DXF so). Multiplied by the millimetres of the drawing's unit,
// then divided by those of the file's, so that a metre drawing in
// millimetres is exactly its coordinates times 1000.
struct UnitScale {
    bool converts = false;
    double multiply = 1.0;
    double divide = 1.0;

    static UnitScale Between(DrawingUnit drawing, DrawingUnit file)
    {
        UnitScale scale;
        scale.converts = drawing != file;
        scale.multiply = MillimetresPerUnit(drawing);
        scale.divide = MillimetresPerUnit(file);
        return scale;
    }
    double operator()(double value) const { return converts ? value * multiply / divide : value; }
};

// Group codes and values, appended to a text (a file's head or a body).
class DxfWriter {
public:
    explicit DxfWriter(std::string& out, UnitScale scale = {}) : out_(out), scale_(scale) {}

    void Text(int code, std::string_view value)
    {
        char line[kCodeChars + 2];
        Put(line, WriteCode(line, code));
        out_.append(value);
        out_.append("\r\n", 2);
    }
    void Integer(int code, long long value)
    {
        char line[kCodeChars + 24];
        char* end = WriteCode(line, code);
        end = std::to_chars(end, end + 22, value).ptr;
        *end++ = '\r';
        *end++ = '\n';
        Put(line, end);
    }
    void Number(int code, double value)
    {
        char line[kCodeChars + kNumberChars + 2];
        Put(line, WriteValue(line, code, value));
    }
    // A length or a coordinate, in the file's unit.
    void Length(int code, double value) { Number(code, scale_(value)); }
    // A point as Point writes it, but with X and Y right-aligned in as many
    // places as any number can take, so that the point can be written
    // again in place once it is known (spaces before a number are nothing
    // to a reader).
    void PaddedPoint(int base, double x, double y)
    {
        for (const auto& [code, value] :
             {std::pair{base, scale_(x)}, std::pair{base + 10, scale_(y)}}) {
            char number[kNumberChars];
            const auto chars =
                static_cast<std::size_t>(WriteNumber(number, Finite(value)) - number);
            Code(code);
            out_.append(kPaddedNumberChars - std::min(chars, kPaddedNumberChars), ' ');
            out_.append(number, chars);
            out_.append("\r\n", 2);
        }
        Text(base + 20, "0");
    }
    // A value known at the end: only in a body.
    void Later(int code, DxfPlace kind, std::int32_t number = 0, std::string_view suffix = {})
    {
        Code(code);
        Deferred value;
        value.kind = kind;
        value.number = number;
        AppendPlace(out_, value);
        out_ += suffix;
        out_ += "\r\n";
    }
    // A place that stands for whole groups, not a value.
    void Place(const Deferred& value) { AppendPlace(out_, value); }
    // A point: X, Y and Z 0 under codes base, base + 10, base + 20, made
    // on the stack and appended at once (a legend line has hundreds).
    void Point(int base, double x, double y)
    {
        char line[kPointChars];
        Put(line, WritePoint(line, base, scale_(x), scale_(y)));
    }
    // `prefix` (the groups that open an entity), then the point.
    void Point(std::string_view prefix, int base, double x, double y)
    {
        char line[kPointChars];
        char* end = WritePoint(line, base, scale_(x), scale_(y));
        out_.append(prefix);
        Put(line, end);
    }
    void Point(int base, const host::HostPoint& p) { Point(base, p.X(), p.Y()); }
    void Variable(std::string_view name) { Text(9, name); }
    void BeginSection(std::string_view name)
    {
        Text(0, "SECTION");
        Text(2, name);
    }
    void EndSection() { Text(0, "ENDSEC"); }
    void BeginTable(std::string_view name, std::size_t count)
    {
        Text(0, "TABLE");
        Text(2, name);
        Integer(70, static_cast<long long>(count));
    }
    void EndTable() { Text(0, "ENDTAB"); }

    // The places of a padded number: the longest that WriteNumber gives of
    // a finite double ("-2.2250738585072014e-308").
    static constexpr std::size_t kPaddedNumberChars = 24;

private:
    // The group code line: the code right-aligned in three places.
    static constexpr std::size_t kCodeChars = 16;
    static constexpr std::size_t kPointChars = 3 * kCodeChars + 2 * kNumberChars + 8;

    void Put(const char* begin, const char* end)
    {
        out_.append(begin, static_cast<std::size_t>(end - begin));
    }
    // A group of a number, its line end included.
    static double Finite(double value)
    {
        if (!std::isfinite(value)) {
            throw std::runtime_error("DXF value is not a finite number");
        }
        return value;
    }
    static char* WriteValue(char* out, int code, double value)
    {
        out = WriteNumber(WriteCode(out, code), Finite(value));
        *out++ = '\r';
        *out++ = '\n';
        return out;
    }
    static char* WritePoint(char* out, int base, double x, double y)
    {
        out = WriteValue(out, base, x);
        out = WriteValue(out, base + 10, y);
        out = WriteCode(out, base + 20);
        std::memcpy(out, "0\r\n", 3);
        return out + 3;
    }
    static char* WriteCode(char* out, int code)
    {
        if (code >= 0 && code < 1000) {
            out[0] = code >= 100 ? static_cast<char>('0' + code / 100) : ' ';
            out[1] = code >= 10 ? static_cast<char>('0' + code / 10 % 10) : ' ';
            out[2] = static_cast<char>('0' + code % 10);
            out += 3;
        } else {
            out = std::to_chars(out, out + 12, code).ptr;
        }
        *out++ = '\r';
        *out++ = '\n';
        return out;
    }
    void Code(int code)
    {
        char line[kCodeChars];
        Put(line, WriteCode(line, code));
    }

    std::string& out_;
    UnitScale scale_;
};

} // namespace quillane::cad

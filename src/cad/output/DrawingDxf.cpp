// DXF R12 writer of a built-in drawing. Debian's C++ DXF library is GPL-only
// and cannot write blocks for groups, so the few sections R12 needs are
// written here; the tests read the result back with an independent reader.
#include "cad/output/DrawingDxf.h"

#include "base/Cp932.h"
#include "base/NumberFormat.h"
#include "base/Utf8.h"
#include "cad/look/LineStyle.h"
#include "cad/look/MarkShape.h"
#include "cad/look/PaperStyle.h"
#include "cad/model/BuiltinDocument.h"
#include "cad/model/DrawingExtent.h"
#include "cad/output/DxfNames.h"
#include "cad/primitives/DrawingWalk.h"
#include "cad/stream/DrawingStream.h"
#include "cad/units/DrawingUnits.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace quillane::cad {

namespace {

// The text style of every TEXT. Readers find its font two ways: by the
// style's font file (ezdxf and the others that go by TrueType names take
// the IPA font of fonts-ipafont-gothic), or, as LibreCAD does, by the
// style's own name, which it takes for one of its stroke fonts: KST32B is
// the one of them that holds the JIS kanji. A style named STANDARD would be
// drawn in LibreCAD's Latin-only font, every Japanese letter as a lozenge.
constexpr std::string_view kTextStyle = "KST32B";
constexpr std::string_view kTextFontFile = "IPAGothic.ttf";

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

private:
    // The group code line: the code right-aligned in three places.
    static constexpr std::size_t kCodeChars = 16;
    static constexpr std::size_t kPointChars = 3 * kCodeChars + 2 * kNumberChars + 8;

    void Put(const char* begin, const char* end)
    {
        out_.append(begin, static_cast<std::size_t>(end - begin));
    }
    // A group of a number, its line end included.
    static char* WriteValue(char* out, int code, double value)
    {
        if (!std::isfinite(value)) {
            throw std::runtime_error("DXF value is not a finite number");
        }
        out = WriteNumber(WriteCode(out, code), value);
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

double DegreesOf(const host::HostPoint& center, const host::HostPoint& p)
{
    double degrees = std::atan2(p.Y() - center.Y(), p.X() - center.X()) * 180.0 / std::numbers::pi;
    if (degrees < 0.0) {
        degrees += 360.0;
    }
    return degrees >= 360.0 ? 0.0 : degrees;
}

// The entities of a primitive, their layers as places.
class EntityWriter {
public:
    explicit EntityWriter(DxfWriter& dxf) : dxf_(dxf) {}

    void Write(const host::HostPrimitive& primitive)
    {
        using host::PrimitiveKind;
        switch (primitive.Kind()) {
        case PrimitiveKind::Line: {
            const auto& line = static_cast<const host::HostLine&>(primitive);
            Begin("LINE", primitive);
            dxf_.Point(10, line.StartPoint());
            dxf_.Point(11, line.EndPoint());
            break;
        }
        case PrimitiveKind::Circle: {
            const auto& circle = static_cast<const host::HostCircle&>(primitive);
            Begin("CIRCLE", primitive);
            dxf_.Point(10, circle.Center());
            dxf_.Length(40, circle.Radius());
            break;
        }
        case PrimitiveKind::Arc: {
            // The host's arc runs counter-clockwise from its start point to
            // its end point, as DXF's does from start angle to end angle.
            const auto& arc = static_cast<const host::HostArc&>(primitive);
            Begin("ARC", primitive);
            dxf_.Point(10, arc.Center());
            dxf_.Length(40, arc.Radius());
            dxf_.Number(50, DegreesOf(arc.Center(), arc.StartPoint()));
            dxf_.Number(51, DegreesOf(arc.Center(), arc.EndPoint()));
            break;
        }
        case PrimitiveKind::Mark: {
            // The cross that every output draws, as two lines: a POINT is
            // a dot in most readers, whatever $PDMODE says. Its size on
            // paper is known once the drawing's scale is.
            const auto& mark = static_cast<const host::HostMark&>(primitive);
            for (std::int32_t stroke = 0; stroke < 2; ++stroke) {
                Begin("LINE", primitive);
                Deferred place;
                place.kind = kMarkStroke;
                place.number = stroke;
                place.x = mark.Position().X();
                place.y = mark.Position().Y();
                place.size = mark.Size();
                dxf_.Place(place);
            }
            break;
        }
        case PrimitiveKind::Polyline: {
            const auto& points =
                static_cast<const host::HostPolyline&>(primitive).CurvePoints().Points();
            if (points.empty()) {
                return; // nothing to draw, and a POLYLINE needs vertices
            }
            Begin("POLYLINE", primitive);
            dxf_.Integer(66, 1);
            dxf_.Point(10, 0.0, 0.0);
            dxf_.Integer(70, 0);
            WriteVertices(points, primitive);
            dxf_.Text(0, "SEQEND");
            dxf_.Later(8, kLayerName, primitive.Layer());
            break;
        }
        case PrimitiveKind::Text: {
            const auto& text = static_cast<const host::HostText&>(primitive);
            Begin("TEXT", primitive);
            dxf_.Point(10, text.Position());
            dxf_.Length(40, text.Height());
            dxf_.Text(1, DxfText(text.Text()));
            dxf_.Text(7, kTextStyle);
            break;
        }
        case PrimitiveKind::Group:
            ForEachLeaf(primitive, [this](const host::HostPrimitive& leaf) { Write(leaf); });
            break;
        }
    }

    // An accompanying line as one POLYLINE whose line type is generated
    // along its whole length (flag 128), so that its dashes run on over the
    // pieces of a curve instead of starting again on each.
    void Write(const LineRun& run)
    {
        const host::HostPrimitive& first = *run.first;
        Begin("POLYLINE", first);
        dxf_.Integer(66, 1);
        dxf_.Point(10, 0.0, 0.0);
        dxf_.Integer(70, kContinuousLineType);
        WriteVertices(run.points, first);
        dxf_.Text(0, "SEQEND");
        dxf_.Later(8, kLayerName, first.Layer());
    }

private:
    static constexpr int kContinuousLineType = 128;

    // An entity's opening groups, with its pen: the pen's colour unless
    // the primitive has a colour of its own, and the pen's width for the
    // readers that plot by lineweight.
    void Begin(std::string_view type, const host::HostPrimitive& primitive)
    {
        Begin(dxf_, type, primitive);
        const DxfPen& pen = DxfPenOf(primitive);
        if (!HasOwnColour(primitive)) {
            dxf_.Integer(62, pen.colour);
        }
        dxf_.Integer(370, pen.lineweight);
    }
    // The groups that an entity and each of its vertices open with: layer,
    // line type and the primitive's own colour (a vertex goes by its
    // polyline's pen).
    static void Begin(DxfWriter& dxf, std::string_view type, const host::HostPrimitive& primitive)
    {
        dxf.Text(0, type);
        dxf.Later(8, kLayerName, primitive.Layer());
        const LineType& lineType = LineTypeOfStyle(primitive.Style2());
        if (!lineType.pattern.empty()) {
            dxf.Text(6, lineType.name);
        }
        if (HasOwnColour(primitive)) {
            dxf.Integer(62, primitive.Style1());
        }
    }
    // `Style1` 0 and 1 draw in the pen's colour, 2..255 in that colour.
    static bool HasOwnColour(const host::HostPrimitive& primitive)
    {
        return primitive.Style1() >= 2 && primitive.Style1() <= 255;
    }

    // A VERTEX at each point, all opening with the same groups as
    // `primitive`'s: those are made once.
    void WriteVertices(const std::vector<host::HostPoint>& points,
                       const host::HostPrimitive& primitive)
    {
        vertex_.clear();
        DxfWriter opening(vertex_);
        Begin(opening, "VERTEX", primitive);
        for (const auto& p : points) {
            dxf_.Point(vertex_, 10, p.X(), p.Y());
        }
    }

    DxfWriter& dxf_;
    std::string vertex_; // the groups that open each VERTEX
};

// $INSUNITS codes.
int InsertionUnits(DrawingUnit unit)
{
    switch (unit) {
    case DrawingUnit::Millimetre:
        return 4;
    case DrawingUnit::Metre:
        return 6;
    case DrawingUnit::Foot:
        return 2;
    }
    return 0;
}

// What the header's comment says of the unit: the drawing's, and the
// file's where it is written in another, with the factor of its coordinates.
std::string UnitComment(const DrawingHead& head, DrawingUnit fileUnit)
{
    std::string text = "drawing units " + std::string(UnitName(head.unit));
    if (fileUnit != head.unit) {
        text += " written in " + std::string(UnitName(fileUnit)) + " (coordinates x ";
        AppendNumber(text, MillimetresPerUnit(head.unit) / MillimetresPerUnit(fileUnit));
        text += ")";
    }
    text += ", scale " + std::to_string(head.numerator) + ":" + std::to_string(head.denominator);
    return text;
}

// The table of pens, for a person setting up a plot by colour.
std::string PenComment()
{
    std::string text = "pens by colour:";
    for (const DxfPen& pen : DxfPens()) {
        text += " colour ";
        AppendInteger(text, pen.colour);
        text += " ";
        AppendNumber(text, pen.millimetres);
        text += " mm (";
        text += pen.drawn;
        text += ", lineweight ";
        AppendInteger(text, pen.lineweight);
        text += ")";
        text += &pen == &DxfPens().back() ? "" : ";";
    }
    return text;
}

void WriteHeader(DxfWriter& dxf, const DrawingHead& head, DrawingUnit fileUnit,
                 const std::optional<Extent>& extent, double lineTypeScale,
                 const std::string& currentLayer)
{
    dxf.BeginSection("HEADER");
    // R12 has no header variable for the unit. $INSUNITS came later, yet the
    // readers that know it (ezdxf, LibreCAD) take it from an R12 file too and
    // the others pass it over; the comment says the same to a person. Both
    // stand after $ACADVER, which readers look for first.
    dxf.Variable("$ACADVER");
    dxf.Text(1, "AC1009");
    dxf.Variable("$DWGCODEPAGE");
    dxf.Text(3, "ANSI_932");
    dxf.Variable("$INSBASE");
    dxf.Point(10, 0.0, 0.0);
    if (extent) {
        dxf.Variable("$EXTMIN");
        dxf.Point(10, extent->minX, extent->minY);
        dxf.Variable("$EXTMAX");
        dxf.Point(10, extent->maxX, extent->maxY);
    }
    dxf.Text(999, UnitComment(head, fileUnit));
    dxf.Text(999, PenComment());
    dxf.Variable("$INSUNITS");
    dxf.Integer(70, InsertionUnits(fileUnit));
    dxf.Variable("$LTSCALE");
    dxf.Number(40, lineTypeScale);
    dxf.Variable("$CLAYER");
    dxf.Text(8, currentLayer);
    dxf.Variable("$TEXTSTYLE");
    dxf.Text(7, kTextStyle);
    dxf.Variable("$HANDLING");
    dxf.Integer(70, 0);
    dxf.EndSection();
}

void WriteTables(DxfWriter& dxf, const std::map<std::int32_t, std::string>& layers)
{
    dxf.BeginSection("TABLES");
    dxf.BeginTable("LTYPE", LineTypes().size());
    for (const LineType& type : LineTypes()) {
        dxf.Text(0, "LTYPE");
        dxf.Text(2, type.name);
        dxf.Integer(70, 0);
        dxf.Text(3, type.description);
        dxf.Integer(72, 65);
        dxf.Integer(73, static_cast<long long>(type.pattern.size()));
        double total = 0.0;
        for (const double element : type.pattern) {
            total += std::abs(element);
        }
        dxf.Number(40, total);
        for (const double element : type.pattern) {
            dxf.Number(49, element);
        }
    }
    dxf.EndTable();

    std::set<std::string> names{"0"};
    for (const auto& entry : layers) {
        names.insert(entry.second);
    }
    dxf.BeginTable("LAYER", names.size());
    for (const std::string& name : names) {
        dxf.Text(0, "LAYER");
        dxf.Text(2, name);
        dxf.Integer(70, 0);
        dxf.Integer(62, 7);
        dxf.Text(6, "CONTINUOUS");
    }
    dxf.EndTable();

    // STANDARD, which every drawing has, and the style of the texts; both
    // in the IPA font.
    constexpr std::array<std::string_view, 2> kStyles{"STANDARD", kTextStyle};
    dxf.BeginTable("STYLE", kStyles.size());
    for (const std::string_view style : kStyles) {
        dxf.Text(0, "STYLE");
        dxf.Text(2, style);
        dxf.Integer(70, 0);
        dxf.Number(40, 0.0);
        dxf.Number(41, 1.0);
        dxf.Number(50, 0.0);
        dxf.Integer(71, 0);
        dxf.Number(42, 2.5);
        dxf.Text(3, kTextFontFile);
    }
    dxf.EndTable();
    dxf.EndSection();
}

// Block of the n-th top-level group, counted from 1; the kind's part of
// the name (BlockNameSuffix) follows it in the body.
void AppendBlockName(std::string& out, std::size_t n)
{
    out += "QL_";
    AppendInteger(out, static_cast<std::int64_t>(n));
}

// A piece of a DXF body with its layers' names changed as `renamed` says:
// every group 8 but those of BLOCK and ENDBLK (which stand on DXF layer 0
// whatever the drawing) names a layer of the drawing.
void RenameLayers(std::string& out, std::string_view piece,
                  const std::map<std::string, std::string>& renamed)
{
    std::string_view type;
    for (std::size_t at = 0; at < piece.size();) {
        const std::size_t codeEnd = piece.find("\r\n", at);
        const std::size_t valueEnd =
            codeEnd == std::string_view::npos ? codeEnd : piece.find("\r\n", codeEnd + 2);
        if (valueEnd == std::string_view::npos) {
            throw std::logic_error("a DXF piece ends inside a group");
        }
        const std::string_view code = piece.substr(at, codeEnd - at);
        const std::string_view value = piece.substr(codeEnd + 2, valueEnd - codeEnd - 2);
        if (code == "  0") {
            type = value;
        }
        const auto found = code == "  8" && type != "BLOCK" && type != "ENDBLK"
                               ? renamed.find(std::string(value))
                               : renamed.end();
        if (found != renamed.end()) {
            out.append(piece, at, codeEnd + 2 - at);
            out += found->second;
            out += "\r\n";
        } else {
            out.append(piece, at, valueEnd + 2 - at);
        }
        at = valueEnd + 2;
    }
}

class DxfStream final : public DrawingStream {
public:
    DxfStream(std::optional<std::string> scratchFolder, DrawingUnit drawingUnit,
              std::optional<DrawingUnit> fileUnit)
        : drawingUnit_(drawingUnit), fileUnit_(fileUnit),
          scale_(UnitScale::Between(drawingUnit, fileUnit.value_or(drawingUnit))),
          blocks_(scratchFolder), entities_(scratchFolder)
    {
    }

    void Format(const host::HostPrimitive& primitive, const std::string&,
                StreamPiece& piece) const override
    {
        // The layers each once in a row (a legend's leaves share theirs),
        // the extent and the layer all the leaves share, in one walk.
        std::size_t leaves = 0;
        ExtentBuilder extent;
        SharedLayer shared;
        ForEachLeaf(primitive, [&](const host::HostPrimitive& leaf) {
            ++leaves;
            const std::int32_t layer = leaf.Layer();
            if (piece.layers.empty() || piece.layers.back() != layer) {
                piece.layers.push_back(layer);
            }
            shared.Add(layer);
            extent.Add(leaf);
        });
        PieceExtent(extent, piece);
        std::string& blocks = piece.parts[0];
        std::string& entities = piece.parts[1];
        // Room for the whole line at once (an entity or a vertex takes
        // about 100 bytes), rather than growing the text again and again.
        blocks.reserve(blocks.size() + 256 + 128 * leaves);
        if (primitive.Kind() != host::PrimitiveKind::Group) {
            DxfWriter dxf(entities, scale_);
            EntityWriter(dxf).Write(primitive);
            return;
        }
        // Everything of the legend line stands in its block, each
        // accompanying line as one polyline and each mark as the two lines
        // of its cross, so that moving or deleting the insert takes all of
        // it. GDAL and QGIS read a block as one feature; one of lines alone
        // is a multi-line that QGIS draws (a POINT among them would make a
        // geometry collection that it does not).
        // The block's name says the kind, after the number that keeps it
        // apart from the other lines of the same kind.
        const std::string kind =
            BlockNameSuffix(static_cast<const host::HostGroup&>(primitive).Name());
        // The insert goes on the layer its members share, so that it goes
        // with the legend line when that layer is switched off or frozen;
        // else on 0.
        const std::int32_t common = shared.Result().value_or(0);
        piece.layers.push_back(common);
        DxfWriter block(blocks, scale_);
        block.Text(0, "BLOCK");
        block.Text(8, "0");
        block.Later(2, kNextBlock, 0, kind);
        block.Integer(70, 0);
        block.Point(10, 0.0, 0.0);
        block.Later(3, kSameBlock, 0, kind);
        EntityWriter inBlock(block);
        ForEachLegendPieceOf(
            primitive, 1,
            [&](const host::HostPrimitive& leaf, const LeafContext&) { inBlock.Write(leaf); },
            [&](const LineRun& run, const LeafContext&) { inBlock.Write(run); });
        block.Text(0, "ENDBLK");
        block.Text(8, "0");

        DxfWriter insert(entities, scale_);
        insert.Text(0, "INSERT");
        insert.Later(8, kLayerName, common);
        insert.Later(2, kNextInsert, 0, kind);
        insert.Point(10, 0.0, 0.0);
    }

    void Begin(const DrawingHead& expected, SinkBuffer&) override
    {
        if (used_.empty()) {
            expected_ = expected;
        }
    }

    void Append(StreamPiece& piece, const host::HostPrimitive& primitive,
                const std::string& operation) override
    {
        FormatAgainIfFailed(piece, primitive, operation);
        const std::size_t known = used_.size();
        used_.insert(piece.layers.begin(), piece.layers.end());
        appended_ = true;
        MergeExtent(extent_, piece);
        // The layers' names as the head expected gives them, where each
        // layer of the piece keeps the name it was first given; else they
        // wait for the end.
        std::set<std::int32_t> layers;
        for (const std::string* text : {&piece.parts[0], &piece.parts[1]}) {
            BodyText::ForEachPlace(*text, [&](const Deferred& place) {
                if (place.kind == kLayerName) {
                    layers.insert(place.number);
                }
            });
        }
        used_.insert(layers.begin(), layers.end());
        const bool resolve = expected_ && NameLayers(layers, used_.size() != known);
        // Blocks are named in drawing order whatever the head.
        const auto fill = [&](std::string& text, const Deferred& place) {
            switch (place.kind) {
            case kLayerName:
                if (!resolve) {
                    return false;
                }
                text += names_.at(place.number);
                return true;
            case kNextBlock:
                AppendBlockName(text, ++block_);
                return true;
            case kSameBlock:
                AppendBlockName(text, block_);
                return true;
            case kNextInsert:
                AppendBlockName(text, ++insert_);
                return true;
            case kMarkStroke:
                if (!expected_) {
                    return false;
                }
                AppendMarkStroke(text, place, *expected_);
                return true;
            default:
                throw std::logic_error("unknown place in a DXF body");
            }
        };
        blocks_.AppendPiece(piece.parts[0], resolve, fill);
        blocks_.Checkpoint();
        entities_.AppendPiece(piece.parts[1], resolve, fill);
        entities_.Checkpoint();
    }

    void Finish(const DrawingHead& head, SinkBuffer& out) override
    {
        if (expected_ && appended_ &&
            (expected_->numerator != head.numerator || expected_->denominator != head.denominator ||
             expected_->unit != head.unit)) {
            throw std::logic_error("a DXF drawing's scale or unit changed while it was written");
        }
        if (scale_.converts && head.unit != drawingUnit_) {
            throw std::logic_error("a DXF drawing is not in the unit it was converted from");
        }
        const DrawingUnit fileUnit = fileUnit_.value_or(head.unit);
        std::set<std::int32_t> used = used_;
        used.insert(head.currentLayer);
        const auto layers = DxfLayerNames(head.namedLayers, used);
        // Line types at paper size: file units per paper millimetre, as
        // the ratio itself gives them (25000 at 1:25000 in millimetres,
        // where the inverse of its paper millimetres is 24999.999999999996).
        const double lineTypeScale =
            static_cast<double>(head.denominator) / head.numerator / MillimetresPerUnit(fileUnit);

        DxfWriter dxf(out.Text(), scale_);
        WriteHeader(dxf, head, fileUnit, extent_.Result(), lineTypeScale,
                    layers.at(head.currentLayer));
        WriteTables(dxf, layers);
        // The names given early that the whole drawing gives otherwise (a
        // later line named another layer of the same name lower down).
        std::map<std::string, std::string> renamed;
        for (const auto& [number, name] : names_) {
            if (layers.at(number) != name) {
                renamed[name] = layers.at(number);
            }
        }
        const auto fill = [&](std::string& text, const Deferred& place) {
            if (place.kind == kMarkStroke) {
                AppendMarkStroke(text, place, head);
                return;
            }
            if (place.kind != kLayerName) {
                throw std::logic_error("unknown place in a DXF body");
            }
            text += layers.at(place.number);
        };
        const auto patch = [&](std::string& text, std::string_view piece) {
            RenameLayers(text, piece, renamed);
        };
        for (auto [section, body] : {std::pair<std::string_view, BodyText*>{"BLOCKS", &blocks_},
                                     {"ENTITIES", &entities_}}) {
            dxf.BeginSection(section);
            if (renamed.empty() && !body->HasPlaces()) {
                body->CopyTo(out); // in the kernel, not through the process
            } else {
                body->CopyPieces(out, fill, patch);
            }
            dxf.EndSection();
        }
        dxf.Text(0, "EOF");
        out.Checkpoint();
    }

private:
    // Gives each of `layers` the name the head expected gives it with the
    // layers used so far (`moreUsed`: more than at the last call), once: a
    // layer named before keeps that name. False, naming none, when one of
    // them would take a name given to another layer before.
    bool NameLayers(const std::set<std::int32_t>& layers, bool moreUsed)
    {
        if (moreUsed || expectedNames_.empty()) {
            std::set<std::int32_t> used = used_;
            used.insert(expected_->currentLayer);
            expectedNames_ = DxfLayerNames(expected_->namedLayers, used);
        }
        std::vector<std::int32_t> fresh;
        for (const std::int32_t layer : layers) {
            if (names_.contains(layer)) {
                continue;
            }
            if (takenNames_.contains(DxfNameKey(expectedNames_.at(layer)))) {
                return false;
            }
            fresh.push_back(layer);
        }
        for (const std::int32_t layer : fresh) {
            names_[layer] = expectedNames_.at(layer);
            takenNames_.insert(DxfNameKey(names_[layer]));
        }
        return true;
    }

    // The end points of one stroke of a mark's cross, as the SVG and PDF
    // draw it: of the mark's size, never less than the smallest cross on
    // paper at the drawing's scale.
    void AppendMarkStroke(std::string& text, const Deferred& place, const DrawingHead& head) const
    {
        const double unitsPerMillimetre =
            1.0 / PaperMillimetresPerUnit({head.numerator, head.denominator}, head.unit);
        const double half =
            MarkHalfWidth(place.size, kSmallestMarkHalfMillimetres * unitsPerMillimetre);
        const MarkStroke stroke = MarkStrokes(host::HostPoint(place.x, place.y),
                                              half)[static_cast<std::size_t>(place.number)];
        DxfWriter dxf(text, scale_);
        dxf.Point(10, stroke.from);
        dxf.Point(11, stroke.to);
    }

    DrawingUnit drawingUnit_;
    std::optional<DrawingUnit> fileUnit_;
    UnitScale scale_;
    BodyText blocks_;
    BodyText entities_;
    std::set<std::int32_t> used_;
    bool appended_ = false;
    ExtentBuilder extent_;
    std::optional<DrawingHead> expected_;
    std::map<std::int32_t, std::string> expectedNames_;
    // The names given in the body so far, each layer's once.
    std::map<std::int32_t, std::string> names_;
    std::set<std::string> takenNames_;
    std::size_t block_ = 0;
    std::size_t insert_ = 0;
};

} // namespace

std::unique_ptr<DrawingStream> MakeDxfStream(std::optional<std::string> scratchFolder,
                                             DrawingUnit drawingUnit,
                                             std::optional<DrawingUnit> fileUnit)
{
    return std::make_unique<DxfStream>(std::move(scratchFolder), drawingUnit, fileUnit);
}

std::string DrawingToDxf(const BuiltinDocument& document, std::optional<DrawingUnit> fileUnit)
{
    DxfStream stream(std::nullopt, document.Units(), fileUnit);
    return DocumentText(stream, document);
}

std::span<const DxfPen> DxfPens()
{
    static constexpr std::array<DxfPen, 2> kPens{{
        {kLegendLineMillimetres, 1, 25, "centre and offset lines"},
        {kThinLineMillimetres, 7, 13, "patterns, marks and the rest"},
    }};
    return kPens;
}

const DxfPen& DxfPenOf(const host::HostPrimitive& primitive)
{
    return DxfPens()[PaperLineWidth(primitive) == kLegendLineMillimetres ? 0 : 1];
}

} // namespace quillane::cad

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
#include "cad/output/DxfGroups.h"
#include "cad/output/DxfHead.h"
#include "cad/output/DxfNames.h"
#include "cad/primitives/DrawingWalk.h"
#include "cad/stream/DrawingStream.h"
#include "cad/units/DrawingUnits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace quillane::cad {

namespace {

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

// Block of the n-th top-level group, counted from 1; the kind's part of
// the name (BlockNameSuffix) follows it in the body.
void AppendBlockName(std::string& out, std::size_t n)
{
    out += "QL_";
    AppendInteger(out, static_cast<std::int64_t>(n));
}

// The groups of `text`, a part of a DXF body, appended to `out` with their
// layers' names changed as `renamed` says: every group 8 but those of BLOCK
// and ENDBLK (which stand on DXF layer 0 whatever the drawing) names a
// layer of the drawing. `type` is the entity that the groups stand in,
// carried from one part to the next. Whole groups only: returns how much of
// `text` was taken.
std::size_t RenameLayers(std::string& out, std::string_view text,
                         const std::map<std::string, std::string>& renamed, std::string& type)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t codeEnd = text.find("\r\n", at);
        const std::size_t valueEnd =
            codeEnd == std::string_view::npos ? codeEnd : text.find("\r\n", codeEnd + 2);
        if (valueEnd == std::string_view::npos) {
            break;
        }
        const std::string_view code = text.substr(at, codeEnd - at);
        const std::string_view value = text.substr(codeEnd + 2, valueEnd - codeEnd - 2);
        if (code == "  0") {
            type.assign(value);
        }
        const auto found = code == "  8" && type != "BLOCK" && type != "ENDBLK"
                               ? renamed.find(std::string(value))
                               : renamed.end();
        if (found != renamed.end()) {
            out.append(text, at, codeEnd + 2 - at);
            out += found->second;
            out += "\r\n";
        } else {
            out.append(text, at, valueEnd + 2 - at);
        }
        at = valueEnd + 2;
    }
    return at;
}

// The same for one piece of a body, which holds whole groups.
void RenameLayers(std::string& out, std::string_view piece,
                  const std::map<std::string, std::string>& renamed)
{
    std::string type;
    if (RenameLayers(out, piece, renamed, type) != piece.size()) {
        throw std::logic_error("a DXF piece ends inside a group");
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

    // Told the head first, the blocks (nearly all of a file of legend
    // lines) go straight into a file that can have what was written first
    // written again, once they outgrow what is kept in memory: the head as
    // expected is written then, its extent in fixed places, and written
    // again at the end (BlocksStraight). The entities, an INSERT a legend
    // line, stay aside until the blocks are complete.
    void Begin(const DrawingHead& expected, SinkBuffer& out) override
    {
        if (used_.empty()) {
            expected_ = expected;
        }
        if (!appended_ && out.CanReplaceStart() && blocks_.HasScratch()) {
            straightOut_ = &out;
        }
    }
    bool WritesAhead() const override { return true; }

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
        if (straight_ && !fallen_ && resolve) {
            std::string& text = straightOut_->Text();
            const std::size_t before = text.size();
            if (BodyText::AppendFilled(text, piece.parts[0], fill)) {
                throw std::logic_error("a DXF block written straight keeps a place");
            }
            straightBytes_ += text.size() - before;
            straightOut_->Checkpoint();
        } else {
            // A piece whose layers' names wait for the end waits with every
            // piece after it.
            fallen_ = straight_;
            blocks_.AppendPiece(piece.parts[0], resolve, fill);
            if (!straight_ && straightOut_ && blocks_.AllInMemory() &&
                blocks_.Text().size() >= blocks_.InMemory() && !blocks_.HasPlaces() &&
                extent_.Result()) {
                BlocksStraight();
            }
            blocks_.Checkpoint();
        }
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
        if (straight_ && &out != straightOut_) {
            throw std::logic_error("a DXF drawing finished elsewhere than it was begun");
        }
        const DrawingUnit fileUnit = fileUnit_.value_or(head.unit);
        std::set<std::int32_t> used = used_;
        used.insert(head.currentLayer);
        const auto layers = DxfLayerNames(head.namedLayers, used);
        // The names given early that the whole drawing gives otherwise (a
        // later line named another layer of the same name lower down).
        std::map<std::string, std::string> renamed;
        for (const auto& [number, name] : names_) {
            if (layers.at(number) != name) {
                renamed[name] = layers.at(number);
            }
        }
        // The head, up to the blocks.
        const auto writeHead = [&](std::string& text, bool padExtent) {
            DxfWriter dxf(text, scale_);
            WriteDxfHead(dxf, head, fileUnit, extent_.Result(), padExtent, layers);
            dxf.BeginSection("BLOCKS");
        };
        if (straight_) {
            FinishStraight(out, writeHead, renamed);
        } else {
            writeHead(out.Text(), false);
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
        DxfWriter dxf(out.Text(), scale_);
        for (BodyText* body : {&blocks_, &entities_}) {
            if (body == &entities_) {
                dxf.BeginSection("ENTITIES");
            }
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
    // From now on the blocks go straight into the file: the head as
    // expected first, the blocks so far after it.
    void BlocksStraight()
    {
        std::string& text = straightOut_->Text();
        if (!text.empty()) {
            throw std::logic_error("a DXF file written before its head");
        }
        std::set<std::int32_t> used = used_;
        used.insert(expected_->currentLayer);
        DxfWriter dxf(text, scale_);
        WriteDxfHead(dxf, *expected_, fileUnit_.value_or(expected_->unit), extent_.Result(), true,
                     DxfLayerNames(expected_->namedLayers, used));
        dxf.BeginSection("BLOCKS");
        headBytes_ = text.size();
        straightOut_->Write(blocks_.Text());
        straightBytes_ = blocks_.Text().size();
        blocks_.Clear();
        straight_ = true;
    }

    // The head of a file whose blocks went straight into it, as `writeHead`
    // writes it from the drawing as it ended. Where nothing of the blocks
    // changes, the head is written again in place, of the same length (its
    // extent in fixed places), or, longer or shorter (a layer more), as it
    // is written when the blocks wait, the blocks after it copied by the
    // kernel. Where a layer's name in the blocks changes, the file is
    // written again, the blocks read back with their layers renamed.
    template <typename WriteHead>
    void FinishStraight(SinkBuffer& out, const WriteHead& writeHead,
                        const std::map<std::string, std::string>& renamed) const
    {
        std::string text;
        writeHead(text, true);
        if (renamed.empty() && text.size() == headBytes_) {
            out.Overwrite(0, text);
            return;
        }
        text.clear();
        writeHead(text, false);
        if (renamed.empty()) {
            out.ReplaceStart(headBytes_, text);
            return;
        }
        out.Rewrite([&](const ByteSink::ReadWritten& read) {
            out.Text() += text;
            std::string chunk;
            std::string type;
            const std::uint64_t end = headBytes_ + straightBytes_;
            for (std::uint64_t at = headBytes_; at < end;) {
                const auto length =
                    static_cast<std::size_t>(std::min<std::uint64_t>(end - at, 1u << 20));
                std::string part;
                read(at, length, part);
                at += length;
                chunk += part;
                chunk.erase(0, RenameLayers(out.Text(), chunk, renamed, type));
                out.Checkpoint();
            }
            if (!chunk.empty()) {
                throw std::logic_error("DXF blocks end inside a group");
            }
        });
    }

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
    // The file the blocks may go straight into (told the head first), and
    // whether they do: the head written first of `headBytes_` with
    // `straightBytes_` of blocks after it; `fallen_` once a piece came that
    // had to wait for the end, the rest of the blocks in blocks_.
    SinkBuffer* straightOut_ = nullptr;
    bool straight_ = false;
    bool fallen_ = false;
    std::uint64_t headBytes_ = 0;
    std::uint64_t straightBytes_ = 0;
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

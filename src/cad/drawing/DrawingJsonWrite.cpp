// Drawings written as JSON, by hand so that numbers come out in the
// shortest round-trip form (nlohmann's dump is not always the shortest) and
// one primitive stands on a line.
#include "base/Message.h"
#include "cad/drawing/DrawingJson.h"
#include "cad/primitives/DrawingWalk.h"

#include "base/NumberFormat.h"
#include "base/Utf8.h"
#include "cad/look/LegendParts.h"
#include "cad/primitives/Primitives.h"
#include "cad/refmaps/ReferenceMaps.h"
#include "maps/MapReader.h"
#include "maps/MapSource.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane::cad {

namespace {

// ------------------------------------------------------------------ writing

// Appends to a text (a file's buffer or a body kept aside).
// Text that a JSON string holds byte for byte: valid UTF-8 with no quote,
// backslash or control character (what the JSON library would escape or
// refuse).
bool NeedsNoEscape(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
                return false;
            }
            ++i;
        } else if (!DecodeUtf8(text, i)) {
            return false;
        }
    }
    return true;
}

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    JsonWriter& Raw(std::string_view text)
    {
        out_.append(text);
        return *this;
    }

    JsonWriter& Number(double value)
    {
        if (!std::isfinite(value)) {
            throw Failure(Message(MessageId::HoldsNotFinite, {Holder()}));
        }
        AppendNumber(out_, value);
        return *this;
    }

    JsonWriter& Integer(std::int64_t value)
    {
        AppendInteger(out_, value);
        return *this;
    }

    JsonWriter& String(const std::string& text)
    {
        // Most texts (operation names, pattern names) need no escaping:
        // they go in as they are when they are valid UTF-8 without a
        // quote, a backslash or a control character.
        if (NeedsNoEscape(text)) {
            out_ += '"';
            out_ += text;
            out_ += '"';
            return *this;
        }
        try {
            out_.append(nlohmann::json(text).dump());
        } catch (const nlohmann::json::exception&) {
            throw Failure(Message(MessageId::HoldsNotUtf8, {Holder()}));
        }
        return *this;
    }

    // The most characters PointText writes.
    static constexpr std::size_t kPointChars = 2 * kNumberChars + 4;

    // "[x, y]" at `out` (room for kPointChars); returns the end. The lines
    // of an accompanying line run end to end, so that a point is most often
    // the one written just before: its text is kept and used again.
    char* PointText(char* out, const host::HostPoint& p)
    {
        const auto x = std::bit_cast<std::uint64_t>(p.X());
        const auto y = std::bit_cast<std::uint64_t>(p.Y());
        if (lastLength_ == 0 || x != lastX_ || y != lastY_) {
            if (!std::isfinite(p.X()) || !std::isfinite(p.Y())) {
                throw Failure(Message(MessageId::HoldsNotFinite, {Holder()}));
            }
            char* end = last_;
            *end++ = '[';
            end = WriteNumber(end, p.X());
            *end++ = ',';
            *end++ = ' ';
            end = WriteNumber(end, p.Y());
            *end++ = ']';
            lastLength_ = static_cast<std::size_t>(end - last_);
            lastX_ = x;
            lastY_ = y;
        }
        std::memcpy(out, last_, lastLength_);
        return out + lastLength_;
    }

    JsonWriter& Point(const host::HostPoint& p)
    {
        char text[kPointChars];
        out_.append(text, static_cast<std::size_t>(PointText(text, p) - text));
        return *this;
    }

    void Indent(int depth) { out_.append(static_cast<std::size_t>(depth), ' '); }

    // Where the writer is, for error messages: in the drawing, or at its
    // primitive `primitive` (0-based) when that is not negative.
    void SetPlace(const std::string& drawing, std::int64_t primitive = -1)
    {
        if (place_ != drawing) {
            place_ = drawing;
        }
        primitive_ = primitive;
    }

private:
    // Where() without its closing space: what "holds" the bad value.
    std::string Holder() const
    {
        std::string where = Where();
        where.pop_back();
        return where;
    }

    std::string Where() const
    {
        if (place_.empty()) {
            return "the drawing ";
        }
        return primitive_ < 0 ? place_ + " "
                              : place_ + ", primitive " + std::to_string(primitive_) + ", ";
    }

    std::string& out_;
    std::string place_;
    std::int64_t primitive_ = -1;
    // The point written last, and its text (none while the length is 0).
    std::uint64_t lastX_ = 0;
    std::uint64_t lastY_ = 0;
    char last_[kPointChars];
    std::size_t lastLength_ = 0;
};

// The most characters HeadText writes.
constexpr std::size_t kHeadChars = 192;

// The type and the fields that every primitive but a group has, at `end`
// (room for kHeadChars); returns the end.
char* HeadText(char* end, std::string_view type, const host::HostPrimitive& p)
{
    const auto put = [&](std::string_view piece) {
        std::memcpy(end, piece.data(), piece.size());
        end += piece.size();
    };
    const auto integer = [&](std::int32_t value) { end = std::to_chars(end, end + 12, value).ptr; };
    put("\"type\": \"");
    put(type.substr(0, 32));
    put("\", \"layer\": ");
    integer(p.Layer());
    put(", \"style1\": ");
    integer(p.Style1());
    put(", \"style2\": ");
    integer(p.Style2());
    if (const std::string_view part = LegendPartName(p.Part()); !part.empty()) {
        put(", \"part\": \"");
        put(part.substr(0, 32));
        put("\"");
    }
    return end;
}

void WriteHead(JsonWriter& w, std::string_view type, const host::HostPrimitive& p)
{
    // Made on the stack and appended at once: every leaf has one.
    char text[kHeadChars];
    w.Raw(std::string_view(text, static_cast<std::size_t>(HeadText(text, type, p) - text)));
}

// The deepest a line member is written in one piece (below).
constexpr int kOnePieceDepth = 32;

// A line that is a group's member, from the separator before it to its
// closing brace, made on the stack and appended at once: the accompanying
// lines of a legend line are hundreds of them. The same text as the
// member's separator, indent and brace, then WritePrimitive's.
void WriteLineMember(JsonWriter& w, const host::HostLine& line, bool first, int depth)
{
    char text[2 + kOnePieceDepth + 1 + kHeadChars + 24 + 2 * JsonWriter::kPointChars + 1];
    char* end = text;
    if (!first) {
        *end++ = ',';
    }
    *end++ = '\n';
    std::memset(end, ' ', static_cast<std::size_t>(depth));
    end += depth;
    *end++ = '{';
    end = HeadText(end, "line", line);
    constexpr std::string_view kStart = ", \"start\": ";
    constexpr std::string_view kEnd = ", \"end\": ";
    std::memcpy(end, kStart.data(), kStart.size());
    end = w.PointText(end + kStart.size(), line.StartPoint());
    std::memcpy(end, kEnd.data(), kEnd.size());
    end = w.PointText(end + kEnd.size(), line.EndPoint());
    *end++ = '}';
    w.Raw(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void WritePrimitive(JsonWriter& w, const host::HostPrimitive& primitive, int depth);

// What made a legend line: {"kind": ..., "points": ..., ...}.
void WriteLegendSourceObject(JsonWriter& w, const host::LegendSource& source)
{
    w.Raw("{\"kind\": ").String(source.kind);
    w.Raw(", \"points\": [");
    bool first = true;
    for (const auto& p : source.points.Points()) {
        w.Raw(first ? "" : ", ").Point(p);
        first = false;
    }
    w.Raw("], \"curve\": ").Integer(source.curve);
    w.Raw(", \"mag\": ").Integer(source.mag);
    w.Raw(", \"dir\": ").Integer(source.dir).Raw("}");
}

// On the group's own line before its members.
void WriteLegendSource(JsonWriter& w, const host::LegendSource& source)
{
    w.Raw(", \"legend\": ");
    WriteLegendSourceObject(w, source);
}

// Where a legend line drawn along a GIS feature came from, so that GIS
// layers exported from the saved drawing still say it.
void WriteLegendOrigin(JsonWriter& w, const host::LegendOrigin& origin)
{
    w.Raw(", \"origin\": {\"file\": ").String(origin.file);
    w.Raw(", \"layer\": ").String(origin.layer);
    w.Raw(", \"features\": ").String(origin.features);
    w.Raw(", \"value\": ").String(origin.value).Raw("}");
}

void WriteMembers(JsonWriter& w, const host::HostGroup& group, int depth)
{
    w.Raw(", \"members\": [");
    if (group.Count() == 0) {
        w.Raw("]}");
        return;
    }
    for (std::int32_t i = 0; i < group.Count(); ++i) {
        const host::HostPrimitive& member = *group.Item(i);
        if (member.Kind() == host::PrimitiveKind::Line && depth + 2 <= kOnePieceDepth) {
            WriteLineMember(w, static_cast<const host::HostLine&>(member), i == 0, depth + 2);
            continue;
        }
        w.Raw(i == 0 ? "\n" : ",\n");
        w.Indent(depth + 2);
        w.Raw("{");
        WritePrimitive(w, member, depth + 2);
    }
    w.Raw("\n");
    w.Indent(depth + 1);
    w.Raw("]}");
}

// The fields of one primitive after its opening brace (and operation), up to
// and with its closing brace.
void WritePrimitive(JsonWriter& w, const host::HostPrimitive& primitive, int depth)
{
    switch (primitive.Kind()) {
    case host::PrimitiveKind::Line: {
        const auto& line = static_cast<const host::HostLine&>(primitive);
        WriteHead(w, "line", line);
        w.Raw(", \"start\": ").Point(line.StartPoint());
        w.Raw(", \"end\": ").Point(line.EndPoint());
        break;
    }
    case host::PrimitiveKind::Polyline: {
        const auto& polyline = static_cast<const host::HostPolyline&>(primitive);
        WriteHead(w, "polyline", polyline);
        w.Raw(", \"curveType\": ").Integer(polyline.CurveType());
        w.Raw(", \"points\": [");
        bool first = true;
        for (const auto& p : polyline.CurvePoints().Points()) {
            w.Raw(first ? "" : ", ").Point(p);
            first = false;
        }
        w.Raw("]");
        break;
    }
    case host::PrimitiveKind::Circle: {
        const auto& circle = static_cast<const host::HostCircle&>(primitive);
        WriteHead(w, "circle", circle);
        w.Raw(", \"center\": ").Point(circle.Center());
        w.Raw(", \"radius\": ").Number(circle.Radius());
        break;
    }
    case host::PrimitiveKind::Arc: {
        const auto& arc = static_cast<const host::HostArc&>(primitive);
        WriteHead(w, "arc", arc);
        w.Raw(", \"center\": ").Point(arc.Center());
        w.Raw(", \"start\": ").Point(arc.StartPoint());
        w.Raw(", \"end\": ").Point(arc.EndPoint());
        w.Raw(", \"radius\": ").Number(arc.Radius());
        break;
    }
    case host::PrimitiveKind::Mark: {
        const auto& mark = static_cast<const host::HostMark&>(primitive);
        WriteHead(w, "mark", mark);
        w.Raw(", \"position\": ").Point(mark.Position());
        w.Raw(", \"size\": ").Number(mark.Size());
        break;
    }
    case host::PrimitiveKind::Text: {
        const auto& text = static_cast<const host::HostText&>(primitive);
        WriteHead(w, "text", text);
        w.Raw(", \"position\": ").Point(text.Position());
        w.Raw(", \"height\": ").Number(text.Height());
        w.Raw(", \"text\": ").String(text.Text());
        break;
    }
    case host::PrimitiveKind::Group:
        w.Raw("\"type\": \"group\"");
        if (const auto& name = static_cast<const host::HostGroup&>(primitive).Name();
            !name.empty()) {
            w.Raw(", \"name\": ").String(name);
        }
        if (const auto source = static_cast<const host::HostGroup&>(primitive).Source()) {
            WriteLegendSource(w, *source);
        }
        if (const auto* origin = static_cast<const host::HostGroup&>(primitive).Origin()) {
            WriteLegendOrigin(w, *origin);
        }
        WriteMembers(w, static_cast<const host::HostGroup&>(primitive), depth);
        return;
    }
    w.Raw("}");
}

// A map's path as the drawing file keeps it: relative to the file's folder
// where there is one, and a name that is no file name as it was given.
std::string SavedMapPath(const std::string& path, const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    if (folder.empty() || maps::CheckMapName(path) != maps::MapProblem::None) {
        return path;
    }
    std::error_code error;
    const fs::path map = fs::absolute(path, error).lexically_normal();
    const fs::path base = fs::absolute(folder, error).lexically_normal();
    if (error) {
        return path;
    }
    const fs::path relative = map.lexically_relative(base);
    return relative.empty() ? map.generic_string() : relative.generic_string();
}

// A layer's look, where one was chosen: members older readers pass over.
void WriteLook(JsonWriter& w, const LayerLook& look)
{
    if (!look.colour.empty()) {
        w.Raw(", \"colour\": ").String(look.colour);
    }
    if (look.width > 0) {
        w.Raw(", \"width\": ").Number(look.width);
    }
}

// The reference maps, grid and reference system, where the drawing has them.
void WriteMaps(JsonWriter& w, const DrawingHead& head, const std::filesystem::path& folder)
{
    if (head.grid > 0) {
        w.Raw(", \"grid\": ").Number(head.grid);
    }
    if (!head.crs.empty()) {
        w.Raw(", \"crs\": ").String(head.crs);
    }
    const auto& maps = head.maps;
    if (maps.empty()) {
        return;
    }
    w.Raw(",\n   \"maps\": [");
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const ReferenceMap& map = maps[i];
        w.Raw(i == 0 ? "\n    {\"path\": " : ",\n    {\"path\": ");
        w.String(map.problem && !map.given.empty() ? map.given : SavedMapPath(map.path, folder));
        w.Raw(", \"layers\": [");
        for (std::size_t j = 0; j < map.layers.size(); ++j) {
            w.Raw(j == 0 ? "{\"name\": " : ", {\"name\": ").String(map.layers[j].name);
            const ReferenceMapLayer& layer = map.layers[j];
            w.Raw(", \"visible\": ").Raw(layer.visible ? "true" : "false");
            // How a feature picked whole gets its kind and side, where set.
            if (!layer.kindField.empty()) {
                w.Raw(", \"kindField\": ").String(layer.kindField);
            }
            if (!layer.kindMap.empty()) {
                w.Raw(", \"kindMap\": ").String(SavedMapPath(layer.kindMap, folder));
            }
            if (layer.outside) {
                w.Raw(", \"side\": \"outside\"");
            }
            WriteLook(w, layer.look);
            w.Raw("}");
        }
        w.Raw("], \"visible\": ").Raw(map.visible ? "true" : "false");
        w.Raw(", \"opacity\": ").Number(map.opacity).Raw("}");
    }
    w.Raw("]");
}

std::string DrawingPlace(const std::string& name)
{
    return "drawing \"" + name + "\"";
}

// A document up to its first primitive.
void WriteDocumentHead(JsonWriter& w, const DrawingHead& head,
                       const std::filesystem::path& folder = {})
{
    w.SetPlace(DrawingPlace(head.name));
    w.Raw("  {\"name\": ").String(head.name);
    w.Raw(", \"scale\": [").Integer(head.numerator);
    w.Raw(", ").Integer(head.denominator).Raw("]");
    // Millimetres are left unsaid, so that such a drawing reads as before.
    if (head.unit != DrawingUnit::Millimetre) {
        w.Raw(", \"units\": ").String(std::string(UnitName(head.unit)));
    }
    w.Raw(", \"currentLayer\": ").Integer(head.currentLayer);
    WriteMaps(w, head, folder);
    w.Raw(",\n   \"layers\": [");
    bool first = true;
    for (const auto& [number, layerName] : head.namedLayers) {
        w.Raw(first ? "{\"number\": " : ", {\"number\": ").Integer(number);
        w.Raw(", \"name\": ").String(layerName);
        if (const auto look = head.looks.find(number); look != head.looks.end()) {
            WriteLook(w, look->second);
        }
        w.Raw("}");
        first = false;
    }
    w.Raw("],\n   \"primitives\": [");
}

// Primitive `index` of a document, on a line of its own.
void WriteDocumentPrimitive(JsonWriter& w, std::int64_t index, const std::string& operation,
                            const host::HostPrimitive& primitive)
{
    w.Raw(index == 0 ? "\n" : ",\n");
    w.Indent(4);
    w.Raw("{\"operation\": ").String(operation).Raw(", ");
    WritePrimitive(w, primitive, 4);
}

void WriteDocumentEnd(JsonWriter& w, std::int64_t count)
{
    w.Raw(count == 0 ? "]}" : "\n   ]}");
}

void WriteFileStart(JsonWriter& w)
{
    w.Raw("{\"format\": \"")
        .Raw(kDrawingFormatName)
        .Raw("\", \"version\": ")
        .Integer(kDrawingFormatVersion);
    w.Raw(",\n \"documents\": [");
}

void WriteFileEnd(JsonWriter& w, std::size_t documents)
{
    w.Raw(documents == 0 ? "]}\n" : "\n ]}\n");
}

// The file up to the drawing's first primitive.
std::string FileHead(const DrawingHead& head)
{
    std::string text;
    JsonWriter w(text);
    WriteFileStart(w);
    w.Raw("\n");
    WriteDocumentHead(w, head);
    return text;
}

// A drawing file is never written larger than one that is read: past
// the limit the writing stops, and the output is not made.
void CheckDrawingBytes(std::uint64_t bytes, std::uint64_t limit)
{
    if (bytes > limit) {
        throw Raised<DrawingTooLarge>(Message(MessageId::DrawingTooLargeToSave, {limit >> 20}));
    }
}

// A file of one drawing. With the head expected told first, the head goes
// to the file at once and each primitive after it as it comes; should the
// head turn out otherwise (a later line named another layer), the file's
// start is replaced at the end. Without, the primitives are kept aside until
// the head is known.
class JsonStream final : public DrawingStream {
public:
    JsonStream(std::optional<std::string> scratchFolder, std::string name)
        : body_(std::move(scratchFolder)), place_(DrawingPlace(name))
    {
    }

    // The primitive's line without the separator before it, which depends
    // on its place in the drawing.
    void Format(const host::HostPrimitive& primitive, const std::string& operation,
                StreamPiece& piece) const override
    {
        // Room for the whole line at once (a legend's members take about
        // 160 bytes each), rather than growing it again and again.
        std::size_t leaves = 0;
        ForEachLeaf(primitive, [&](const host::HostPrimitive&) { ++leaves; });
        piece.parts[0].reserve(piece.parts[0].size() + 256 + 192 * leaves);
        JsonWriter w(piece.parts[0]);
        w.SetPlace(place_);
        w.Indent(4);
        w.Raw("{\"operation\": ").String(operation).Raw(", ");
        WritePrimitive(w, primitive, 4);
    }

    void Append(StreamPiece& piece, const host::HostPrimitive& primitive,
                const std::string& operation) override
    {
        std::string& body = direct_ != nullptr ? direct_->Text() : body_.Text();
        const std::size_t before = body.size();
        if (piece.failed) {
            // Again where the messages name the primitive by its index.
            JsonWriter w(body);
            w.SetPlace(place_, count_);
            WriteDocumentPrimitive(w, count_, operation, primitive);
        } else {
            body += count_ == 0 ? "\n" : ",\n";
            body += piece.parts[0];
        }
        bytes_ += body.size() - before;
        CheckDrawingBytes(bytes_, limit_);
        ++count_;
        if (direct_ != nullptr) {
            direct_->Checkpoint();
        } else {
            body_.Checkpoint();
        }
    }

    void Begin(const DrawingHead& expected, SinkBuffer& out) override
    {
        if (count_ > 0 || direct_ != nullptr || !out.CanReplaceStart()) {
            return;
        }
        written_ = FileHead(expected);
        out.Text() += written_;
        out.Checkpoint();
        direct_ = &out;
    }

    bool WritesAhead() const override { return true; }

    void Finish(const DrawingHead& head, SinkBuffer& out) override
    {
        if (direct_ != nullptr) {
            if (&out != direct_) {
                throw std::logic_error("a JSON stream finished into another file");
            }
            if (std::string real = FileHead(head); real != written_) {
                out.ReplaceStart(written_.size(), real);
            }
        } else {
            out.Text() += FileHead(head);
            // A JSON body holds no places: it goes into the file as it is.
            body_.CopyTo(out);
        }
        JsonWriter w(out.Text());
        WriteDocumentEnd(w, count_);
        WriteFileEnd(w, 1);
        out.Checkpoint();
    }

private:
    BodyText body_;
    std::string place_;
    std::int64_t count_ = 0;
    std::uint64_t bytes_ = 0;      // of the primitives so far
    std::uint64_t limit_ = DrawingFileLimit();
    SinkBuffer* direct_ = nullptr; // the file, written from Begin on
    std::string written_;          // the head written there
};
} // namespace

void WriteDrawingsJson(const std::vector<std::shared_ptr<BuiltinDocument>>& documents,
                       SinkBuffer& out, const std::filesystem::path& folder)
{
    JsonWriter w(out.Text());
    WriteFileStart(w);
    std::uint64_t bytes = 0;
    const std::uint64_t limit = DrawingFileLimit();
    bool first = true;
    for (const auto& document : documents) {
        w.Raw(first ? "\n" : ",\n");
        const DrawingHead head = HeadOf(*document);
        WriteDocumentHead(w, head, folder);
        const std::string place = DrawingPlace(head.name);
        const auto& primitives = document->Primitives();
        for (std::int32_t i = 0; i < primitives.Count(); ++i) {
            w.SetPlace(place, i);
            const std::size_t before = out.Text().size();
            WriteDocumentPrimitive(w, i, primitives.OperationName(i), *primitives.Item(i));
            bytes += out.Text().size() - before;
            CheckDrawingBytes(bytes, limit);
            out.Checkpoint();
        }
        WriteDocumentEnd(w, primitives.Count());
        first = false;
    }
    WriteFileEnd(w, documents.size());
    out.Flush();
}

std::unique_ptr<DrawingStream> MakeJsonStream(std::optional<std::string> scratchFolder,
                                              std::string name)
{
    return std::make_unique<JsonStream>(std::move(scratchFolder), std::move(name));
}

std::string DrawingToJson(const std::vector<std::shared_ptr<BuiltinDocument>>& documents,
                          const std::filesystem::path& folder)
{
    StringSink sink;
    {
        SinkBuffer out(sink);
        WriteDrawingsJson(documents, out, folder);
    }
    return std::move(sink.text);
}

std::string DrawingToJson(const BuiltinHost& host, const std::filesystem::path& folder)
{
    return DrawingToJson(host.Documents(), folder);
}

std::string LegendSourceJson(const host::LegendSource& source)
{
    std::string text;
    JsonWriter w(text);
    w.SetPlace("legend line of \"" + source.kind + "\"");
    WriteLegendSourceObject(w, source);
    return text;
}

} // namespace quillane::cad

// Drawings read from JSON: nlohmann parses, and every value is checked
// before anything is opened, so that a bad file loads nothing.
#include "cad/drawing/DrawingJson.h"
#include "cad/drawing/DrawingJsonSax.h"

#include "base/InputFile.h"
#include "base/Message.h"
#include "base/NumberFormat.h"
#include "cad/look/LegendParts.h"
#include "cad/primitives/Primitives.h"
#include "cad/refmaps/ReferenceMaps.h"
#include "cad/stream/DrawingStream.h"
#include "maps/MapReader.h"
#include "maps/MapSource.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane::cad {

namespace {

// ------------------------------------------------------------------ loading

using Json = DrawingJsonValue;

// Reads one JSON value of a drawing, knowing where it stands in the drawing
// for the messages of its faults. The place is spelt out only for a fault:
// a child refers to the node it came from, which outlives it.
class Node {
public:
    // The top of the drawing, or an element of the array at `arrayPath`.
    Node(const Json& value, std::string_view source) : value_(value), source_(source) {}
    // The node keeps the address of `arrayPath`, not a copy, so the caller's string must outlive
    // the node and its children; a temporary string here would leave Path() reading freed memory.
    Node(const Json& value, const std::string& arrayPath, std::size_t index,
         std::string_view source)
        : value_(value), source_(source), root_(&arrayPath), index_(index), indexed_(true)
    {
    }

    // The place is worked out here and nowhere earlier, so values that read well cost no string
    // building. With the source "a.json" a bad scale reads "a.json: documents[0].scale" and then
    // the fault; the top node has an empty path and gets the top-level wording instead. Since it
    // never returns, callers can use a value straight after their check.
    [[noreturn]] void Fail(Message what) const
    {
        const std::string path = Path();
        throw Raised<DrawingFormatError>(
            path.empty() ? Placed(Message(MessageId::TopLevel, {source_}), std::move(what))
                         : Placed(std::string(source_) + ": " + path, std::move(what)));
    }

    const Json& Value() const { return value_; }
    // Climbs to the root through the parents and adds one step per node on the way back: the top
    // gives "", its field "documents", the element "documents[0]", and so on down to
    // "documents[0].primitives[2].start". Every parent on the way must still be alive.
    std::string Path() const
    {
        std::string path = parent_ != nullptr ? parent_->Path()
                           : root_ != nullptr ? *root_
                                              : std::string();
        // The dot is written between two steps only, so a key directly under the top stands alone,
        // as "format" and not ".format".
        if (key_ != nullptr) {
            return path.empty() ? std::string(key_) : path + "." + key_;
        }
        if (indexed_) {
            path += "[" + std::to_string(index_) + "]";
        }
        return path;
    }

    // The child holds `this` as its parent, so it must not outlive this node. A missing key is
    // reported against this object, because there is no child yet whose place could be named.
    Node Field(const char* key) const
    {
        const Json& object = Object();
        const auto it = object.find(key);
        if (it == object.end()) {
            Fail(Message(MessageId::MissingKey, {key}));
        }
        return Node(*it, this, key, 0, false);
    }
    // Only an absent key counts as left out. A key that is there with the value null still gives a
    // node, and the typed reader called on it then reports the wrong type.
    std::optional<Node> OptionalField(const char* key) const
    {
        const Json& object = Object();
        const auto it = object.find(key);
        if (it == object.end()) {
            return std::nullopt;
        }
        return Node(*it, this, key, 0, false);
    }

    // Every lookup by key goes through this check, so asking a number or an array for a field ends
    // in a fault with its place instead of an exception from nlohmann.
    const Json& Object() const
    {
        if (!value_.is_object()) {
            Fail(Message(MessageId::ExpectedObject));
        }
        return value_;
    }
    // Doubles as the check that the value is an array, since nlohmann's size() also answers for
    // objects and plain values. Call it before Element().
    std::size_t ArraySize() const
    {
        if (!value_.is_array()) {
            Fail(Message(MessageId::ExpectedArray));
        }
        return value_.size();
    }
    // Expects an index below ArraySize(): at() throws nlohmann's own exception past the end, and
    // that would carry no place in the drawing.
    Node Element(std::size_t i) const { return Node(value_.at(i), this, nullptr, i, true); }

    std::string String() const
    {
        if (!value_.is_string()) {
            Fail(Message(MessageId::ExpectedString));
        }
        return value_.get<std::string>();
    }
    // Whole numbers are accepted too and converted, so 10 and 10.0 read alike. The finite check
    // keeps infinities and NaN out of every coordinate, size and width read through here.
    double Number() const
    {
        if (!value_.is_number()) {
            Fail(Message(MessageId::ExpectedNumber));
        }
        const double v = value_.get<double>();
        if (!std::isfinite(v)) {
            Fail(Message(MessageId::NumberOutOfRange));
        }
        return v;
    }
    // A number written with a fraction or exponent is refused even when its value is whole: 3.0 is
    // no Int32, 3 is.
    std::int32_t Int32() const
    {
        if (!value_.is_number_integer()) {
            Fail(Message(MessageId::ExpectedWholeNumber));
        }
        // nlohmann stores whole numbers without a minus sign as unsigned 64-bit, so these need a
        // check of their own. Read as signed, 18446744073709551615 would turn into -1 and pass the
        // range test below; compared unsigned, it is out of range.
        if (value_.is_number_unsigned()) {
            const auto v = value_.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                Fail(Message(MessageId::NumberOutOfRange));
            }
            return static_cast<std::int32_t>(v);
        }
        const auto v = value_.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
            Fail(Message(MessageId::NumberOutOfRange));
        }
        return static_cast<std::int32_t>(v);
    }
    // The range check of Int32 comes first, so 3000000000 is reported as out of range and -1 as
    // negative.
    std::int32_t NonNegative() const
    {
        const auto v = Int32();
        if (v < 0) {
            Fail(Message(MessageId::ExpectedNotNegative, {v}));
        }
        return v;
    }
    // Exactly two numbers are a point; [1, 2, 3] is refused as a whole. A fault in one coordinate
    // is placed on that coordinate, such as "start[1]".
    host::HostPoint Point() const
    {
        if (!value_.is_array() || value_.size() != 2) {
            Fail(Message(MessageId::ExpectedPoint));
        }
        return host::HostPoint(Element(0).Number(), Element(1).Number());
    }

private:
    // Children are made only through Field, OptionalField and Element, which pass themselves as
    // the parent; it is read here without a null check. The key's pointer is kept as it is, which
    // works because the keys asked for are string literals.
    Node(const Json& value, const Node* parent, const char* key, std::size_t index, bool indexed)
        : value_(value), source_(parent->source_), parent_(parent), key_(key), index_(index),
          indexed_(indexed)
    {
    }

    // Neither the value nor the source name is owned: the parsed tree and the caller's text must
    // stay in place for as long as any node refers to them.
    const Json& value_;
    std::string_view source_;
    const Node* parent_ = nullptr;
    // Set only for an element made on its own from an array's path, while a child has `parent_`
    // instead. Path() starts from whichever of the two is there, and from nothing at the top.
    const std::string* root_ = nullptr;
    const char* key_ = nullptr;
    std::size_t index_ = 0;
    bool indexed_ = false;
};

// Each of these keys may be left out, and the primitive then keeps the value it was constructed
// with. The attributes are read before the shape's own fields, so a bad layer is reported ahead of
// a missing point. Groups do not come through here.
template <typename T> std::shared_ptr<T> WithAttributes(const Node& node)
{
    auto primitive = std::make_shared<T>();
    if (const auto layer = node.OptionalField("layer")) {
        primitive->SetLayer(layer->NonNegative());
    }
    if (const auto style1 = node.OptionalField("style1")) {
        primitive->SetStyle1(style1->Int32());
    }
    if (const auto style2 = node.OptionalField("style2")) {
        primitive->SetStyle2(style2->Int32());
    }
    // The part is stored by name, and a name ParseLegendPart does not know is a fault, not
    // silently dropped, so no primitive loses its part on the way through a file.
    if (const auto partNode = node.OptionalField("part")) {
        const std::string name = partNode->String();
        const auto part = ParseLegendPart(name);
        if (!part) {
            partNode->Fail(Message(MessageId::UnknownLegendPart, {name}));
        }
        primitive->SetPart(*part);
    }
    return primitive;
}

double Radius(const Node& node)
{
    // The field stays in a named node so that a negative value is reported at "radius" and not at
    // the whole primitive. A radius of zero is accepted.
    const auto field = node.Field("radius");
    const double r = field.Number();
    if (r < 0) {
        field.Fail(Message(MessageId::RadiusCannotBeNegative));
    }
    return r;
}

// What made a legend line. Every field is checked as the window would have
// taken it, so that a drawing's source can always be drawn again.
std::shared_ptr<const host::LegendSource> ReadLegendSource(const Node& node)
{
    node.Object();
    auto source = std::make_shared<host::LegendSource>();
    source->kind = node.Field("kind").String();
    const auto points = node.Field("points");
    source->points.Reserve(points.ArraySize());
    for (std::size_t i = 0; i < points.ArraySize(); ++i) {
        const auto p = points.Element(i).Point();
        source->points.Add(p.X(), p.Y());
    }
    // Counted after every pick has been read, so a malformed pick is reported before a shortage of
    // picks. Two is the fewest that give a line a direction and a length.
    if (source->points.Count() < 2) {
        points.Fail(Message(MessageId::LegendTwoPicks, {source->points.Count()}));
    }
    const auto curve = node.Field("curve");
    source->curve = curve.Int32();
    if (source->curve < 0 || source->curve > 2) {
        curve.Fail(Message(MessageId::CurveTypeRange, {source->curve}));
    }
    const auto mag = node.Field("mag");
    source->mag = mag.Int32();
    if (source->mag < host::kLegendMagMin || source->mag > host::kLegendMagMax) {
        mag.Fail(Message(MessageId::MagnificationRange,
                         {host::kLegendMagMin, host::kLegendMagMax, source->mag}));
    }
    const auto dir = node.Field("dir");
    source->dir = dir.Int32();
    if (source->dir != 0 && source->dir != 1) {
        dir.Fail(Message(MessageId::DirectionRange, {source->dir}));
    }
    return source;
}

// `members`: what the group's members became as they were parsed (null
// when they were not read apart from it).
std::shared_ptr<host::HostPrimitive> ReadPrimitive(const Node& node,
                                                   StreamedPrimitives* members = nullptr)
{
    node.Object();
    // Kept until the end of the function, where an unknown type is reported at the "type" key
    // itself.
    const auto typeNode = node.Field("type");
    const std::string type = typeNode.String();
    if (type == "line") {
        auto line = WithAttributes<Line>(node);
        line->StartPoint() = node.Field("start").Point();
        line->EndPoint() = node.Field("end").Point();
        return line;
    }
    if (type == "polyline") {
        auto polyline = WithAttributes<Polyline>(node);
        const auto curveNode = node.Field("curveType");
        const auto curveType = curveNode.Int32();
        // Checked before the points are read, so the primitive never holds a curve type outside 0
        // to 2.
        if (curveType < 0 || curveType > 2) {
            curveNode.Fail(Message(MessageId::CurveTypeRange, {curveType}));
        }
        const auto points = node.Field("points");
        host::HostPointList curve;
        curve.Reserve(points.ArraySize());
        for (std::size_t i = 0; i < points.ArraySize(); ++i) {
            const auto p = points.Element(i).Point();
            curve.Add(p.X(), p.Y());
        }
        polyline->SetCurve(curveType, std::move(curve));
        return polyline;
    }
    if (type == "circle") {
        auto circle = WithAttributes<Circle>(node);
        circle->Center() = node.Field("center").Point();
        circle->SetRadius(Radius(node));
        return circle;
    }
    if (type == "arc") {
        auto arc = WithAttributes<Arc>(node);
        arc->Center() = node.Field("center").Point();
        arc->StartPoint() = node.Field("start").Point();
        arc->EndPoint() = node.Field("end").Point();
        arc->SetRadius(Radius(node));
        return arc;
    }
    if (type == "mark") {
        auto mark = WithAttributes<Mark>(node);
        const auto sizeNode = node.Field("size");
        const double size = sizeNode.Number();
        if (size < 0) {
            sizeNode.Fail(Message(MessageId::MarkSizeCannotBeNegative));
        }
        mark->Place(0, node.Field("position").Point(), size, "");
        return mark;
    }
    if (type == "text") {
        auto text = WithAttributes<Label>(node);
        text->Position() = node.Field("position").Point();
        text->SetHeight(node.Field("height").Number());
        text->SetText(node.Field("text").String());
        return text;
    }
    if (type == "group") {
        auto group = std::make_shared<Group>();
        if (const auto name = node.OptionalField("name")) {
            group->SetName(name->String());
        }
        if (const auto legend = node.OptionalField("legend")) {
            group->SetSource(ReadLegendSource(*legend));
        }
        if (const auto origin = node.OptionalField("origin")) {
            origin->Object();
            auto read = std::make_shared<host::LegendOrigin>();
            // A missing key becomes an empty string, so an origin that knows only its file still
            // loads. A key that is present must hold a string.
            const auto text = [&](const char* key) {
                const auto field = origin->OptionalField(key);
                return field ? field->String() : std::string();
            };
            read->file = text("file");
            read->layer = text("layer");
            read->features = text("features");
            read->value = text("value");
            group->SetOrigin(std::move(read));
        }
        // The key must be there and hold an array in both ways of reading, including the one where
        // the members were already made by the parser.
        const auto membersNode = node.Field("members");
        const std::size_t count = membersNode.ArraySize();
        if (members != nullptr) {
            // A fault met while the members were parsed was kept aside and is raised only now,
            // after the group's name, legend and origin have been checked. The first fault
            // reported therefore follows the order of checks here, not the order of the keys in
            // the file.
            if (members->fault) {
                throw Raised<DrawingFormatError>(*members->fault);
            }
            group->Reserve(members->items.size());
            for (auto& member : members->items) {
                // Only the primitive is taken from the pair: members carry no operation name of
                // their own. The items are moved out, so one set of streamed members can serve a
                // single group.
                group->Add(std::move(member.second));
            }
            return group;
        }
        group->Reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Goes one call deeper for each group inside a group. A group takes two levels of
            // JSON, so the limit of 256 on nesting keeps this to fewer than 128 calls.
            group->Add(ReadPrimitive(membersNode.Element(i)));
        }
        return group;
    }
    typeNode.Fail(Message(MessageId::UnknownPrimitiveType, {type}));
}

// A drawing as its file describes it, before it goes into the host.
struct LoadedDocument {
    DrawingHead head;
    // Pairs of the operation name and the primitive, in the order of the file, which is also the
    // order they are added to the drawing.
    std::vector<std::pair<std::string, std::shared_ptr<host::HostPrimitive>>> primitives;
};

// Only true and false are taken; 0, 1 and "true" are faults.
bool Boolean(const Node& node)
{
    if (!node.Value().is_boolean()) {
        node.Fail(Message(MessageId::ExpectedTrueOrFalse));
    }
    return node.Value().get<bool>();
}

// A layer entry's "colour" and "width", where it has them.
LayerLook ReadLook(const Node& layer)
{
    // A key that is left out keeps the default of LayerLook, so a layer with neither colour nor
    // width gives an empty look. Both ends of the width's range, 0 and kMaxLookWidth, are
    // accepted.
    LayerLook look;
    if (const auto colour = layer.OptionalField("colour")) {
        look.colour = colour->String();
        if (!IsLookColour(look.colour)) {
            colour->Fail(Message(MessageId::LayerColourForm, {look.colour}));
        }
    }
    if (const auto width = layer.OptionalField("width")) {
        look.width = width->Number();
        if (!(look.width >= 0 && look.width <= kMaxLookWidth)) {
            width->Fail(Message(MessageId::LayerWidthRange));
        }
    }
    return look;
}

// Reads and checks the description only and opens nothing. The map file is looked for when the
// drawing is put into the host, so a map that has gone missing is no fault of the JSON.
ReferenceMap ReadMap(const Node& node)
{
    node.Object();
    ReferenceMap map;
    map.path = node.Field("path").String();
    if (map.path.empty()) {
        node.Field("path").Fail(Message(MessageId::MapPathEmpty));
    }
    if (const auto layers = node.OptionalField("layers")) {
        for (std::size_t i = 0; i < layers->ArraySize(); ++i) {
            const auto layer = layers->Element(i);
            layer.Object();
            ReferenceMapLayer entry;
            entry.name = layer.Field("name").String();
            if (const auto visible = layer.OptionalField("visible")) {
                entry.visible = Boolean(*visible);
            }
            if (const auto field = layer.OptionalField("kindField")) {
                entry.kindField = field->String();
            }
            if (const auto kindMap = layer.OptionalField("kindMap")) {
                entry.kindMap = kindMap->String();
            }
            if (const auto side = layer.OptionalField("side")) {
                const std::string text = side->String();
                // Compared with the two words exactly, so that a misspelt side is reported and
                // does not quietly count as "inside".
                if (text != "inside" && text != "outside") {
                    side->Fail(Message(MessageId::SideRange, {text}));
                }
                entry.outside = text == "outside";
            }
            entry.look = ReadLook(layer);
            map.layers.push_back(std::move(entry));
        }
    }
    if (const auto visible = node.OptionalField("visible")) {
        map.visible = Boolean(*visible);
    }
    if (const auto opacity = node.OptionalField("opacity")) {
        map.opacity = opacity->Number();
        if (map.opacity < 0 || map.opacity > 1) {
            opacity->Fail(Message(MessageId::OpacityRange));
        }
    }
    return map;
}

// `streamed`: what the document's primitives became as they were parsed.
LoadedDocument ReadDocument(const Node& node, StreamedPrimitives* streamed)
{
    LoadedDocument document;
    node.Object();
    document.head.name = node.Field("name").String();

    const auto scale = node.Field("scale");
    if (scale.ArraySize() != 2) {
        scale.Fail(Message(MessageId::ExpectedRatio));
    }
    document.head.numerator = scale.Element(0).Int32();
    document.head.denominator = scale.Element(1).Int32();
    // Both halves must be above zero: [1, 500] is a scale, [0, 500] and [1, -500] are not. The
    // fault is placed on the pair, since either half may be the cause.
    if (document.head.numerator <= 0 || document.head.denominator <= 0) {
        scale.Fail(Message(MessageId::ScaleIsRatio));
    }
    if (const auto units = node.OptionalField("units")) {
        const auto name = units->String();
        const auto unit = ParseUnitName(name);
        if (!unit) {
            units->Fail(Message(MessageId::NotAUnit, {name}));
        }
        // The unit can be known and still not fit this scale, so the two are checked together once
        // both are read. The fault is placed on the scale and names the unit.
        if (!ReportedScale({document.head.numerator, document.head.denominator}, *unit)) {
            scale.Fail(Message(MessageId::NumeratorTooLarge, {name}));
        }
        document.head.unit = *unit;
    }
    document.head.currentLayer = node.Field("currentLayer").NonNegative();

    const auto layers = node.Field("layers");
    std::set<std::int32_t> seen;
    for (std::size_t i = 0; i < layers.ArraySize(); ++i) {
        const auto layer = layers.Element(i);
        const auto number = layer.Field("number").NonNegative();
        const auto nameNode = layer.Field("name");
        auto name = nameNode.String();
        if (name.empty()) {
            nameNode.Fail(Message(MessageId::LayerNameEmpty));
        }
        // insert() reports false for a number already in the set. Without this check a second
        // entry for the same layer would replace the first one's name without a word.
        if (!seen.insert(number).second) {
            layer.Fail(Message(MessageId::LayerListedTwice, {number}));
        }
        // Only layers that set a colour or a width get an entry, so the others keep whatever look
        // the drawing gives them by default.
        if (const LayerLook look = ReadLook(layer); !look.Empty()) {
            document.head.looks[number] = look;
        }
        document.head.namedLayers.emplace_back(number, std::move(name));
    }

    if (const auto grid = node.OptionalField("grid")) {
        document.head.grid = grid->Number();
        if (document.head.grid < 0) {
            grid->Fail(Message(MessageId::GridSpacingPositive));
        }
    }
    if (const auto crs = node.OptionalField("crs")) {
        document.head.crs = crs->String();
    }
    if (const auto maps = node.OptionalField("maps")) {
        for (std::size_t i = 0; i < maps->ArraySize(); ++i) {
            document.head.maps.push_back(ReadMap(maps->Element(i)));
        }
    }

    const auto primitives = node.Field("primitives");
    const std::size_t count = primitives.ArraySize();
    if (streamed != nullptr) {
        // Raised only after the name, scale, layers and maps have passed, so a fault in the head
        // of the document is reported before one in its primitives.
        if (streamed->fault) {
            throw Raised<DrawingFormatError>(*streamed->fault);
        }
        // The primitives are handed over, not copied, which leaves the streamed items empty: a
        // document can be read from them once.
        document.primitives = std::move(streamed->items);
        return document;
    }
    document.primitives.reserve(count);
    for (std::size_t i = 0; i < primitives.ArraySize(); ++i) {
        const auto primitive = primitives.Element(i);
        primitive.Object();
        // The operation name is read before the primitive, in the same order as for streamed
        // elements, so both ways report the same fault first.
        auto operation = primitive.Field("operation").String();
        document.primitives.emplace_back(std::move(operation), ReadPrimitive(primitive));
    }
    return document;
}

// Format and version are checked before the documents, so a file of another kind is reported as
// such, and not by whichever of its primitives failed first while parsing. Nothing here touches
// the host.
std::vector<LoadedDocument> ReadDrawing(StreamedDrawing& drawing, std::string_view source)
{
    const Node top(drawing.top, source);
    top.Object();
    const auto format = top.Field("format");
    if (format.String() != kDrawingFormatName) {
        format.Fail(Message(MessageId::NotOurDrawing, {format.String(), kDrawingFormatName}));
    }
    const auto version = top.Field("version");
    if (version.Int32() != kDrawingFormatVersion) {
        version.Fail(
            Message(MessageId::VersionUnreadable, {version.Value().dump(), kDrawingFormatVersion}));
    }
    const auto documents = top.Field("documents");
    std::vector<LoadedDocument> loaded;
    loaded.reserve(documents.ArraySize());
    for (std::size_t i = 0; i < documents.ArraySize(); ++i) {
        // Streamed primitives are found by the document's index in the array. A document without
        // an entry gets a null pointer and is read from the parsed tree instead.
        const auto streamed = drawing.documents.find(i);
        loaded.push_back(ReadDocument(documents.Element(i), streamed != drawing.documents.end()
                                                                ? &streamed->second
                                                                : nullptr));
    }
    return loaded;
}

// nlohmann's messages begin with "[json.exception.parse_error.101] ", which
// tells the reader nothing.
std::string WithoutExceptionTag(const std::string& message)
{
    if (!message.empty() && message.front() == '[') {
        const auto end = message.find("] ");
        if (end != std::string::npos) {
            return message.substr(end + 2);
        }
    }
    return message;
}

// The line and column (1-based) of the byte before `end`, as the JSON
// reader counts them: a newline starts the next line at column 0, and the
// end of the text is read as one character more.
std::pair<std::size_t, std::size_t> LineAndColumn(std::string_view json, std::size_t end)
{
    // With a newline as the second byte and the fault at the fifth, `end` is 5: one newline lies
    // before it, so the line is 2, and that line starts at offset 2, so the column is 5 - 2 = 3.
    // `end` may lie past the text when the text stops too early, hence the min.
    const auto before = json.substr(0, std::min(end, json.size()));
    const auto line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const auto lineStart = before.rfind('\n');
    // The end of the text counts as one more column, as the reader counts it.
    const auto column = end - (lineStart == std::string_view::npos ? 0 : lineStart + 1);
    return {line, column};
}

// A number too large for a double is reported without a place ("number
// overflow parsing '1e999'"); the place is found from the number's text.
// `line` and `column` get it too (0 when it is not found).
std::string WhereTheNumberIs(std::string_view json, const std::string& message, std::size_t& line,
                             std::size_t& column)
{
    line = 0;
    column = 0;
    const std::string lead = "parsing '";
    const auto start = message.find(lead);
    const auto end = start == std::string::npos ? start : message.find('\'', start + lead.size());
    if (end == std::string::npos) {
        return "";
    }
    const auto token = message.substr(start + lead.size(), end - start - lead.size());
    const auto at = json.find(token);
    // An empty token has to be ruled out, since find() would report it at offset 0 and give a
    // place that means nothing.
    if (token.empty() || at == std::string_view::npos) {
        return "";
    }
    std::tie(line, column) = LineAndColumn(json, at + 1);
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

// The drawing's system as the file names it, completed by the map reader
// where it knows the name; the name alone otherwise (kept and saved again).
maps::MapCrs CrsOfDrawing(const std::string& name)
{
    try {
        maps::MapCrs crs = maps::CrsFromText(name);
        // The name is put back as the file spells it, whatever the map reader calls the system, so
        // that saving the drawing writes the same text again.
        crs.name = name;
        return crs;
    } catch (const maps::MapError&) {
        return maps::MapCrs{name, {}};
    }
}

} // namespace

std::uint64_t DrawingFileLimit()
{
    const char* const text = std::getenv("QUILLANE_DRAWING_LIMIT_MIB");
    if (text == nullptr) {
        return kMaxDrawingFileBytes;
    }
    char* end = nullptr;
    const unsigned long long mib = std::strtoull(text, &end, 10);
    // Text that is no number, has anything after the number, or is 0 leaves the default in force,
    // so a mistyped variable cannot block every drawing.
    if (end == text || *end != '\0' || mib == 0) {
        return kMaxDrawingFileBytes;
    }
    // Shifting by 20 turns MiB into bytes: 64 gives 67108864. The smaller value wins, so 8192 MiB
    // still means the built-in 4 GiB; the variable can lower the limit but not raise it.
    return std::min<std::uint64_t>(kMaxDrawingFileBytes, std::uint64_t{mib} << 20);
}

std::string ReadDrawingFile(const std::string& path)
{
    const int fd = OpenInputFile(path);
    if (fd < 0) {
        throw Raised<DrawingFormatError>(
            Placed(path, Message(MessageId::CannotOpen, {SystemReason{errno}})));
    }
    // Closes the descriptor however the function ends, by returning the bytes or by any of the
    // throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Tested before the first read, because reading from a pipe or a device might wait for data or
    // never come to an end.
    if (auto kind = NotRegularFile(fd)) {
        throw Raised<DrawingFormatError>(
            Placed(path, Message(MessageId::NotADrawingFile, {std::move(*kind)})));
    }
    const std::uint64_t limit = DrawingFileLimit();
    const Message tooLarge = Placed(path, Message(MessageId::DrawingFileTooLarge, {limit >> 20}));
    // Zeroed, so that if fstat fails the size counts as 0: nothing is reserved, and the limit is
    // still kept by the check in the read loop.
    struct stat status {};
    if (::fstat(fd, &status) == 0 &&
        static_cast<std::uint64_t>(status.st_size) > limit) {
        throw Raised<DrawingFormatError>(tooLarge);
    }
    // Read in pieces up to one byte past the limit, so that a file that
    // grows while it is read is refused as well.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal can interrupt a read before it has delivered anything. That is no fault of
            // the file, so the read is tried again.
            if (errno == EINTR) {
                continue;
            }
            throw Raised<DrawingFormatError>(
                Placed(path, Message(MessageId::CannotRead, {SystemReason{errno}})));
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        // Tested after every piece, so a file of exactly the limit is accepted and one that has
        // grown beyond it is refused without being read to its end.
        if (bytes.size() > limit) {
            throw Raised<DrawingFormatError>(tooLarge);
        }
    }
}

// Works in three steps: the parser turns primitives into objects as it meets them, ReadDrawing
// checks the rest and gathers the documents, and only then are drawings added to the host. Keep
// every check that can refuse the file in the first two steps, or a fault would leave some of its
// drawings open.
std::vector<std::shared_ptr<BuiltinDocument>> LoadDrawingJson(BuiltinHost& host,
                                                              std::string_view json,
                                                              std::string_view source,
                                                              const std::filesystem::path& folder)
{
    StreamedDrawing parsed;
    try {
        // The parser keeps its own stack, but what reads the values after it
        // goes down them by recursion: a depth limit keeps that bounded.
        parsed = ParseDrawingStreamed(
            json, source, kMaxJsonDepth,
            [&](const StreamedElement& element)
                -> std::pair<std::string, std::shared_ptr<host::HostPrimitive>> {
                const Node node(element.value, element.arrayPath, element.index, source);
                // An element of a group's members has no operation name, so its pair gets an empty
                // one. A primitive directly in a document must have the key.
                if (!element.topLevel) {
                    return {std::string(), ReadPrimitive(node, element.members)};
                }
                node.Object();
                auto operation = node.Field("operation").String();
                return {std::move(operation), ReadPrimitive(node, element.members)};
            });
    } catch (const Json::out_of_range& e) {
        std::size_t line = 0;
        std::size_t column = 0;
        const std::string text =
            WhereTheNumberIs(json, e.what(), line, column) + WithoutExceptionTag(e.what());
        throw Raised<DrawingFormatError>(
            Placed(source, line > 0 ? Message(MessageId::NotJsonAt, {line, column, text})
                                    : Message(MessageId::NotJson, {text})));
    } catch (const Json::parse_error& e) {
        // The parser gives the fault as a byte count from the start of the text; people look for
        // it by line and column.
        const auto [line, column] = LineAndColumn(json, e.byte);
        throw Raised<DrawingFormatError>(Placed(
            source, Message(MessageId::NotJsonAt, {line, column, WithoutExceptionTag(e.what())})));
    } catch (const Json::exception& e) {
        throw Raised<DrawingFormatError>(
            Placed(source, Message(MessageId::NotJson, {WithoutExceptionTag(e.what())})));
    }
    // The last step that can refuse the drawing's content; from here on the host is changed.
    auto loaded = ReadDrawing(parsed, source);

    std::vector<std::shared_ptr<BuiltinDocument>> opened;
    opened.reserve(loaded.size());
    for (auto& document : loaded) {
        auto drawing = host.AddDocument(document.head.name, document.head.numerator, document.head.denominator,
                                        document.head.unit);
        drawing->CurrentAttributes().SetCurrentLayer(document.head.currentLayer);
        for (const auto& [number, name] : document.head.namedLayers) {
            drawing->Layers().SetLayerName(number, name, 0);
        }
        auto& primitives = drawing->Primitives();
        for (auto& [operation, primitive] : document.primitives) {
            // The name is set before each Add, because a primitive goes in under the operation
            // name in force at that moment. Set after it, every primitive would carry the name of
            // the one before.
            primitives.SetOperationName(operation);
            primitives.Add(std::move(primitive));
        }
        drawing->SetGrid(document.head.grid);
        for (const auto& [number, look] : document.head.looks) {
            drawing->SetLayerLook(number, look);
        }
        auto& maps = drawing->Maps();
        // A drawing without a reference system leaves the maps' system as the new drawing has it.
        if (!document.head.crs.empty()) {
            maps.SetCrs(CrsOfDrawing(document.head.crs));
        }
        for (auto& map : document.head.maps) {
            maps.Restore(std::move(map), folder.string());
        }
        opened.push_back(std::move(drawing));
    }
    return opened;
}

} // namespace quillane::cad

// The module's streaming GeoJSON parser: JSON's grammar exactly, numbers
// as GDAL's GeoJSON reader turns them into coordinates, and only the
// members and forms of geometry whose reading by GDAL it gives alike.
#include "maps/gdal/GeoJsonParser.h"
#include "maps/gdal/FileCursor.h"

#include "base/TextRules.h"

#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace quillane::maps::gdal {

// Throws, so control does not come back: the code after a call to it counts on the refused case
// being gone, and there is no return value to check.
void Refuse(std::string reason)
{
    throw NotTaken{std::move(reason)};
}

namespace {

// Made on the first call and kept for the life of the process. With it strtod_l reads '.' as the
// decimal point whatever locale the program has set.
locale_t CLocale()
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// A number as GDAL's GeoJSON reader takes it: one with a fraction or an
// exponent as strtod reads it, an integer as a 64-bit integer (held at the
// integer's limits) turned into a double.
double NumberValue(const char* begin, const char* end, bool integer)
{
    // Eighteen characters hold at most 999999999999999999, below 2^63, so this conversion cannot
    // overflow and needs no error check. The way through an integer also turns "-0" into plain
    // 0.0, where the floating-point path would keep the sign.
    if (integer && end - begin <= 18) {
        std::int64_t value = 0;
        std::from_chars(begin, end, value);
        return static_cast<double>(value);
    }
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value);
    // On this error from_chars leaves `value` as it was, so strtod has to supply the result:
    // infinity for 1e400, zero for 1e-400.
    if (result.ec == std::errc::result_out_of_range) {
        const std::string text(begin, end);
        value = ::strtod_l(text.c_str(), nullptr, CLocale());
    }
    // Integers of 19 characters or more come here as doubles and are held to the 64-bit range:
    // 99999999999999999999 becomes 2^63. The upper limit is 2^63 itself because 2^63 - 1 has no
    // double of its own and rounds to it.
    if (integer) {
        constexpr double kLimit = 9223372036854775808.0; // 2^63
        value = value > kLimit ? kLimit : value < -kLimit ? -kLimit : value;
    }
    return value;
}

// Unknown stands only for the parser's state before the first feature; a feature itself yields
// None, Text or Integer.
enum class IdForm { Unknown, None, Text, Integer };

// The match is exact, case included. On false `type` is left untouched.
bool TypeNamed(std::string_view name, GeometryType& type)
{
    static constexpr std::pair<std::string_view, GeometryType> kTypes[] = {
        {"Point", GeometryType::Point},
        {"LineString", GeometryType::LineString},
        {"Polygon", GeometryType::Polygon},
        {"MultiPoint", GeometryType::MultiPoint},
        {"MultiLineString", GeometryType::MultiLineString},
        {"MultiPolygon", GeometryType::MultiPolygon},
        {"GeometryCollection", GeometryType::GeometryCollection}};
    for (const auto& [text, value] : kTypes) {
        if (name == text) {
            type = value;
            return true;
        }
    }
    return false;
}

} // namespace

// The parser of both passes: the check (`convert_` false) goes through the
// whole file and refuses whatever it is not sure of; the reading parses it
// again, turning the numbers into coordinates, feature by feature.
class GeoJsonParser::Impl {
public:
    // Only a reference to the cursor is kept, so the cursor must outlive the parser.
    Impl(FileCursor& in, bool convert) : in_(in), convert_(convert) {}

    // The whole file; `done` after each feature, with its geometry in
    // Pieces() and X()/Y()/Z(). False when `done` stopped it.
    bool File(Head& head, const FeatureDone& done)
    {
        in_.Expect('{');
        bool sawType = false;
        bool sawName = false;
        bool sawCrs = false;
        bool sawBbox = false;
        // Members may come in any order, except that "type" must precede "features" and "features"
        // must be the last. That lets the features be handed out as they are read, with nothing of
        // the head still to come.
        for (;;) {
            const std::string key = Key();
            if (key == "type") {
                Once(sawType, key);
                if (Text() != "FeatureCollection") {
                    Refuse("not a FeatureCollection");
                }
            } else if (key == "name" || key == "crs") {
                std::string& raw = key == "name" ? head.name : head.crs;
                Once(key == "name" ? sawName : sawCrs, key);
                // The space is skipped before the capture starts, so the raw text begins with the
                // value's first byte. It is the JSON as written: a name keeps its quotes.
                in_.SkipSpace();
                in_.Capture(&raw);
                SkipValue(0);
                in_.Capture(nullptr);
            } else if (key == "bbox") {
                Once(sawBbox, key);
                SkipValue(0);
            } else if (key == "features") {
                if (!sawType) {
                    Refuse("the features come before the type");
                }
                break;
            } else {
                Refuse("a member \"" + key + "\" of the collection");
            }
            in_.Expect(',');
        }
        in_.Expect('[');
        // An empty array is a whole, valid file: `done` is never called and the result is still
        // true.
        if (in_.SkipSpace() == ']') {
            in_.Skip();
        } else {
            for (std::int64_t index = 0;; ++index) {
                // The buffers are complete when `done` runs and are cleared by the next Feature(),
                // so `done` must use or copy them before it returns. When it returns false the
                // rest of the file stays unread and the checks below do not run.
                if (!done(Feature(index))) {
                    return false;
                }
                if (EndOf(']')) {
                    break;
                }
            }
        }
        if (in_.SkipSpace() != '}') {
            Refuse("members after the features");
        }
        in_.Skip();
        if (in_.SkipSpace() != -1) {
            Refuse("more after the collection");
        }
        return true;
    }

    const std::vector<Piece>& Pieces() const { return pieces_; }
    // The kinds of geometry the features have, each once in the order
    // they first come: GDAL gives the layer a system by them.
    const std::vector<Shape>& Shapes() const { return shapes_; }
    // Coordinates of the current feature only, and empty in the checking pass. The caller may
    // change them in place between features, as Feature() clears them before it reads again.
    std::vector<double>& X() { return x_; }
    std::vector<double>& Y() { return y_; }
    std::vector<double>& Z() { return z_; }

private:
    static void Once(bool& seen, const std::string& key)
    {
        if (seen) {
            Refuse("\"" + key + "\" twice");
        }
        seen = true;
    }

    // An object's next key and its colon; a key with escapes is not one
    // this reader knows.
    std::string Key()
    {
        std::string key = Text();
        in_.Expect(':');
        return key;
    }

    // A string without escapes, as it is.
    std::string Text()
    {
        in_.Expect('"');
        std::string text;
        for (;;) {
            const int c = in_.Peek();
            if (c == '"') {
                in_.Skip();
                return text;
            }
            if (c < 0) {
                in_.Missing("'\"'");
            }
            // The length is tested before the byte is added, so a text of 257 bytes still passes
            // and the next one is refused. The bound keeps a hostile or broken key from growing in
            // memory.
            if (c < 0x20 || c == '\\' || text.size() > 256) {
                Refuse("a key or type that is not a plain short string");
            }
            text.push_back(static_cast<char>(c));
            in_.Skip();
        }
    }

    // A string of any content, not kept, shorter as written than GDAL's
    // limit. Its opening quote is next.
    void SkipString()
    {
        // The quote is taken without a look at it, so callers must have seen it with SkipSpace()
        // or Peek() first.
        in_.Skip();
        // The bytes read of it so far, its quotes apart.
        std::size_t length = 0;
        for (;;) {
            const int c = in_.Peek();
            if (c < 0) {
                in_.Missing("the end of a string");
            }
            in_.Skip();
            if (c == '"') {
                return;
            }
            ++length;
            if (c < 0x20) {
                Refuse("a control character in a string");
            }
            if (c == '\\') {
                const int e = in_.Peek();
                if (e < 0 || std::strchr("\"\\/bfnrtu", e) == nullptr) {
                    Refuse("an unknown escape in a string");
                }
                in_.Skip();
                ++length;
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i) {
                        if (!std::isxdigit(in_.Peek())) {
                            Refuse("an unknown escape in a string");
                        }
                        in_.Skip();
                    }
                    length += 4;
                }
            }
            // Tested after each byte or escape, so an overlong string is refused as soon as it
            // reaches the limit rather than at its end.
            if (length >= kMaxString) [[unlikely]] {
                Refuse("a string of " + std::to_string(kMaxString) + " bytes or more");
            }
        }
    }

    // A number in JSON's grammar; its value when converting.
    double Number(bool* integer = nullptr)
    {
        // The number is scanned by pointer between Here() and End(), and the cursor moves only at
        // Advance(p). Until then Offset() still gives the number's first byte, which is what the
        // messages name.
        in_.Ensure(kAhead);
        const char* const begin = in_.Here();
        const char* const end = in_.End();
        const char* p = begin;
        // A number the file's end cuts short is said to be so.
        const auto refuse = [&](const char* what) {
            // The cursor is moved to the end first, so that Missing() speaks of where the file
            // stops and not of where the number began.
            if (p == end && in_.Exhausted()) {
                in_.Advance(p);
                in_.Missing(what);
            }
            Refuse(what + std::string(" at byte ") + std::to_string(in_.Offset()));
        };
        const auto digits = [&] {
            const char* start = p;
            while (p != end && *p >= '0' && *p <= '9') {
                ++p;
            }
            return p != start;
        };
        if (p != end && *p == '-') {
            ++p;
        }
        // A leading zero ends the whole part. Of "012" only the 0 is taken, and the caller then
        // finds a 1 where a comma or a closing bracket must stand.
        if (p != end && *p == '0') {
            ++p;
        } else if (!digits()) {
            // SkipValue() sends here whatever starts no other kind of value, so words such as NaN,
            // and the bracket after a trailing comma in an array, are refused at this point.
            refuse("a value that is not plain JSON");
        }
        bool whole = true;
        if (p != end && *p == '.') {
            ++p;
            whole = false;
            if (!digits()) {
                refuse("a number without digits after its point");
            }
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            whole = false;
            // Taken after the 'e' but before the sign, so the sign counts: "+400" is four
            // characters and "400" is three.
            const char* const exponent = p;
            if (p != end && (*p == '+' || *p == '-')) {
                ++p;
            }
            if (!digits()) {
                refuse("a number without digits in its exponent");
            }
            // GDAL takes a number beyond a double's range whose exponent is
            // written in more than three characters for a whole number
            // (1e1000 as 1, 2.5E+400 as 2).
            if (p - exponent > kMaxExponentChars &&
                std::isinf(NumberValue(begin, p, false))) [[unlikely]] {
                Refuse("a number beyond a double's range, its exponent of more than three "
                       "characters, at byte " + std::to_string(in_.Offset()));
            }
        }
        // The scan used up all the bytes asked for, so the number may go on beyond them. It is
        // refused rather than cut in two; a shorter buffer means that the file itself ended here.
        if (p == end && end - begin >= static_cast<std::ptrdiff_t>(kAhead)) {
            Refuse("a number of too many digits");
        }
        // False for any number written with a point or an exponent, even 5.0 or 1e3.
        if (integer != nullptr) {
            *integer = whole;
        }
        // The checking pass gets 0.0 for every number, so its callers must not rely on the value.
        const double value = convert_ ? NumberValue(begin, p, whole) : 0.0;
        in_.Advance(p);
        return value;
    }

    // Callers have only peeked at the first letter, so the whole word is matched here. What
    // follows it is not looked at: in "nullx" the x is met by the caller's next EndOf().
    void Literal(const char* word)
    {
        for (const char* w = word; *w != '\0'; ++w) {
            if (in_.Peek() != *w) {
                in_.Missing("a value");
            }
            in_.Skip();
        }
    }

    // Any JSON value, not kept.
    void SkipValue(int depth)
    {
        // The recursion is bounded, since a deeply nested file could otherwise exhaust the stack.
        // Callers start at 0 for a member's value and at 1 for a value that already lies inside an
        // object.
        if (depth > kMaxDepth) {
            Refuse("values nested too deep");
        }
        const int c = in_.SkipSpace();
        if (c == '"') {
            SkipString();
        } else if (c == '{') {
            in_.Skip();
            if (in_.SkipSpace() == '}') {
                in_.Skip();
                return;
            }
            // After a comma another key must follow, so {"a":1,} is refused. Only the grammar
            // matters here: keys are not compared, and the same one may come twice.
            for (;;) {
                if (in_.SkipSpace() != '"') {
                    Refuse("a key expected at byte " + std::to_string(in_.Offset()));
                }
                SkipString();
                in_.Expect(':');
                SkipValue(depth + 1);
                if (EndOf('}')) {
                    return;
                }
            }
        } else if (c == '[') {
            in_.Skip();
            if (in_.SkipSpace() == ']') {
                in_.Skip();
                return;
            }
            for (;;) {
                SkipValue(depth + 1);
                if (EndOf(']')) {
                    return;
                }
            }
        } else if (c == 't') {
            Literal("true");
        } else if (c == 'f') {
            Literal("false");
        } else if (c == 'n') {
            Literal("null");
        } else {
            Number();
        }
    }

    // After a member or element: true at the closing `close`, false after
    // a comma.
    [[gnu::always_inline]] bool EndOf(char close)
    {
        // A closing bracket right after a comma is not noticed here; the next read of a key or
        // value meets it.
        const int c = in_.SkipSpace();
        if (c == close) {
            in_.Skip();
            return true;
        }
        if (c != ',') [[unlikely]] {
            in_.Missing(std::string("',' or '") + close + "'");
        }
        in_.Skip();
        return false;
    }

    // When it returns false only white space has been consumed, so the value can still be read in
    // the usual way.
    bool Null()
    {
        if (in_.SkipSpace() == 'n') {
            Literal("null");
            return true;
        }
        return false;
    }

    // One feature; its number as GDAL gives it.
    std::int64_t Feature(std::int64_t index)
    {
        // Everything about the last feature is dropped here. `ends_` needs no clearing, because
        // Geometry() cuts it back to its former size before it returns.
        pieces_.clear();
        positions_ = 0;
        x_.clear();
        y_.clear();
        z_.clear();
        in_.Expect('{');
        bool sawType = false, sawId = false, sawProperties = false, sawGeometry = false,
             sawBbox = false;
        IdForm form = IdForm::None;
        std::int64_t id = 0;
        // The loop below reads a key before it looks for the closing brace, so an empty object has
        // to be caught first.
        if (in_.SkipSpace() == '}') {
            Refuse("a feature without its type");
        }
        do {
            const std::string key = Key();
            if (key == "type") {
                Once(sawType, key);
                if (Text() != "Feature") {
                    Refuse("a feature whose type is not Feature");
                }
            } else if (key == "id") {
                Once(sawId, key);
                form = Id(id);
            } else if (key == "properties") {
                Once(sawProperties, key);
                Properties();
            } else if (key == "geometry") {
                Once(sawGeometry, key);
                // A null geometry, like a missing one, leaves the feature without pieces and adds
                // no shape; the feature is still given to `done`.
                if (!Null()) {
                    // Reset once for the whole geometry and not for the parts of a collection, so
                    // one position of three numbers anywhere in it marks the shape as having Z.
                    sawZ_ = false;
                    const GeometryType type = Geometry(std::string(), true);
                    const Shape shape{type, sawZ_};
                    // A linear search will do: seven types, each with or without Z, make at most
                    // 14 shapes however many features there are.
                    if (std::find(shapes_.begin(), shapes_.end(), shape) == shapes_.end()) {
                        shapes_.push_back(shape);
                    }
                }
            } else if (key == "bbox") {
                Once(sawBbox, key);
                SkipValue(0);
            } else {
                Refuse("a member \"" + key + "\" of a feature");
            }
        } while (!EndOf('}'));
        if (!sawType) {
            Refuse("a feature without its type");
        }
        // The first feature sets the form and all later ones must match it, having no id included.
        if (idForm_ == IdForm::Unknown) {
            idForm_ = form;
        } else if (form != idForm_) {
            Refuse("features with ids of different kinds");
        }
        // A feature with a text id, or with none, is numbered by its place in the file, from 0.
        if (form != IdForm::Integer) {
            return index;
        }
        // The set is filled only while checking. The reading pass does not look for repeated ids,
        // so it relies on a checking pass over the same content before it.
        if (!convert_ && !ids_.insert(id).second) {
            Refuse("two features of id " + std::to_string(id));
        }
        return id;
    }

    IdForm Id(std::int64_t& id)
    {
        const int c = in_.SkipSpace();
        if (c == '"') {
            SkipString();
            return IdForm::Text;
        }
        // This refuses negative ids at their minus sign, and null ids as well.
        if (c < '0' || c > '9') {
            Refuse("an id that is not a string or a whole number from 0");
        }
        const char* begin = nullptr;
        // `begin` is used again after Number() has moved the cursor on, so it must stay valid
        // across that call. Asking for the same kAhead bytes beforehand is meant to leave
        // Number()'s own request nothing to fetch.
        in_.Ensure(kAhead);
        begin = in_.Here();
        bool whole = false;
        const bool was = convert_;
        // Only the extent of the number is wanted here, so its conversion to a double is switched
        // off for the call and the digits are read as an integer below.
        convert_ = false;
        Number(&whole);
        convert_ = was;
        const char* end = in_.Here();
        // With at most 18 digits the id fits a 64-bit integer, so the from_chars below cannot
        // overflow.
        if (!whole || end - begin > 18) {
            Refuse("an id that is not a string or a whole number from 0");
        }
        std::from_chars(begin, end, id);
        return IdForm::Integer;
    }

    // The properties: no value of them is kept, but an "id" among them
    // numbers the features and an OGR_STYLE gives them a style, as GDAL
    // reads them.
    void Properties()
    {
        if (Null()) {
            return;
        }
        in_.Expect('{');
        if (in_.SkipSpace() == '}') {
            in_.Skip();
            return;
        }
        do {
            if (in_.SkipSpace() != '"') {
                Refuse("a key expected at byte " + std::to_string(in_.Offset()));
            }
            // Keys compared case-insensitively, as GDAL's fields are named.
            std::string key;
            // The capture takes the key with its quotes, which is why the names it is compared
            // with have quotes too. Only the properties' own keys are examined; an "id" inside a
            // nested value is passed over.
            in_.Capture(&key);
            SkipString();
            in_.Capture(nullptr);
            // A key with escapes might spell one of those.
            if (key.find('\\') != std::string::npos || EqualNoCase(key, "\"id\"") ||
                EqualNoCase(key, "\"ogr_style\"")) {
                Refuse("a property " + key);
            }
            in_.Expect(':');
            SkipValue(1);
        } while (!EndOf('}'));
    }

    // The nested arrays of a geometry's "coordinates": positions of two or
    // three numbers, every array as deep as its neighbours and none empty.
    // Ends of each level's lists into `ends_[level]`; the depth of the
    // value (1 for a position).
    int Coordinates(int level)
    {
        if (level > 4) {
            Refuse("coordinates nested too deep");
        }
        in_.Expect('[');
        const int c = in_.SkipSpace();
        if (c == ']') {
            Refuse("empty coordinates");
        }
        if (c != '[') {
            // A position.
            double values[3] = {0.0, 0.0, 0.0};
            int count = 0;
            do {
                if (count == 3) {
                    Refuse("a position of more than three numbers");
                }
                // Number() does not skip space itself; it starts at the cursor's very byte.
                in_.SkipSpace();
                values[count++] = Number();
            } while (!EndOf(']'));
            if (count < 2) {
                Refuse("a position of fewer than two numbers");
            }
            // Two-number positions get a Z of 0.0, so the three arrays keep the same length and
            // one index serves them all. The checking pass only counts.
            sawZ_ = sawZ_ || count == 3;
            if (convert_) {
                x_.push_back(values[0]);
                y_.push_back(values[1]);
                z_.push_back(values[2]);
            } else {
                ++positions_;
            }
            return 1;
        }
        // For the polygon [[[0,0],[1,0],[1,1],[0,0]]] each position returns 1, the ring records 4
        // in `ends_[0]` and returns 2, and the outer list records 1 in `ends_[1]` and returns 3.
        // Zero means that no element has been read yet.
        int depth = 0;
        do {
            const int inner = Coordinates(level + 1);
            if (depth != 0 && inner != depth) {
                Refuse("coordinates of uneven depth");
            }
            depth = inner;
        } while (!EndOf(']'));
        // This also keeps the index into `ends_` within its three lists. The index counts from the
        // innermost list outwards, so it does not depend on how deep the call is.
        if (depth > 3) {
            Refuse("coordinates nested too deep");
        }
        // This list of depth-`depth` values ends here.
        ends_[static_cast<std::size_t>(depth - 1)].push_back(
            depth == 1 ? Positions() : static_cast<std::uint32_t>(ends_[depth - 2].size()));
        return depth + 1;
    }

    // The positions read so far in the current feature, the same count in both passes, so pieces
    // get the same ranges in each.
    std::uint32_t Positions() const
    {
        return static_cast<std::uint32_t>(convert_ ? x_.size() : positions_);
    }

    // A geometry object; its points and lines into the pieces, each line's
    // source ending in `suffix` and what its parts add.
    GeometryType Geometry(const std::string& suffix, bool top)
    {
        // The type may come after the coordinates, so these are gathered first and judged against
        // the type only once the object is closed.
        in_.Expect('{');
        bool sawType = false, sawCoordinates = false, sawGeometries = false, sawBbox = false;
        GeometryType type = GeometryType::Point;
        int depth = 0;
        // Where this geometry's positions and lists begin.
        const std::uint32_t first = Positions();
        std::size_t starts[3];
        for (std::size_t i = 0; i < 3; ++i) {
            starts[i] = ends_[i].size();
        }
        std::vector<Piece> parts;
        if (in_.SkipSpace() == '}') {
            Refuse("a geometry without its type");
        }
        do {
            const std::string key = Key();
            if (key == "type") {
                Once(sawType, key);
                if (!TypeNamed(Text(), type)) {
                    Refuse("a geometry of another type");
                }
            } else if (key == "coordinates") {
                Once(sawCoordinates, key);
                depth = Coordinates(0);
            } else if (key == "geometries") {
                Once(sawGeometries, key);
                if (!top) {
                    Refuse("a collection inside a collection");
                }
                in_.Expect('[');
                if (in_.SkipSpace() == ']') {
                    Refuse("an empty collection");
                }
                int part = 0;
                do {
                    // The parts' pieces follow this geometry's own.
                    const std::size_t before = pieces_.size();
                    Geometry(suffix + ", part " + std::to_string(++part), false);
                    // The parts are moved aside and `pieces_` is cut back, so each part starts
                    // from the same size and nothing is kept of them until the type proves to be a
                    // collection.
                    for (std::size_t i = before; i < pieces_.size(); ++i) {
                        parts.push_back(std::move(pieces_[i]));
                    }
                    pieces_.resize(before);
                } while (!EndOf(']'));
            } else if (key == "bbox") {
                Once(sawBbox, key);
                SkipValue(0);
            } else {
                Refuse("a member \"" + key + "\" of a geometry");
            }
        } while (!EndOf('}'));
        if (!sawType) {
            Refuse("a geometry without its type");
        }
        // A collection must have "geometries" and no "coordinates"; any other type must have
        // "coordinates" and no "geometries". Missing members and both at once are refused alike.
        if ((type == GeometryType::GeometryCollection) != sawGeometries ||
            (type == GeometryType::GeometryCollection) == sawCoordinates) {
            Refuse("a geometry whose members do not fit its type");
        }
        // No trimming of `ends_` is needed on this path: a collection has no coordinates of its
        // own, and each part has already cut back its lists.
        if (type == GeometryType::GeometryCollection) {
            for (auto& piece : parts) {
                pieces_.push_back(std::move(piece));
            }
            return type;
        }
        // Indexed by the type's number, so it relies on the enumerators running from Point to
        // MultiPolygon in this order from 0. The collection has returned above and needs no entry.
        static constexpr int kDepth[] = {1, 2, 3, 2, 3, 4};
        if (depth != kDepth[static_cast<int>(type)]) {
            Refuse("coordinates that do not fit the geometry's type");
        }
        // The lists of positions (lines), of lines (rings of a polygon or
        // lines of a multi-line) and of polygons this geometry holds.
        const auto line = [&](std::size_t i) {
            const std::uint32_t begin = i == starts[0] ? first : ends_[0][i - 1];
            const std::uint32_t end = ends_[0][i];
            if (end - begin < 2) {
                Refuse("a line of fewer than two positions");
            }
            return std::pair(begin, end);
        };
        // The checking pass makes the same pieces but leaves out their names, which saves building
        // strings nobody reads.
        const auto add = [&](bool point, std::uint32_t begin, std::uint32_t end,
                             std::string&& tail, MapRing ring = MapRing::None) {
            pieces_.push_back(
                {point, begin, end, convert_ ? std::move(tail) : std::string(), ring});
        };
        const bool names = convert_;
        switch (type) {
        case GeometryType::Point:
            add(true, first, first + 1, {});
            break;
        case GeometryType::MultiPoint:
            for (std::uint32_t i = first; i < Positions(); ++i) {
                add(true, i, i + 1, {});
            }
            break;
        case GeometryType::LineString: {
            const auto [begin, end] = line(starts[0]);
            add(false, begin, end, names ? std::string(suffix) : std::string());
            break;
        }
        case GeometryType::Polygon:
        case GeometryType::MultiLineString: {
            const bool rings = type == GeometryType::Polygon;
            // Rings and parts are numbered from 1 in the name. The first ring is the outer one by
            // its place alone, whatever its direction.
            for (std::size_t i = starts[0]; i < ends_[0].size(); ++i) {
                const auto [begin, end] = line(i);
                const std::string n = names ? std::to_string(i - starts[0] + 1) : std::string();
                add(false, begin, end, names ? suffix + (rings ? ", ring " : ", part ") + n : "",
                    !rings                 ? MapRing::None
                    : i == starts[0]       ? MapRing::Outer
                                           : MapRing::Hole);
            }
            break;
        }
        case GeometryType::MultiPolygon: {
            // `ring` runs on across the polygons, and `ends_[1][p]` is the index at which polygon
            // p's rings stop. With ends of 2 and 3, rings 0 and 1 are the outer ring and hole of
            // part 1, and ring 2 is the outer ring of part 2.
            std::size_t ring = starts[0];
            for (std::size_t p = starts[1]; p < ends_[1].size(); ++p) {
                const std::size_t polygon = p - starts[1] + 1;
                for (std::size_t r = 1; ring < ends_[1][p]; ++ring, ++r) {
                    const auto [begin, end] = line(ring);
                    add(false, begin, end,
                        names ? suffix + ", part " + std::to_string(polygon) + ", ring " +
                                    std::to_string(r)
                              : std::string(),
                        r == 1 ? MapRing::Outer : MapRing::Hole);
                }
            }
            break;
        }
        case GeometryType::GeometryCollection:
            break;
        }
        // Only the ends are dropped. The positions stay in the coordinate arrays, since the pieces
        // just made refer to them by index.
        for (std::size_t i = 0; i < 3; ++i) {
            ends_[i].resize(starts[i]);
        }
        return type;
    }

    FileCursor& in_;
    bool convert_;
    // The form and the ids below are kept across all features of the file, as is the list of
    // shapes.
    IdForm idForm_ = IdForm::Unknown;
    std::unordered_set<std::int64_t> ids_;
    std::vector<Piece> pieces_;
    std::vector<Shape> shapes_;
    bool sawZ_ = false;
    std::vector<double> x_, y_, z_;
    // Used only while checking, in place of the size of the coordinate arrays.
    std::size_t positions_ = 0;
    // Running ends of the lists of positions, of lines and of polygons, in that order, for the
    // geometry being read.
    std::vector<std::uint32_t> ends_[3];
};

GeoJsonParser::GeoJsonParser(FileCursor& in, bool convert)
    : impl_(std::make_unique<Impl>(in, convert))
{
}
// Defaulted here, where Impl is a complete type, as deleting it through the smart pointer
// requires.
GeoJsonParser::~GeoJsonParser() = default;

// What is gathered over a file is not reset, so a parser serves for one run. A second checking run
// would find the integer ids already in its set and refuse them as repeated.
bool GeoJsonParser::File(Head& head, const FeatureDone& done)
{
    return impl_->File(head, done);
}

// Holds the last feature read, so it is to be used inside `done`, before the next feature replaces
// it.
const std::vector<Piece>& GeoJsonParser::Pieces() const
{
    return impl_->Pieces();
}
// Grows as the features are read, so it is complete only when File() has gone through them all.
const std::vector<Shape>& GeoJsonParser::Shapes() const
{
    return impl_->Shapes();
}
std::vector<double>& GeoJsonParser::X()
{
    return impl_->X();
}
std::vector<double>& GeoJsonParser::Y()
{
    return impl_->Y();
}
std::vector<double>& GeoJsonParser::Z()
{
    return impl_->Z();
}

} // namespace quillane::maps::gdal

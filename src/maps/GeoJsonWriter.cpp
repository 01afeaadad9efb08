// The features' text is made as they come; two things in it wait for the
// end, each held in the scratch text as a control byte and the raw values
// after it (a control byte is never written as itself into the text, so
// the two cannot be taken for anything else):
//   kLayerPlace, the layer's number (int32): the layer's name, quoted;
//   kArcPlace, the arc's centre x, y, radius, start angle and sweep
//   (5 doubles): the arc's points as a line.
#include "maps/GeoJsonWriter.h"
#include "base/Message.h"

#include "base/FileOutput.h"
#include "base/FileRules.h"
#include "base/NumberFormat.h"
#include "base/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace quillane::maps {

namespace {

// Finish finds these bytes by a plain search. The raw values behind a mark may hold the same
// bytes, so a place has to be stepped over whole and never searched inside.
constexpr char kLayerPlace = '\x01';
constexpr char kArcPlace = '\x02';
// A layer place takes 1 + 4 = 5 bytes, an arc place 1 + 5 * 8 = 41. Append must write exactly
// these widths, since Finish steps by them.
constexpr std::size_t kLayerPlaceSize = 1 + sizeof(std::int32_t);
constexpr std::size_t kArcPlaceSize = 1 + 5 * sizeof(double);
// The text goes to the scratch file, and on to the output, in pieces of
// about this size.
constexpr std::size_t kChunk = 1 << 20;

// Appends the value's bytes in the machine's own order, which is enough because the same process
// reads them back. T has to be trivially copyable.
template <typename T> void PutRaw(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Copies instead of casting the pointer, because a place can begin at any offset and its values
// are then not aligned for T.
template <typename T> T TakeRaw(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// `text` as a JSON string: UTF-8 kept as it is, the quote, the backslash
// and control characters escaped. False for text that is not UTF-8.
bool AppendString(std::string& out, std::string_view text)
{
    // On a false return `out` keeps the opening quote and whatever came before the bad bytes, so
    // the caller has to discard it.
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            const std::size_t start = i;
            // DecodeUtf8 moves `i` past the sequence it accepts, so the bytes from `start` to `i`
            // are copied unchanged.
            if (!DecodeUtf8(text, i)) {
                return false;
            }
            out.append(text.substr(start, i - start));
            continue;
        }
        ++i;
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                static constexpr char kHex[] = "0123456789abcdef";
                const char escaped[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
                out.append(escaped, sizeof escaped);
            } else {
                out += static_cast<char>(byte);
            }
        }
    }
    out += '"';
    return true;
}

// A real number as a reader takes it for one: a whole value keeps ".0", so
// that a field of whole sizes stays a field of reals.
void AppendReal(std::string& out, double value)
{
    // Two characters more than a number needs, for the ".0" added below: 12 becomes 12.0, while
    // 0.5 and values with an exponent stay as they are.
    char text[kNumberChars + 2];
    char* end = WriteNumber(text, value);
    if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
        *end++ = '.';
        *end++ = '0';
    }
    out.append(text, end);
}

// "[ x, y ]", made on the stack and appended at once.
void AppendPosition(std::string& out, const MapPoint& p)
{
    // Room for two numbers and the six fixed characters around them.
    char text[2 * kNumberChars + 8];
    char* end = text;
    *end++ = '[';
    *end++ = ' ';
    end = WriteNumber(end, p.x);
    *end++ = ',';
    *end++ = ' ';
    end = WriteNumber(end, p.y);
    *end++ = ' ';
    *end++ = ']';
    out.append(text, end);
}

// An empty list gives "[ ]"; two points give "[ [ x, y ], [ x, y ] ]".
void AppendPositions(std::string& out, const std::vector<MapPoint>& points)
{
    out += '[';
    for (std::size_t i = 0; i < points.size(); ++i) {
        out += i == 0 ? " " : ", ";
        AppendPosition(out, points[i]);
    }
    out += " ]";
}

// Infinity and NaN have no form in JSON. The size is checked for every shape, though only points
// and texts write it; the arc's values are checked only where the shape is an arc.
bool Finite(const Feature& feature)
{
    bool finite = std::isfinite(feature.size);
    if (feature.shape == FeatureShape::Arc) {
        finite = finite && std::isfinite(feature.center.x) && std::isfinite(feature.center.y) &&
                 std::isfinite(feature.radius) && std::isfinite(feature.startAngle) &&
                 std::isfinite(feature.sweep);
    }
    for (const MapPoint& p : feature.points) {
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
    }
    return finite;
}

} // namespace

std::string GeoJsonCrsMember(const MapCrs& crs)
{
    // "AUTHORITY:CODE"; a system known only by its WKT has no name here.
    const std::string& name = crs.name;
    const auto colon = name.find(':');
    // Refuses a missing or second colon, an empty side, and the brackets, quotes and blanks of a
    // WKT. In PROJCS["a:b"] the bracket comes before the colon, so it is no authority code. Where
    // no such character is found, npos is larger than any colon position and the last test passes.
    if (colon == std::string::npos || colon == 0 || colon + 1 == name.size() ||
        name.find_first_of(":[]\" \n", colon + 1) != std::string::npos ||
        name.find_first_of("[]\" \n") < colon) {
        return {};
    }
    // "EPSG:6677" becomes urn:ogc:def:crs:EPSG::6677, the version between the two colons left
    // empty. EPSG:4326 is defined with latitude first, while the positions here are x, then y,
    // hence the CRS84 name for it.
    const std::string authority = name.substr(0, colon);
    const std::string code = name.substr(colon + 1);
    // Longitude, latitude on WGS 84 has a name of its own.
    const std::string urn = authority == "EPSG" && code == "4326"
                                ? "urn:ogc:def:crs:OGC:1.3:CRS84"
                                : "urn:ogc:def:crs:" + authority + "::" + code;
    return "\"crs\": { \"type\": \"name\", \"properties\": { \"name\": \"" + urn + "\" } }";
}

GeoJsonStream::GeoJsonStream(std::string path, MapCrs crs)
    : path_(std::move(path)), crs_(std::move(crs)),
      file_(std::make_unique<AtomicFileWriter>(path_))
{
    try {
        scratch_ = OpenScratchFile(FolderOf(path_));
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("cannot write " + path_ + ": " + error.what());
    }
    // Append flushes only after a whole feature, so the text runs somewhat past kChunk; the extra
    // quarter usually spares a reallocation.
    body_.reserve(kChunk + kChunk / 4);
}

GeoJsonStream::~GeoJsonStream()
{
    // Finish sets scratch_ to -1 once it has closed it, so the descriptor is closed here only when
    // Finish did not get to its end.
    if (scratch_ >= 0) {
        ::close(scratch_);
    }
}

void GeoJsonStream::Add(const FeatureSet& piece)
{
    // A piece that fails leaves nothing of itself: the text goes back to
    // where it was, in memory and in the scratch file.
    const std::uint64_t length = scratchBytes_ + body_.size();
    // The count decides whether a comma precedes the next feature, so it must go back together
    // with the text.
    const std::uint64_t features = features_;
    try {
        Append(piece);
    } catch (...) {
        features_ = features;
        // With 1000 bytes in the scratch file and 200 in body_, length is 1200. If the file's
        // count is still 1000, cutting body_ to 200 drops the piece. If a flush raised it above
        // 1200, those 200 bytes are in the file, so body_ is emptied and the file cut to 1200.
        if (scratchBytes_ <= length) {
            body_.resize(static_cast<std::size_t>(length - scratchBytes_));
        } else {
            body_.clear();
            // ftruncate does not move the file offset; without the seek the next write would leave
            // a gap of zero bytes. If either call fails, its error replaces the piece's own.
            if (::ftruncate(scratch_, static_cast<off_t>(length)) != 0 ||
                ::lseek(scratch_, static_cast<off_t>(length), SEEK_SET) < 0) {
                Fail("cannot keep its features aside");
            }
            scratchBytes_ = length;
        }
        throw;
    }
}

void GeoJsonStream::Append(const FeatureSet& piece)
{
    // What every feature of an attribute set says, up to its layer's name.
    std::vector<std::string> properties;
    properties.reserve(piece.attributes.size());
    for (const FeatureAttributes& a : piece.attributes) {
        std::string text = "{ \"type\": \"Feature\", \"properties\": { \"legend\": ";
        AppendInteger(text, a.legend);
        bool utf8 = true;
        text += ", \"kind\": ";
        utf8 = AppendString(text, a.kind) && utf8;
        // Unknown for geometry that keeps no source: null.
        text += ", \"curve\": ";
        if (a.curve >= 0) {
            AppendInteger(text, a.curve);
        } else {
            text += "null";
        }
        text += ", \"mag\": ";
        if (a.mag > 0) {
            AppendInteger(text, a.mag);
        } else {
            text += "null";
        }
        text += ", \"part\": ";
        utf8 = AppendString(text, a.part) && utf8;
        text += ", \"pattern\": ";
        utf8 = AppendString(text, a.pattern) && utf8;
        text += ", \"style1\": ";
        AppendInteger(text, a.style1);
        text += ", \"style2\": ";
        AppendInteger(text, a.style2);
        text += ", \"layer\": ";
        AppendInteger(text, a.layer);
        text += ", \"layer_name\": ";
        if (a.layerName.empty()) {
            text += kLayerPlace;
            PutRaw(text, a.layer);
        } else {
            utf8 = AppendString(text, a.layerName) && utf8;
        }
        // Where a legend drawn along a GIS feature came from.
        for (const auto& [name, value] :
             {std::pair{", \"src_file\": ", &a.sourceFile},
              std::pair{", \"src_layer\": ", &a.sourceLayer},
              std::pair{", \"src_fids\": ", &a.sourceFeatures},
              std::pair{", \"kind_value\": ", &a.kindValue}}) {
            text += name;
            utf8 = AppendString(text, *value) && utf8;
        }
        if (!utf8) {
            throw Failure(Message(MessageId::HoldsNotUtf8, {path_}));
        }
        properties.push_back(std::move(text));
    }
    for (const Feature& feature : piece.features) {
        if (!Finite(feature)) {
            throw Failure(Message(MessageId::HoldsNotFinite, {path_}));
        }
        if (features_++ > 0) {
            body_ += ",\n";
        }
        body_ += properties.at(feature.attributes);
        const bool point =
            feature.shape == FeatureShape::Point || feature.shape == FeatureShape::Text;
        if (point) {
            body_ += ", \"size\": ";
            AppendReal(body_, feature.size);
        }
        if (feature.shape == FeatureShape::Text) {
            body_ += ", \"text\": ";
            if (!AppendString(body_, feature.text)) {
                throw Failure(Message(MessageId::HoldsNotUtf8, {path_}));
            }
        }
        body_ += point ? " }, \"geometry\": { \"type\": \"Point\", \"coordinates\": "
                       : " }, \"geometry\": { \"type\": \"LineString\", \"coordinates\": ";
        switch (feature.shape) {
        case FeatureShape::Line:
            AppendPositions(body_, feature.points);
            break;
        case FeatureShape::Arc:
            body_ += kArcPlace;
            for (const double value : {feature.center.x, feature.center.y, feature.radius,
                                       feature.startAngle, feature.sweep}) {
                PutRaw(body_, value);
            }
            break;
        case FeatureShape::Point:
        case FeatureShape::Text:
            AppendPosition(body_, feature.points.empty() ? MapPoint{} : feature.points.front());
            break;
        }
        body_ += " } }";
        if (body_.size() >= kChunk) {
            Flush();
        }
    }
}

void GeoJsonStream::Flush()
{
    if (!WriteAll(scratch_, body_)) {
        Fail("cannot keep its features aside");
    }
    // Counted only once the write has succeeded; Add and Finish take this number as the length of
    // the good text in the file.
    scratchBytes_ += body_.size();
    body_.clear();
}

// The reason comes from errno, so this has to be called before another call can change it.
void GeoJsonStream::Fail(const char* what) const
{
    throw std::runtime_error("cannot write " + path_ + ": " + what + ": " + std::strerror(errno));
}

void GeoJsonStream::Finish(const std::vector<std::pair<std::int32_t, std::string>>& layerNames,
                           double arcTolerance)
{
    Flush();
    std::map<std::int32_t, std::string> names;
    for (const auto& [number, name] : layerNames) {
        std::string quoted;
        if (!AppendString(quoted, name)) {
            throw Failure(Message(MessageId::HoldsNotUtf8, {path_}));
        }
        names.emplace(number, std::move(quoted));
    }

    AtomicFileWriter& file = *file_;
    std::string out = "{\n\"type\": \"FeatureCollection\",\n";
    if (const std::string crs = GeoJsonCrsMember(crs_); !crs.empty()) {
        out += crs + ",\n";
    }
    out += "\"features\": [\n";

    // The scratch text read back a piece at a time, its places filled.
    std::string in;
    std::size_t at = 0;
    std::uint64_t offset = 0;
    for (;;) {
        in.erase(0, at);
        at = 0;
        const std::size_t kept = in.size();
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, scratchBytes_ - offset));
        in.resize(kept + wanted);
        if (!ReadAllAt(scratch_, in.data() + kept, wanted, offset)) {
            Fail("cannot read back the features kept aside");
        }
        offset += wanted;
        const bool last = offset == scratchBytes_;
        while (at < in.size()) {
            const auto place =
                std::find_if(in.begin() + static_cast<std::ptrdiff_t>(at), in.end(),
                             [](char c) { return c == kLayerPlace || c == kArcPlace; });
            const auto next = static_cast<std::size_t>(place - in.begin());
            out.append(in, at, next - at);
            at = next;
            if (at == in.size()) {
                break;
            }
            const std::size_t size = in[at] == kLayerPlace ? kLayerPlaceSize : kArcPlaceSize;
            if (in.size() - at < size) {
                if (last) {
                    errno = EIO;
                    Fail("cannot read back the features kept aside");
                }
                break; // the rest comes with the next piece
            }
            const char* values = in.data() + at + 1;
            if (in[at] == kLayerPlace) {
                const auto found = names.find(TakeRaw<std::int32_t>(values));
                out += found != names.end() ? found->second : std::string("\"\"");
            } else {
                const MapPoint center{TakeRaw<double>(values), TakeRaw<double>(values + 8)};
                AppendPositions(out, ArcPoints(center, TakeRaw<double>(values + 16),
                                               TakeRaw<double>(values + 24),
                                               TakeRaw<double>(values + 32), arcTolerance));
            }
            at += size;
        }
        if (out.size() >= kChunk) {
            file.Write(out);
            out.clear();
        }
        if (last) {
            break;
        }
    }
    out += "\n]\n}\n";
    file.Write(out);
    file.Commit();
    file_.reset();
    ::close(scratch_);
    scratch_ = -1;
}

void WriteGeoJson(const std::string& path, const FeatureSet& layers)
{
    GeoJsonStream stream(path, layers.crs);
    stream.Add(layers);
    // No names are passed, so an attribute set whose layer name is empty gets "" as its
    // layer_name.
    stream.Finish({}, layers.arcTolerance);
}

} // namespace quillane::maps

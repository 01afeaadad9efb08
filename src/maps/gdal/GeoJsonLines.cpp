// The lines of a local GeoJSON FeatureCollection, read by a streaming
// parser of the module's own: GDAL's GeoJSON driver reads the whole file
// once on opening, before the first feature, and again as the features are
// read, so that a long map is parsed twice and nothing of it can be drawn
// meanwhile. This reader parses the file in bounded pieces as its lines
// are taken; GDAL still gives the file's system, layer name and every
// transformation, from the file's own head members.
//
// It gives what GDAL's reading gives (GdalVectors.cpp): the same system,
// layer name, feature numbers, sources, coordinates to the bit and bounds.
// So it takes only the files whose every part it knows that reading of:
// a check of the whole file, made before the first line is given, passes
// anything else (other members, ids or geometries of other forms, styles,
// JSON that is not plain JSON) to GDAL's reading.
#include "maps/gdal/GeoJsonLines.h"
#include "maps/gdal/FileCursor.h"
#include "maps/gdal/GeoJsonParser.h"

#include "base/FileRules.h"

#include <cpl_json.h>
#include <ogrsf_frmts.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quillane::maps::gdal {

namespace {

// A small geometry of that kind, in GeoJSON.
std::string ShapeText(const Shape& shape)
{
    const std::string z = shape.z ? ",0" : "";
    const std::string a = "[0,0" + z + "]";
    const std::string b = "[1,1" + z + "]";
    const std::string ring = "[" + a + ",[1,0" + z + "]," + b + "," + a + "]";
    static constexpr const char* kNames[] = {
        "Point",           "LineString",   "Polygon",           "MultiPoint",
        "MultiLineString", "MultiPolygon", "GeometryCollection"};
    const char* name = kNames[static_cast<int>(shape.type)];
    std::string coordinates;
    switch (shape.type) {
    case GeometryType::Point:
        coordinates = a;
        break;
    case GeometryType::LineString:
    case GeometryType::MultiPoint:
        coordinates = "[" + a + "," + b + "]";
        break;
    case GeometryType::Polygon:
        coordinates = "[" + ring + "]";
        break;
    case GeometryType::MultiLineString:
        coordinates = "[[" + a + "," + b + "]]";
        break;
    case GeometryType::MultiPolygon:
        coordinates = "[[" + ring + "]]";
        break;
    case GeometryType::GeometryCollection:
        return std::string("{\"type\":\"") + name +
               "\",\"geometries\":[{\"type\":\"Point\",\"coordinates\":" + a + "}]}";
    }
    return std::string("{\"type\":\"") + name + "\",\"coordinates\":" + coordinates + "}";
}

struct FdCloser {
    int fd = -1;
    ~FdCloser()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// The system a file's "crs" member names ({"type": "name", "properties":
// {"name": "EPSG:999999"}}) when it is not one PROJ knows: GDAL's driver
// then says so only as an error and gives the layer WGS 84 in its place,
// so the file's coordinates would be taken for degrees.
std::optional<std::string> UnknownCrsName(const std::string& member)
{
    CPLJSONDocument document;
    if (member.empty() || !document.LoadMemory(member)) {
        return std::nullopt;
    }
    const CPLJSONObject crs = document.GetRoot();
    if (crs.GetString("type") != "name") {
        return std::nullopt;
    }
    const std::string name = crs.GetString("properties/name");
    if (name.empty()) {
        return std::nullopt;
    }
    const QuietGdal quiet;
    OGRSpatialReference srs;
    if (srs.SetFromUserInput(name.c_str(), OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) ==
        OGRERR_NONE) {
        return std::nullopt;
    }
    return name;
}

BackendStatus UnknownCrs(const std::string& name, const MapCrs& target)
{
    return {MapProblem::CannotTransform, target.Empty() ? name : name + " -> " + target.name};
}

// The layer GDAL's GeoJSON driver makes of the file's head: its name (from
// the "name" member or the file's name) and system, from a copy of the
// head members alone.
bool LayerOfHead(const std::string& path, const Head& head, std::string& layerName,
                 OGRSpatialReference& srs, std::string& why)
{
    static std::atomic<unsigned> counter{0};
    const std::string folder =
        "/vsimem/quillane-geojson-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const std::string file = folder + "/" + std::filesystem::path(path).filename().string();
    std::string text = "{\"type\":\"FeatureCollection\"";
    if (!head.name.empty()) {
        text += ",\"name\":" + head.name;
    }
    if (!head.crs.empty()) {
        text += ",\"crs\":" + head.crs;
    }
    // A feature of each kind of geometry the file has: GDAL gives a file
    // without a system WGS 84 with heights when its layer's geometry has
    // them.
    text += ",\"features\":[";
    for (const Shape& shape : head.shapes) {
        text += std::string(&shape == head.shapes.data() ? "" : ",") +
                "{\"type\":\"Feature\",\"properties\":{},\"geometry\":" + ShapeText(shape) + "}";
    }
    text += "]}";
    VSILFILE* handle = VSIFileFromMemBuffer(file.c_str(), reinterpret_cast<GByte*>(text.data()),
                                            static_cast<vsi_l_offset>(text.size()), FALSE);
    if (handle == nullptr) {
        why = "the head could not be given to GDAL";
        return false;
    }
    VSIFCloseL(handle);
    const char* const drivers[] = {"GeoJSON", nullptr};
    bool taken = false;
    {
        DatasetPtr dataset(GDALDataset::FromHandle(GDALOpenEx(
            file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr)));
        if (dataset && dataset->GetLayerCount() == 1 && CPLGetLastErrorType() < CE_Failure) {
            OGRLayer* layer = dataset->GetLayer(0);
            layerName = layer->GetName();
            if (const OGRSpatialReference* own = layer->GetSpatialRef(); own != nullptr) {
                srs = *own;
            }
            taken = true;
        } else {
            why = "GDAL does not take the head as it is";
        }
    }
    VSIUnlink(file.c_str());
    CPLErrorReset();
    return taken;
}

class GeoJsonLineReading final : public LineReading {
public:
    GeoJsonLineReading(int fd, std::string layer, MapCrs crs, MapCrs transformedTo,
                       TransformPtr transform, const MapBudget& budget)
        : fd_(fd), layer_(std::move(layer)), crs_(std::move(crs)),
          transformedTo_(std::move(transformedTo)), transform_(std::move(transform)),
          budget_(budget)
    {
    }
    ~GeoJsonLineReading() override { ::close(fd_); }

    const MapCrs& Crs() const override { return crs_; }

    BackendStatus Read(LineSink& sink) override
    {
        const QuietGdal quiet;
        if (!sink.Begin(crs_, transformedTo_, true)) {
            return {};
        }
        FileCursor in(fd_);
        GeoJsonParser parser(in, true);
        std::vector<MapPolyline> lines;
        std::int64_t ordinal = 0;
        BackendStatus failed;
        BudgetCount count(budget_);
        try {
            in.Rewind();
            Head head;
            parser.File(head, [&](std::int64_t fid) {
                if (!count.Feature(parser.X().size())) {
                    failed = {MapProblem::TooLarge, {}, count.Passed()};
                    return false;
                }
                lines.clear();
                MapBounds bounds;
                if (!Give(parser, fid, ordinal++, lines, bounds, failed)) {
                    return false;
                }
                return sink.Feature(layer_, lines, bounds);
            });
        } catch (const NotTaken& error) {
            return {MapProblem::ReadFailed, error.reason};
        }
        return failed;
    }

private:
    // The feature's lines and where all of it lies, transformed. As GDAL's
    // reading does, a feature a point of which cannot be transformed gives
    // nothing, and the reading then fails.
    bool Give(GeoJsonParser& parser, std::int64_t fid, std::int64_t ordinal,
              std::vector<MapPolyline>& lines, MapBounds& bounds, BackendStatus& failed)
    {
        std::vector<double>& x = parser.X();
        std::vector<double>& y = parser.Y();
        std::vector<double>& z = parser.Z();
        const auto& pieces = parser.Pieces();
        if (transform_) {
            // A reason left by an earlier feature is not this one's.
            CPLErrorReset();
            for (const Piece& piece : pieces) {
                const int n = static_cast<int>(piece.end - piece.begin);
                success_.assign(static_cast<std::size_t>(n), 0);
                transform_->Transform(n, x.data() + piece.begin, y.data() + piece.begin,
                                      z.data() + piece.begin, nullptr, success_.data());
                for (const int ok : success_) {
                    if (ok == 0) {
                        // The feature, and PROJ's reason where it gives one.
                        const std::string reason = QuietGdal::LastMessage();
                        failed = {MapProblem::ReadFailed,
                                  "feature " + std::to_string(fid) + " cannot be transformed" +
                                      (!reason.empty() ? ": " + reason : std::string())};
                        return false;
                    }
                }
            }
        }
        const std::string source = "feature " + std::to_string(fid);
        for (const Piece& piece : pieces) {
            if (piece.point) {
                bounds.Add(MapPoint{x[piece.begin], y[piece.begin]});
                continue;
            }
            MapPolyline line;
            line.points.resize(piece.end - piece.begin);
            for (std::uint32_t i = piece.begin; i < piece.end; ++i) {
                const MapPoint p{x[i], y[i]};
                line.points[i - piece.begin] = p;
                bounds.Add(p);
            }
            line.source = source + piece.suffix;
            line.feature = ordinal;
            line.fid = fid;
            line.ring = piece.ring;
            lines.push_back(std::move(line));
        }
        return true;
    }

    int fd_;
    std::string layer_;
    MapCrs crs_;
    MapCrs transformedTo_;
    TransformPtr transform_;
    MapBudget budget_;
    std::vector<int> success_;
};

} // namespace

GeoJsonOutcome OpenGeoJsonLines(const BackendRequest& request,
                                std::unique_ptr<LineReading>& reading, BackendStatus& status,
                                std::string& why)
{
    FdCloser file{::open(request.path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a local file";
        return GeoJsonOutcome::NotTaken;
    }
    // A JSON object at all (a DXF, a GeoPackage or a Shapefile is not
    // looked at further).
    char start[256];
    const ssize_t got = ReadAt(file.fd, start, sizeof start, 0);
    const char* first = start;
    while (first < start + std::max<ssize_t>(got, 0) && std::strchr(" \t\r\n", *first) != nullptr) {
        ++first;
    }
    if (first == start + std::max<ssize_t>(got, 0) || *first != '{') {
        why = "not a JSON object";
        return GeoJsonOutcome::NotTaken;
    }
    // GDAL would take it as GeoJSON, not as one of the formats of JSON
    // that look alike.
    const char* const* drivers = request.localOnly ? LocalDrivers().List() : nullptr;
    GDALDriverH driver =
        GDALIdentifyDriverEx(request.path.c_str(), GDAL_OF_VECTOR, drivers, nullptr);
    CPLErrorReset();
    if (driver == nullptr || std::string_view(GDALGetDescription(driver)) != "GeoJSON") {
        why = "not GeoJSON to GDAL";
        return GeoJsonOutcome::NotTaken;
    }
    Head head;
    try {
        FileCursor in(file.fd);
        in.Rewind();
        GeoJsonParser check(in, false);
        check.File(head, [](std::int64_t) { return true; });
        head.shapes = check.Shapes();
    } catch (const NotTaken& refused) {
        why = refused.reason;
        return GeoJsonOutcome::NotTaken;
    }
    if (const auto unknown = UnknownCrsName(head.crs)) {
        status = UnknownCrs(*unknown, request.target);
        return GeoJsonOutcome::Refused;
    }
    std::string layerName;
    OGRSpatialReference srs;
    if (!LayerOfHead(request.path, head, layerName, srs, why)) {
        return GeoJsonOutcome::NotTaken;
    }
    const OGRSpatialReference* own = srs.IsEmpty() ? nullptr : &srs;
    TransformPtr transform;
    if (!MakeTransform(own, request.target, transform, status)) {
        return GeoJsonOutcome::Refused;
    }
    MapCrs transformedTo;
    if (transform) {
        transformedTo = request.target;
    }
    reading = std::make_unique<GeoJsonLineReading>(std::exchange(file.fd, -1), layerName,
                                                   own != nullptr ? ToMapCrs(own) : MapCrs{},
                                                   std::move(transformedTo), std::move(transform),
                                                   request.budget);
    return GeoJsonOutcome::Taken;
}

BackendStatus CheckGeoJsonCrs(const std::string& path, const MapCrs& target)
{
    FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        return {};
    }
    // The head members as far as the first feature: the "crs" member comes
    // before the features in the files GDAL and others write.
    Head head;
    try {
        FileCursor in(file.fd);
        in.Rewind();
        GeoJsonParser parser(in, false);
        parser.File(head, [](std::int64_t) { return false; });
    } catch (const NotTaken&) {
        // What was read before the parser gave up still tells the system.
    }
    if (const auto unknown = UnknownCrsName(head.crs)) {
        return UnknownCrs(*unknown, target);
    }
    return {};
}

} // namespace quillane::maps::gdal

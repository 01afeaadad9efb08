/*
 * Stands between callers and the linked map backend: each call fills a request or passes its
 * values on, and a BackendStatus that reports a problem becomes a MapError, except in
 * TrueNorthAngle, which returns no value instead. The functions that take a file path go through
 * BackendFor, which checks the name and sets the budget. Lines are read in two steps, OpenMapLines
 * and then MapLines::Read, while a raster's ReadArea works out a pixel window and leaves the
 * reading to ReadWindow.
 */
#include "maps/MapReader.h"

#include "maps/MapBackend.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace quillane::maps {

namespace {

// The backend that reads `path` and the request for it, once the name is
// allowed as a source.
MapBackend* BackendFor(const std::string& path, const OpenOptions& options,
                       BackendRequest& request)
{
    // The name is checked before the backend is looked up, so a refused name never reaches the
    // backend and gets its own reason even in a build that has none.
    const MapProblem refused = CheckMapSource(path, options.source);
    if (refused != MapProblem::None) {
        throw MapError(refused, path);
    }
    MapBackend* backend = LinkedMapBackend();
    if (backend == nullptr) {
        throw MapError(MapProblem::NotAvailable, path);
    }
    request.path = path;
    request.budget = MapReadingBudget();
    return backend;
}

} // namespace

bool MapReadingAvailable()
{
    return LinkedMapBackend() != nullptr;
}

MapFile OpenMap(const std::string& path, const OpenOptions& options)
{
    BackendRequest request;
    MapBackend* backend = BackendFor(path, options, request);
    request.vector = options.vector;
    request.raster = options.raster;
    request.localOnly = options.source == MapSource::LocalFile;
    request.target = options.target;
    request.progress = options.progress;
    MapFile map;
    const BackendStatus status = backend->Open(request, map);
    if (status.problem != MapProblem::None) {
        throw MapError(status.problem, path, status.detail, status.limit);
    }
    // Set after Open, so that the path is the one the caller gave whatever the backend wrote
    // there. On a failure the local `map`, perhaps partly filled, is simply dropped.
    map.path = path;
    return map;
}

// `reading` must not be null, as its system is asked for here. Members are initialised in the
// order they are declared, so crs_ has to stay before reading_: after the move `reading` is null.
MapLines::MapLines(std::string path, std::unique_ptr<LineReading> reading)
    : path_(std::move(path)), crs_(reading->Crs()), reading_(std::move(reading))
{
}

MapLines::~MapLines() = default;
MapLines::MapLines(MapLines&&) noexcept = default;
MapLines& MapLines::operator=(MapLines&&) noexcept = default;

void MapLines::Read(LineSink& sink)
{
    // reading_ is null after a first Read and also in an object that has been moved from; both are
    // mistakes of the caller, hence logic_error and not MapError.
    if (!reading_) {
        throw std::logic_error("the lines of " + path_ + " are read once");
    }
    // Taken out of the member before reading starts, so a Read that fails or throws also uses up
    // the object, and the LineReading is destroyed when this function ends.
    const std::unique_ptr<LineReading> reading = std::move(reading_);
    const BackendStatus status = reading->Read(sink);
    if (status.problem != MapProblem::None) {
        throw MapError(status.problem, path_, status.detail, status.limit);
    }
}

MapLines OpenMapLines(const std::string& path, const OpenOptions& options)
{
    BackendRequest request;
    MapBackend* backend = BackendFor(path, options, request);
    // Set regardless of options.vector and options.raster, because lines come from vector maps
    // alone. options.progress is not passed on here.
    request.vector = true;
    request.raster = false;
    request.localOnly = options.source == MapSource::LocalFile;
    request.target = options.target;
    request.field = options.field;
    std::unique_ptr<LineReading> reading;
    const BackendStatus status = backend->OpenLines(request, reading);
    if (status.problem != MapProblem::None) {
        throw MapError(status.problem, path, status.detail, status.limit);
    }
    return MapLines(path, std::move(reading));
}

MapCrs CrsFromText(const std::string& text)
{
    MapBackend* backend = LinkedMapBackend();
    if (backend == nullptr) {
        // There is no file here, so the text itself takes the place of the path in the error.
        throw MapError(MapProblem::NotAvailable, text);
    }
    MapCrs crs;
    const BackendStatus status = backend->ParseCrs(text, crs);
    if (status.problem != MapProblem::None) {
        throw MapError(status.problem, text, status.detail, status.limit);
    }
    return crs;
}

std::optional<double> TrueNorthAngle(const MapCrs& crs, double x, double y)
{
    // An empty or geographic system is given a null backend, so it shares the exit below with a
    // build that has no backend.
    MapBackend* backend = crs.Empty() || crs.geographic ? nullptr : LinkedMapBackend();
    double degrees = 0.0;
    // The order of the tests matters: the null check guards the call, and `degrees` is looked at
    // only after TrueNorth has had the chance to set it.
    if (backend == nullptr || backend->TrueNorth(crs, x, y, degrees).problem != MapProblem::None ||
        !std::isfinite(degrees)) {
        return std::nullopt;
    }
    return degrees;
}

std::vector<MergedArea> UnionAreas(const std::vector<MapArea>& areas, const std::string& what)
{
    MapBackend* backend = LinkedMapBackend();
    if (backend == nullptr) {
        throw MapError(MapProblem::NotAvailable, what);
    }
    std::vector<MergedArea> merged;
    const BackendStatus status = backend->UnionAreas(areas, merged);
    if (status.problem != MapProblem::None) {
        throw MapError(status.problem, what, status.detail, status.limit);
    }
    return merged;
}

std::vector<std::string> FieldNamesOf(const std::string& path, const std::string& layer)
{
    BackendRequest request;
    MapBackend* backend = BackendFor(path, OpenOptions{}, request);
    std::vector<std::string> names;
    const BackendStatus status = backend->ReadFieldNames(request, layer, names);
    if (status.problem != MapProblem::None) {
        throw MapError(status.problem, path, status.detail, status.limit);
    }
    return names;
}

std::optional<std::string> FieldValueOf(const std::string& path, const std::string& layer,
                                        std::int64_t fid, const std::string& field)
{
    BackendRequest request;
    MapBackend* backend = BackendFor(path, OpenOptions{}, request);
    std::string value;
    // Starts as true, so a backend that succeeds without setting it yields no value. An empty
    // string with `null` false is still returned as a value.
    bool null = true;
    const BackendStatus status = backend->ReadFieldValue(request, layer, fid, field, value, null);
    if (status.problem != MapProblem::None) {
        throw MapError(status.problem, path, status.detail, status.limit);
    }
    return null ? std::nullopt : std::optional<std::string>(std::move(value));
}

RasterImage RasterSource::ReadArea(const MapBounds& area, int outWidth, int outHeight) const
{
    const RasterInfo& info = Info();
    const GeoTransform& t = info.geoTransform;
    // Pixel positions of the area's corners through the inverse of the
    // geotransform; the window is their bounding box.
    const double det = t[1] * t[5] - t[2] * t[4];
    // A zero determinant means the geotransform has no inverse, and the divisions below would fail
    // to give pixel positions.
    if (area.Empty() || det == 0.0 || outWidth <= 0 || outHeight <= 0) {
        return {};
    }
    double minCol = INFINITY, minRow = INFINITY, maxCol = -INFINITY, maxRow = -INFINITY;
    // All four corners are needed: in a rotated raster any of them can hold the smallest or
    // largest column or row. Even north-up, a negative t[5] makes the smallest y the largest row.
    for (const MapPoint corner : {MapPoint{area.minX, area.minY}, MapPoint{area.maxX, area.minY},
                                  MapPoint{area.minX, area.maxY}, MapPoint{area.maxX, area.maxY}}) {
        const double dx = corner.x - t[0];
        const double dy = corner.y - t[3];
        const double col = (t[5] * dx - t[2] * dy) / det;
        const double row = (-t[4] * dx + t[1] * dy) / det;
        minCol = std::min(minCol, col);
        maxCol = std::max(maxCol, col);
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
    }
    // Rounded outwards so that partly covered pixels are included. With t = {100, 2, 0, 50, 0, -2}
    // and an area of x 103 to 107, y 41 to 45, columns 1.5 to 3.5 and rows 2.5 to 4.5 become a
    // window at column 1, row 2, 3 by 3 pixels. Clamping comes before the casts, since a double
    // beyond the range of int must not be converted.
    const double c0 = std::clamp(std::floor(minCol), 0.0, static_cast<double>(info.width));
    const double r0 = std::clamp(std::floor(minRow), 0.0, static_cast<double>(info.height));
    const double c1 = std::clamp(std::ceil(maxCol), 0.0, static_cast<double>(info.width));
    const double r1 = std::clamp(std::ceil(maxRow), 0.0, static_cast<double>(info.height));
    // An area wholly beside the raster has both edges clamped to the same border, such as columns
    // -5 to -2 to 0 and 0.
    if (c1 <= c0 || r1 <= r0) {
        return {};
    }
    // No more pixels than the window has.
    const int w = static_cast<int>(c1 - c0);
    const int h = static_cast<int>(r1 - r0);
    // Width and height are limited separately, so 800 x 2 asked of a 3 x 3 window gives 3 x 2:
    // callers must take the size from the image, not from what they asked for.
    return ReadWindow(static_cast<int>(c0), static_cast<int>(r0), w, h, std::min(outWidth, w),
                      std::min(outHeight, h));
}

} // namespace quillane::maps

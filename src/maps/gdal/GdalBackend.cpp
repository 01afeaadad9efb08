// The map backend over GDAL/OGR: the only file of the program that sees
// GDAL's headers.
#include "maps/MapBackend.h"
#include "maps/gdal/GdalWriter.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <gdalwarper.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace quillane::maps {

namespace {

struct DatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

// GDAL would print its own messages on stderr; ours name the file instead,
// with GDAL's reason in them.
class QuietGdal {
public:
    QuietGdal()
    {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;

    static std::string LastMessage()
    {
        const char* message = CPLGetLastErrorMsg();
        return message != nullptr ? std::string(message) : std::string();
    }
};

void RegisterOnce()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        // Reading a map never writes beside it (no .aux.xml of statistics).
        CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
        GDALAllRegister();
    });
}

// Formats whose files name other sources, which may be URLs, devices or
// databases: not opened from a name that must be a local file.
bool RefersToOtherSources(std::string_view driver)
{
    static constexpr std::string_view kReferring[] = {
        "VRT",           "OGR_VRT",      "WMS",      "WMTS",       "WFS",           "WCS",
        "OAPIF",         "OGCAPI",       "CSW",      "GTI",        "STACIT",        "STACTA",
        "PLMOSAIC",      "DAAS",         "EEDA",     "EEDAI",      "NGW",           "ESRIC",
        "Elasticsearch", "CouchDB",      "AmazonS3", "PostgreSQL", "PostGISRaster", "MySQL",
        "ODBC",          "MSSQLSpatial", "OCI",      "HANA",       "MongoDBv3",     "Carto",
        "GME",           "PLScenes",     "SXF_URL",  "TileDB",     "Zarr",          "VICAR_URL",
        "HTTP",          "GPSBabel",     "SOSI",     "XLS_ODBC",   "PGeo",          "WEBP_URL"};
    return std::find(std::begin(kReferring), std::end(kReferring), driver) != std::end(kReferring);
}

// The drivers a local-only name may be opened with: every registered one
// but those that refer to other sources.
const CPLStringList& LocalDrivers()
{
    static const CPLStringList drivers = [] {
        CPLStringList list;
        for (int i = 0; i < GDALGetDriverCount(); ++i) {
            const char* name = GDALGetDescription(GDALGetDriver(i));
            if (name != nullptr && !RefersToOtherSources(name)) {
                list.AddString(name);
            }
        }
        return list;
    }();
    return drivers;
}

// No system: none given, or one of the two that a GeoPackage writes for a
// layer created without one.
bool NoSystem(const OGRSpatialReference* srs)
{
    if (srs == nullptr || srs->IsEmpty()) {
        return true;
    }
    const char* name = srs->GetName();
    return name != nullptr && srs->GetAuthorityCode(nullptr) == nullptr &&
           (EQUAL(name, "Undefined geographic SRS") || EQUAL(name, "Undefined Cartesian SRS"));
}

MapCrs ToMapCrs(const OGRSpatialReference* srs)
{
    MapCrs crs;
    if (NoSystem(srs)) {
        return crs;
    }
    char* wkt = nullptr;
    const char* options[] = {"FORMAT=WKT2_2018", nullptr};
    if (srs->exportToWkt(&wkt, options) == OGRERR_NONE && wkt != nullptr) {
        crs.wkt = wkt;
    }
    CPLFree(wkt);
    crs.geographic = srs->IsGeographic() != 0;
    if (srs->IsProjected() || srs->IsLocal()) {
        crs.metresPerUnit = srs->GetLinearUnits(nullptr);
    }
    const char* authority = srs->GetAuthorityName(nullptr);
    const char* code = srs->GetAuthorityCode(nullptr);
    if (authority != nullptr && code != nullptr) {
        crs.name = std::string(authority) + ":" + code;
    } else {
        OGRSpatialReference copy(*srs);
        if (copy.AutoIdentifyEPSG() == OGRERR_NONE && copy.GetAuthorityCode(nullptr) != nullptr) {
            crs.name = std::string("EPSG:") + copy.GetAuthorityCode(nullptr);
        } else {
            crs.name = crs.wkt;
        }
    }
    return crs;
}

bool ImportCrs(const MapCrs& crs, OGRSpatialReference& srs)
{
    const std::string& text = crs.wkt.empty() ? crs.name : crs.wkt;
    if (srs.SetFromUserInput(text.c_str(),
                             OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) !=
        OGRERR_NONE) {
        return false;
    }
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return true;
}

std::string TransformDetail(const MapCrs& from, const MapCrs& to, const std::string& reason)
{
    std::string detail = from.name + " -> " + to.name;
    if (!reason.empty()) {
        detail += ": " + reason;
    }
    return detail;
}

// ---------------------------------------------------------------- vectors

MapColour ParseColour(const char* text)
{
    if (text == nullptr || text[0] != '#' || std::strlen(text) < 7) {
        return std::nullopt;
    }
    char* end = nullptr;
    const std::string hex(text + 1, 6);
    const unsigned long value = std::strtoul(hex.c_str(), &end, 16);
    if (end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// A DXF of a version before 2007 writes each character outside its code
// page as \U+XXXX; the reader leaves those as they are. The text in UTF-8.
std::string DecodeDxfEscapes(const std::string& text)
{
    if (text.find("\\U+") == std::string::npos) {
        return text;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned long code = 0;
        bool escape = i + 7 <= text.size() && text.compare(i, 3, "\\U+") == 0;
        if (escape) {
            char* end = nullptr;
            const std::string hex = text.substr(i + 3, 4);
            code = std::strtoul(hex.c_str(), &end, 16);
            escape = end == hex.c_str() + 4 && code != 0;
        }
        if (!escape) {
            out += text[i++];
            continue;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        i += 7;
    }
    return out;
}

// What the feature's OGR style says: its pen colour, or for a label its
// text, size, angle and colour.
struct FeatureStyle {
    MapColour colour;
    bool label = false;
    std::string text;
    double height = 0.0;
    double angle = 0.0;
};

FeatureStyle ReadStyle(OGRFeature& feature)
{
    FeatureStyle style;
    const char* styleString = feature.GetStyleString();
    if (styleString == nullptr || styleString[0] == '\0') {
        return style;
    }
    OGRStyleMgr manager;
    manager.InitStyleString(styleString);
    for (int i = 0; i < manager.GetPartCount(); ++i) {
        std::unique_ptr<OGRStyleTool> tool(manager.GetPart(i));
        if (!tool) {
            continue;
        }
        GBool isDefault = FALSE;
        if (tool->GetType() == OGRSTCPen) {
            auto& pen = static_cast<OGRStylePen&>(*tool);
            const char* colour = pen.Color(isDefault);
            if (!isDefault && !style.colour) {
                style.colour = ParseColour(colour);
            }
        } else if (tool->GetType() == OGRSTCLabel) {
            auto& label = static_cast<OGRStyleLabel&>(*tool);
            label.SetUnit(OGRSTUGround, 1.0);
            style.label = true;
            const char* text = label.TextString(isDefault);
            if (!isDefault && text != nullptr) {
                style.text = text;
            }
            const double size = label.Size(isDefault);
            style.height = isDefault ? 0.0 : size;
            const double angle = label.Angle(isDefault);
            style.angle = isDefault ? 0.0 : angle;
            const char* colour = label.ForeColor(isDefault);
            if (!isDefault) {
                style.colour = ParseColour(colour);
            }
        } else if (tool->GetType() == OGRSTCSymbol) {
            auto& symbol = static_cast<OGRStyleSymbol&>(*tool);
            const char* colour = symbol.Color(isDefault);
            if (!isDefault && !style.colour) {
                style.colour = ParseColour(colour);
            }
        }
    }
    return style;
}

// Layers by name, in the order they first appear.
class LayerSet {
public:
    MapLayer& Get(const std::string& name)
    {
        const auto found = index_.find(name);
        if (found != index_.end()) {
            return layers_[found->second];
        }
        index_.emplace(name, layers_.size());
        layers_.push_back(MapLayer{});
        layers_.back().name = name;
        return layers_.back();
    }
    std::vector<MapLayer> Take() { return std::move(layers_); }

private:
    std::map<std::string, std::size_t> index_;
    std::vector<MapLayer> layers_;
};

// Turns the geometries of one feature into lines, points and texts.
class FeatureCollector {
public:
    FeatureCollector(MapLayer& layer, const FeatureStyle& style, std::int64_t feature,
                     OGRCoordinateTransformation* transform)
        : layer_(layer), style_(style), feature_(feature), transform_(transform)
    {
    }

    // False when nothing drawable came of it.
    bool Add(OGRGeometry& geometry, const std::string& source)
    {
        const auto before = Count();
        if (transform_ != nullptr && geometry.transform(transform_) != OGRERR_NONE) {
            return false;
        }
        AddParts(geometry, source);
        return Count() > before;
    }

private:
    std::size_t Count() const
    {
        return layer_.lines.size() + layer_.markers.size() + layer_.texts.size();
    }

    void AddParts(const OGRGeometry& geometry, const std::string& source)
    {
        if (geometry.hasCurveGeometry()) {
            // Arcs and curves become the straight pieces OGR flattens them to.
            const std::unique_ptr<OGRGeometry> linear(geometry.getLinearGeometry());
            if (linear) {
                AddParts(*linear, source);
            }
            return;
        }
        switch (wkbFlatten(geometry.getGeometryType())) {
        case wkbPoint: {
            const auto& point = *geometry.toPoint();
            if (!point.IsEmpty()) {
                AddPoint({point.getX(), point.getY()});
            }
            break;
        }
        case wkbLineString:
        case wkbLinearRing:
            AddLine(*geometry.toSimpleCurve(), source);
            break;
        case wkbPolygon:
        case wkbTriangle: {
            const auto& polygon = *geometry.toPolygon();
            int ring = 0;
            for (const OGRLinearRing* part : polygon) {
                AddLine(*part, source + ", ring " + std::to_string(++ring));
            }
            break;
        }
        case wkbMultiPoint:
        case wkbMultiLineString:
        case wkbMultiPolygon:
        case wkbGeometryCollection: {
            const auto& collection = *geometry.toGeometryCollection();
            for (int i = 0; i < collection.getNumGeometries(); ++i) {
                AddParts(*collection.getGeometryRef(i), source + ", part " + std::to_string(i + 1));
            }
            break;
        }
        case wkbPolyhedralSurface:
        case wkbTIN: {
            const auto& surface = *geometry.toPolyhedralSurface();
            for (int i = 0; i < surface.getNumGeometries(); ++i) {
                AddParts(*surface.getGeometryRef(i), source + ", part " + std::to_string(i + 1));
            }
            break;
        }
        default:
            break;
        }
    }

    void AddPoint(const MapPoint& position)
    {
        layer_.bounds.Add(position);
        if (style_.label) {
            layer_.texts.push_back(
                {position, style_.height, style_.angle, style_.text, style_.colour});
        } else {
            layer_.markers.push_back({position, style_.colour});
        }
    }

    // The vertices in order, Z and M left out. A closed ring keeps its last
    // vertex.
    void AddLine(const OGRSimpleCurve& curve, const std::string& source)
    {
        const int count = curve.getNumPoints();
        if (count == 0) {
            return;
        }
        MapPolyline line;
        line.points.resize(static_cast<std::size_t>(count));
        curve.getPoints(&line.points[0].x, sizeof(MapPoint), &line.points[0].y, sizeof(MapPoint));
        line.colour = style_.colour;
        line.source = source;
        line.feature = feature_;
        for (const auto& p : line.points) {
            layer_.bounds.Add(p);
        }
        layer_.lines.push_back(std::move(line));
    }

    MapLayer& layer_;
    const FeatureStyle& style_;
    std::int64_t feature_;
    OGRCoordinateTransformation* transform_;
};

// The DXF reader puts every entity into one layer and its CAD layer into a
// field; the GIS formats have real layers.
bool LayerIsAField(GDALDataset& dataset)
{
    const auto* driver = dataset.GetDriver();
    return driver != nullptr && std::string_view(driver->GetDescription()) == "DXF";
}

struct TransformDeleter {
    void operator()(OGRCoordinateTransformation* t) const
    {
        OGRCoordinateTransformation::DestroyCT(t);
    }
};
using TransformPtr = std::unique_ptr<OGRCoordinateTransformation, TransformDeleter>;

// A transformation from the layer's system into the target; none when none
// is needed. False when one is needed and cannot be made.
bool MakeTransform(const OGRSpatialReference* from, const MapCrs& target, TransformPtr& transform,
                   BackendStatus& status)
{
    if (target.Empty() || NoSystem(from)) {
        return true;
    }
    OGRSpatialReference to;
    if (!ImportCrs(target, to)) {
        status = {MapProblem::CannotTransform,
                  TransformDetail(ToMapCrs(from), target, "the drawing's system is not known")};
        return false;
    }
    if (from->IsSame(&to)) {
        return true;
    }
    OGRSpatialReference source(*from);
    source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    CPLErrorReset();
    transform.reset(OGRCreateCoordinateTransformation(&source, &to));
    if (!transform) {
        status = {MapProblem::CannotTransform,
                  TransformDetail(ToMapCrs(from), target, QuietGdal::LastMessage())};
        return false;
    }
    return true;
}

BackendStatus ReadVector(GDALDataset& dataset, const BackendRequest& request, MapFile& map)
{
    const bool layerField = LayerIsAField(dataset);
    const bool nameLayers = dataset.GetLayerCount() > 1;
    LayerSet layers;
    MapFile result;
    result.kind = MapKind::Vector;
    result.driver = dataset.GetDriver() != nullptr ? dataset.GetDriver()->GetDescription() : "";
    std::int64_t ordinal = 0;
    for (OGRLayer* layer : dataset.GetLayers()) {
        const std::string layerName = layer->GetName();
        const OGRSpatialReference* srs = layer->GetSpatialRef();
        if (result.crs.Empty() && srs != nullptr) {
            result.crs = ToMapCrs(srs);
        }
        TransformPtr transform;
        BackendStatus status;
        if (!MakeTransform(srs, request.target, transform, status)) {
            return status;
        }
        if (transform) {
            result.transformedTo = request.target;
        }
        const int fieldIndex = layerField ? layer->GetLayerDefn()->GetFieldIndex("Layer") : -1;
        const std::string prefix =
            (nameLayers ? "layer " + layerName + ", " : std::string()) + "feature ";
        MapLayer* single = layerField ? nullptr : &layers.Get(layerName);
        GIntBig number = 0;
        layer->ResetReading();
        for (const auto& feature : *layer) {
            const GIntBig id = feature->GetFID() != OGRNullFID ? feature->GetFID() : number;
            ++number;
            MapLayer& target =
                single != nullptr
                    ? *single
                    : layers.Get(fieldIndex >= 0
                                     ? DecodeDxfEscapes(feature->GetFieldAsString(fieldIndex))
                                     : std::string());
            ++target.features;
            OGRGeometry* geometry = feature->GetGeometryRef();
            const std::int64_t featureOrdinal = ordinal++;
            if (geometry == nullptr) {
                ++result.passedOver;
                continue;
            }
            FeatureStyle style = ReadStyle(*feature);
            if (style.label && style.text.empty() && layerField) {
                const int textField = feature->GetFieldIndex("Text");
                if (textField >= 0) {
                    style.text = feature->GetFieldAsString(textField);
                }
            }
            if (layerField) {
                style.text = DecodeDxfEscapes(style.text);
            }
            FeatureCollector collector(target, style, featureOrdinal, transform.get());
            if (!collector.Add(*geometry, prefix + std::to_string(id))) {
                ++result.passedOver;
            }
        }
        if (CPLGetLastErrorType() >= CE_Failure) {
            return {MapProblem::ReadFailed, QuietGdal::LastMessage()};
        }
    }
    result.layers = layers.Take();
    for (const auto& layer : result.layers) {
        result.bounds.Add(layer.bounds);
    }
    map = std::move(result);
    return {};
}

// The lines of a vector map handed to `sink` feature by feature: the
// same lines, sources and feature numbers as ReadVector gives, in reading
// order.
BackendStatus StreamLines(GDALDataset& dataset, const BackendRequest& request, LineSink& sink)
{
    const bool layerField = LayerIsAField(dataset);
    const bool nameLayers = dataset.GetLayerCount() > 1;
    MapCrs crs;
    for (OGRLayer* layer : dataset.GetLayers()) {
        if (const OGRSpatialReference* srs = layer->GetSpatialRef(); srs != nullptr) {
            crs = ToMapCrs(srs);
            break;
        }
    }
    // Every transformation is made before the first feature, so that a
    // layer that cannot be transformed is refused before any line is given.
    std::vector<TransformPtr> transforms;
    MapCrs transformedTo;
    for (OGRLayer* layer : dataset.GetLayers()) {
        transforms.emplace_back();
        BackendStatus status;
        if (!MakeTransform(layer->GetSpatialRef(), request.target, transforms.back(), status)) {
            return status;
        }
        if (transforms.back()) {
            transformedTo = request.target;
        }
    }
    if (!sink.Begin(crs, transformedTo, !layerField)) {
        return {};
    }
    std::int64_t ordinal = 0;
    std::size_t layerIndex = 0;
    MapLayer scratch;
    for (OGRLayer* layer : dataset.GetLayers()) {
        OGRCoordinateTransformation* transform = transforms[layerIndex++].get();
        const std::string layerName = layer->GetName();
        const int fieldIndex = layerField ? layer->GetLayerDefn()->GetFieldIndex("Layer") : -1;
        const std::string prefix =
            (nameLayers ? "layer " + layerName + ", " : std::string()) + "feature ";
        GIntBig number = 0;
        layer->ResetReading();
        for (const auto& feature : *layer) {
            const GIntBig id = feature->GetFID() != OGRNullFID ? feature->GetFID() : number;
            ++number;
            const std::string name = !layerField       ? layerName
                                     : fieldIndex >= 0 ? feature->GetFieldAsString(fieldIndex)
                                                       : std::string();
            const std::int64_t featureOrdinal = ordinal++;
            scratch.lines.clear();
            scratch.markers.clear();
            scratch.texts.clear();
            if (OGRGeometry* geometry = feature->GetGeometryRef(); geometry != nullptr) {
                const FeatureStyle style = ReadStyle(*feature);
                FeatureCollector collector(scratch, style, featureOrdinal, transform);
                collector.Add(*geometry, prefix + std::to_string(id));
            }
            if (!sink.Feature(name, scratch.lines)) {
                return {};
            }
        }
        if (CPLGetLastErrorType() >= CE_Failure) {
            return {MapProblem::ReadFailed, QuietGdal::LastMessage()};
        }
    }
    return {};
}

// ----------------------------------------------------------------- rasters

class GdalRaster final : public RasterSource {
public:
    GdalRaster(DatasetPtr source, DatasetPtr warped)
        : source_(std::move(source)), warped_(std::move(warped))
    {
        GDALDataset& shown = Shown();
        info_.width = shown.GetRasterXSize();
        info_.height = shown.GetRasterYSize();
        info_.bands = shown.GetRasterCount();
        shown.GetGeoTransform(info_.geoTransform.data());
        info_.overviews = info_.bands > 0 ? shown.GetRasterBand(1)->GetOverviewCount() : 0;
        const auto& t = info_.geoTransform;
        for (const auto& [col, row] :
             {std::pair<double, double>{0, 0},
              {static_cast<double>(info_.width), 0},
              {0, static_cast<double>(info_.height)},
              {static_cast<double>(info_.width), static_cast<double>(info_.height)}}) {
            info_.bounds.Add(
                MapPoint{t[0] + col * t[1] + row * t[2], t[3] + col * t[4] + row * t[5]});
        }
        ClassifyBands();
    }
    ~GdalRaster() override
    {
        warped_.reset(); // before the source it reads
    }

    const RasterInfo& Info() const override { return info_; }

    RasterImage ReadWindow(int column, int row, int width, int height, int outWidth,
                           int outHeight) const override
    {
        const int c0 = std::clamp(column, 0, info_.width);
        const int r0 = std::clamp(row, 0, info_.height);
        const int c1 = std::clamp(column + std::max(width, 0), 0, info_.width);
        const int r1 = std::clamp(row + std::max(height, 0), 0, info_.height);
        if (c1 <= c0 || r1 <= r0 || outWidth <= 0 || outHeight <= 0 || bands_.empty()) {
            return {};
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        const QuietGdal quiet;
        RasterImage image;
        image.width = outWidth;
        image.height = outHeight;
        const std::size_t pixels = static_cast<std::size_t>(outWidth) * outHeight;
        std::vector<GByte> values(pixels * bands_.size());
        std::vector<int> bandMap(bands_.begin(), bands_.end());
        GDALRasterIOExtraArg extra;
        INIT_RASTERIO_EXTRA_ARG(extra);
        const int count = static_cast<int>(bandMap.size());
        if (Shown().RasterIO(GF_Read, c0, r0, c1 - c0, r1 - r0, values.data(), outWidth, outHeight,
                             GDT_Byte, count, bandMap.data(), count,
                             static_cast<GSpacing>(outWidth) * count, 1, &extra) != CE_None) {
            return {};
        }
        image.pixels.resize(pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            const GByte* v = &values[i * bands_.size()];
            std::uint32_t r = 0, g = 0, b = 0, a = 255;
            if (palette_) {
                const GDALColorEntry* entry = palette_->GetColorEntry(v[0]);
                if (entry != nullptr) {
                    r = static_cast<std::uint32_t>(entry->c1);
                    g = static_cast<std::uint32_t>(entry->c2);
                    b = static_cast<std::uint32_t>(entry->c3);
                    a = static_cast<std::uint32_t>(entry->c4);
                }
            } else if (colourBands_ >= 3) {
                r = v[0];
                g = v[1];
                b = v[2];
            } else {
                r = g = b = v[0];
            }
            if (alphaIndex_ >= 0) {
                a = v[alphaIndex_];
            } else if (noData_ && v[0] == *noData_) {
                a = 0;
            }
            image.pixels[i] = (a << 24) | (r << 16) | (g << 8) | b;
        }
        const auto& t = info_.geoTransform;
        for (const auto& [col, rw] :
             {std::pair<double, double>{c0, r0}, {c1, r0}, {c0, r1}, {c1, r1}}) {
            image.bounds.Add(
                MapPoint{t[0] + col * t[1] + rw * t[2], t[3] + col * t[4] + rw * t[5]});
        }
        return image;
    }

private:
    GDALDataset& Shown() const { return warped_ ? *warped_ : *source_; }

    // Which bands give red, green, blue and alpha.
    void ClassifyBands()
    {
        GDALDataset& shown = Shown();
        const int count = shown.GetRasterCount();
        if (count == 0) {
            return;
        }
        int alpha = 0;
        for (int i = 1; i <= count; ++i) {
            if (shown.GetRasterBand(i)->GetColorInterpretation() == GCI_AlphaBand) {
                alpha = i;
            }
        }
        if (count >= 3) {
            bands_ = {1, 2, 3};
            colourBands_ = 3;
        } else {
            bands_ = {1};
            colourBands_ = 1;
            GDALRasterBand* band = shown.GetRasterBand(1);
            if (band->GetColorInterpretation() == GCI_PaletteIndex && band->GetColorTable()) {
                palette_ = band->GetColorTable();
            }
        }
        if (alpha > 0 && std::find(bands_.begin(), bands_.end(), alpha) == bands_.end()) {
            alphaIndex_ = static_cast<int>(bands_.size());
            bands_.push_back(alpha);
        }
        int hasNoData = FALSE;
        const double noData = shown.GetRasterBand(1)->GetNoDataValue(&hasNoData);
        if (hasNoData && noData >= 0 && noData <= 255 && noData == std::floor(noData)) {
            noData_ = static_cast<GByte>(noData);
        }
    }

    DatasetPtr source_;
    DatasetPtr warped_;
    RasterInfo info_;
    std::vector<int> bands_;
    int colourBands_ = 0;
    int alphaIndex_ = -1;
    std::optional<GByte> noData_;
    const GDALColorTable* palette_ = nullptr;
    mutable std::mutex mutex_;
};

BackendStatus ReadRaster(DatasetPtr dataset, const BackendRequest& request, MapFile& map)
{
    GeoTransform transform{};
    if (dataset->GetGeoTransform(transform.data()) != CE_None ||
        transform == GeoTransform{0, 1, 0, 0, 0, 1}) {
        return {MapProblem::NotGeoreferenced, {}};
    }
    if (dataset->GetRasterCount() == 0) {
        return {MapProblem::NoLayers, {}};
    }
    MapFile result;
    result.kind = MapKind::Raster;
    result.driver = dataset->GetDriver() != nullptr ? dataset->GetDriver()->GetDescription() : "";
    result.crs = ToMapCrs(dataset->GetSpatialRef());
    DatasetPtr warped;
    if (!request.target.Empty() && !result.crs.Empty()) {
        OGRSpatialReference from(*dataset->GetSpatialRef());
        OGRSpatialReference to;
        if (!ImportCrs(request.target, to)) {
            return {
                MapProblem::CannotTransform,
                TransformDetail(result.crs, request.target, "the drawing's system is not known")};
        }
        if (!from.IsSame(&to)) {
            char* toWkt = nullptr;
            to.exportToWkt(&toWkt);
            CPLErrorReset();
            warped.reset(GDALDataset::FromHandle(
                GDALAutoCreateWarpedVRT(GDALDataset::ToHandle(dataset.get()), nullptr, toWkt,
                                        GRA_NearestNeighbour, 0.125, nullptr)));
            CPLFree(toWkt);
            if (!warped) {
                return {MapProblem::CannotTransform,
                        TransformDetail(result.crs, request.target, QuietGdal::LastMessage())};
            }
            result.transformedTo = request.target;
        }
    }
    auto raster = std::make_shared<GdalRaster>(std::move(dataset), std::move(warped));
    result.bounds = raster->Info().bounds;
    result.raster = std::move(raster);
    map = std::move(result);
    return {};
}

// A DXF of AutoCAD 2007 or later (AC1021 on) holds its text in UTF-8
// whatever $DWGCODEPAGE says; the reader goes by the code page, so it is
// told. Looks at the header of a text DXF only.
bool IsUtf8Dxf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const auto at = head.find("$ACADVER");
    if (at == std::string::npos) {
        return false;
    }
    const auto version = head.find("AC1", at);
    if (version == std::string::npos || version > at + 64 || version + 6 > head.size()) {
        return false;
    }
    return head.compare(version, 6, "AC1021") >= 0 &&
           std::isdigit(static_cast<unsigned char>(head[version + 5]));
}

// Sets a configuration option of GDAL for this thread while it lives.
class ThreadOption {
public:
    ThreadOption(const char* key, const char* value) : key_(key)
    {
        const char* old = CPLGetThreadLocalConfigOption(key, nullptr);
        if (old != nullptr) {
            old_ = old;
        }
        CPLSetThreadLocalConfigOption(key, value);
    }
    ~ThreadOption() { CPLSetThreadLocalConfigOption(key_, old_ ? old_->c_str() : nullptr); }
    ThreadOption(const ThreadOption&) = delete;
    ThreadOption& operator=(const ThreadOption&) = delete;

private:
    const char* key_;
    std::optional<std::string> old_;
};

class GdalBackend final : public MapBackend {
public:
    BackendStatus Open(const BackendRequest& request, MapFile& map) override
    {
        RegisterOnce();
        const QuietGdal quiet;
        DatasetPtr dataset;
        if (const BackendStatus opened = OpenDataset(request, dataset);
            opened.problem != MapProblem::None) {
            return opened;
        }
        if (dataset->GetLayerCount() > 0 && request.vector) {
            const BackendStatus status = ReadVector(*dataset, request, map);
            const bool nothing =
                std::all_of(map.layers.begin(), map.layers.end(), [](const MapLayer& l) {
                    return l.lines.empty() && l.markers.empty() && l.texts.empty();
                });
            if (status.problem == MapProblem::None && nothing) {
                map = MapFile{};
                return {MapProblem::NoLayers, {}};
            }
            return status;
        }
        if (dataset->GetRasterCount() > 0 && request.raster) {
            return ReadRaster(std::move(dataset), request, map);
        }
        return {MapProblem::NoLayers, {}};
    }

    BackendStatus ReadLines(const BackendRequest& request, LineSink& sink) override
    {
        RegisterOnce();
        const QuietGdal quiet;
        BackendRequest vectorOnly = request;
        vectorOnly.vector = true;
        vectorOnly.raster = false;
        DatasetPtr dataset;
        if (const BackendStatus opened = OpenDataset(vectorOnly, dataset);
            opened.problem != MapProblem::None) {
            return opened;
        }
        if (dataset->GetLayerCount() == 0) {
            return {MapProblem::NoLayers, {}};
        }
        return StreamLines(*dataset, request, sink);
    }

private:
    static BackendStatus OpenDataset(const BackendRequest& request, DatasetPtr& opened)
    {
        unsigned flags = GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR;
        flags |= request.vector ? GDAL_OF_VECTOR : 0;
        flags |= request.raster ? GDAL_OF_RASTER : 0;
        const char* const* drivers = request.localOnly ? LocalDrivers().List() : nullptr;
        std::optional<ThreadOption> utf8;
        if (IsUtf8Dxf(request.path)) {
            utf8.emplace("DXF_ENCODING", "UTF-8");
        }
        DatasetPtr dataset(GDALDataset::FromHandle(
            GDALOpenEx(request.path.c_str(), flags, drivers, nullptr, nullptr)));
        if (!dataset) {
            if (request.localOnly) {
                // Say so when a format we leave out would take it; identifying
                // reads the file's first bytes only, it opens nothing it names.
                const std::string reason = QuietGdal::LastMessage();
                GDALDriverH driver =
                    GDALIdentifyDriverEx(request.path.c_str(), flags, nullptr, nullptr);
                if (driver != nullptr && RefersToOtherSources(GDALGetDescription(driver))) {
                    return {MapProblem::ReferringFormat, GDALGetDescription(driver)};
                }
                return {MapProblem::Unreadable, reason};
            }
            return {MapProblem::Unreadable, QuietGdal::LastMessage()};
        }
        // Probing the drivers on the way to the right one may leave errors behind.
        CPLErrorReset();
        opened = std::move(dataset);
        return {};
    }

    BackendStatus ParseCrs(const std::string& text, MapCrs& crs) override
    {
        RegisterOnce();
        const QuietGdal quiet;
        OGRSpatialReference srs;
        if (text.empty() ||
            srs.SetFromUserInput(text.c_str(),
                                 OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) !=
                OGRERR_NONE) {
            return {MapProblem::Unreadable, QuietGdal::LastMessage()};
        }
        crs = ToMapCrs(&srs);
        return {};
    }

    BackendStatus Write(const std::string& path, GisFormat format,
                        const FeatureSet& layers) override
    {
        RegisterOnce();
        const QuietGdal quiet;
        OGRSpatialReference srs;
        if (!layers.crs.Empty() || !layers.crs.name.empty()) {
            if (!ImportCrs(layers.crs, srs)) {
                return {MapProblem::Unreadable, QuietGdal::LastMessage()};
            }
        }
        return WriteGdalLayers(path, format, layers, srs.IsEmpty() ? nullptr : &srs);
    }
};

} // namespace

} // namespace quillane::maps

// The module's one entry, found by name when the module is loaded.
extern "C" __attribute__((visibility("default"))) quillane::maps::MapBackend* quillane_map_backend()
{
    static quillane::maps::GdalBackend backend;
    return &backend;
}

namespace quillane::maps {

} // namespace quillane::maps

// The map backend over GDAL/OGR and the module's entry: opens a map's
// dataset and hands it to the vector or raster reader, parses reference
// systems and writes GIS files. GDAL's headers are seen by this module's
// files alone.
#include "maps/MapBackend.h"
#include "maps/gdal/DxfInserts.h"
#include "maps/gdal/GpkgViews.h"
#include "maps/gdal/GdalReading.h"
#include "maps/gdal/GdalWriter.h"
#include "maps/gdal/GeoJsonLines.h"

#include <ogrsf_frmts.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

namespace quillane::maps::gdal {

namespace {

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

    BackendStatus OpenLines(const BackendRequest& request,
                            std::unique_ptr<LineReading>& reading) override
    {
        RegisterOnce();
        const QuietGdal quiet;
        // A GeoJSON file's lines by the module's own reader where it is sure
        // of the file, else by GDAL's. QUILLANE_MAPS_READER=gdal takes GDAL's
        // reading always, =own the module's or none (for comparing them).
        const char* const chosen = std::getenv("QUILLANE_MAPS_READER");
        const std::string_view mode = chosen != nullptr ? chosen : "";
        // Only GDAL's reading gives a feature's attributes.
        if (mode != "gdal" && request.field.empty()) {
            std::string why;
            BackendStatus status;
            switch (OpenGeoJsonLines(request, reading, status, why)) {
            case GeoJsonOutcome::Taken:
                return {};
            case GeoJsonOutcome::Refused:
                return status;
            case GeoJsonOutcome::NotTaken:
                if (mode == "own") {
                    return {MapProblem::Unreadable, "not taken by the streaming reader: " + why};
                }
                break;
            }
        }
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
        return OpenLineReading(std::move(dataset), request, IsUtf8Dxf(request.path), reading);
    }

private:
    // The GIS layer of that name of a vector map.
    BackendStatus OpenLayer(const BackendRequest& request, const std::string& layerName,
                            DatasetPtr& dataset, OGRLayer*& layer)
    {
        RegisterOnce();
        const QuietGdal quiet;
        BackendRequest vectorOnly = request;
        vectorOnly.vector = true;
        vectorOnly.raster = false;
        if (const BackendStatus opened = OpenDataset(vectorOnly, dataset);
            opened.problem != MapProblem::None) {
            return opened;
        }
        layer = dataset->GetLayerByName(layerName.c_str());
        if (layer == nullptr) {
            return {MapProblem::NoLayers, "no layer " + layerName};
        }
        return {};
    }

    static BackendStatus OpenDataset(const BackendRequest& request, DatasetPtr& opened)
    {
        unsigned flags = GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR;
        flags |= request.vector ? GDAL_OF_VECTOR : 0;
        flags |= request.raster ? GDAL_OF_RASTER : 0;
        const char* const* drivers = request.localOnly ? LocalDrivers().List() : nullptr;
        if (!request.localOnly && NamesTheNetwork(request.path)) {
            AllowNetwork();
        }
        std::optional<ThreadOption> utf8;
        if (IsUtf8Dxf(request.path)) {
            utf8.emplace("DXF_ENCODING", "UTF-8");
        }
        // A DXF whose inserts unfold past the budget, or a GeoPackage with
        // a view of more rows, is refused before GDAL unfolds or asks it.
        if (GDALDriverH driver = GDALIdentifyDriverEx(request.path.c_str(), flags, drivers, nullptr);
            driver != nullptr) {
            const std::string_view name = GDALGetDescription(driver);
            const MapLimit past = name == "DXF"    ? DxfInsertsPast(request.path, request.budget)
                                  : name == "GPKG" ? GpkgViewsPast(request.path, request.budget)
                                                   : MapLimit{};
            if (past) {
                CPLErrorReset();
                return {MapProblem::TooLarge, {}, past};
            }
        }
        CPLErrorReset();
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
        if (request.vector && dataset->GetDriver() != nullptr &&
            std::string_view(dataset->GetDriver()->GetDescription()) == "GeoJSON") {
            if (BackendStatus crs = CheckGeoJsonCrs(request.path, request.target);
                crs.problem != MapProblem::None) {
                return crs;
            }
        }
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

    BackendStatus TrueNorth(const MapCrs& crs, double x, double y, double& degrees) override
    {
        RegisterOnce();
        const QuietGdal quiet;
        OGRSpatialReference projected;
        if (!ImportCrs(crs, projected) || !projected.IsProjected()) {
            return {MapProblem::Unreadable, QuietGdal::LastMessage()};
        }
        OGRSpatialReference geographic;
        if (geographic.CopyGeogCSFrom(&projected) != OGRERR_NONE) {
            return {MapProblem::Unreadable, QuietGdal::LastMessage()};
        }
        geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        const TransformPtr inverse(OGRCreateCoordinateTransformation(&projected, &geographic));
        const TransformPtr forward(OGRCreateCoordinateTransformation(&geographic, &projected));
        if (!inverse || !forward) {
            return {MapProblem::CannotTransform, QuietGdal::LastMessage()};
        }
        // The meridian through the point: the point and one a little north
        // of it on the same longitude, in the projected system.
        double lon = x, lat = y;
        if (!inverse->Transform(1, &lon, &lat)) {
            return {MapProblem::CannotTransform, QuietGdal::LastMessage()};
        }
        double nx = lon, ny = lat + 1e-4;
        if (!forward->Transform(1, &nx, &ny)) {
            return {MapProblem::CannotTransform, QuietGdal::LastMessage()};
        }
        degrees = std::atan2(nx - x, ny - y) * 180.0 / std::numbers::pi;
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

    BackendStatus OpenWriting(const std::string& path, GisFormat format, const MapCrs& crs,
                              std::unique_ptr<LayerWriting>& writing) override
    {
        RegisterOnce();
        const QuietGdal quiet;
        OGRSpatialReference srs;
        if (!crs.Empty() || !crs.name.empty()) {
            if (!ImportCrs(crs, srs)) {
                return {MapProblem::Unreadable, QuietGdal::LastMessage()};
            }
        }
        return OpenGdalLayerWriting(path, format, srs.IsEmpty() ? nullptr : &srs, writing);
    }

    BackendStatus UnionAreas(const std::vector<MapArea>& areas,
                             std::vector<MergedArea>& merged) override
    {
        RegisterOnce();
        return UnionGdalAreas(areas, merged);
    }

    BackendStatus ReadFieldNames(const BackendRequest& request, const std::string& layerName,
                                 std::vector<std::string>& names) override
    {
        OGRLayer* layer = nullptr;
        DatasetPtr dataset;
        if (const BackendStatus status = OpenLayer(request, layerName, dataset, layer);
            status.problem != MapProblem::None) {
            return status;
        }
        const OGRFeatureDefn* defn = layer->GetLayerDefn();
        names.clear();
        for (int i = 0; i < defn->GetFieldCount(); ++i) {
            names.emplace_back(defn->GetFieldDefn(i)->GetNameRef());
        }
        return {};
    }

    BackendStatus ReadFieldValue(const BackendRequest& request, const std::string& layerName,
                                 std::int64_t fid, const std::string& field, std::string& value,
                                 bool& null) override
    {
        OGRLayer* layer = nullptr;
        DatasetPtr dataset;
        if (const BackendStatus status = OpenLayer(request, layerName, dataset, layer);
            status.problem != MapProblem::None) {
            return status;
        }
        const int index = layer->GetLayerDefn()->GetFieldIndex(field.c_str());
        if (index < 0) {
            return {MapProblem::NoField, field + " on layer " + layerName};
        }
        const std::unique_ptr<OGRFeature> feature(layer->GetFeature(fid));
        if (!feature) {
            return {MapProblem::NoField, "feature " + std::to_string(fid) + " on layer " + layerName};
        }
        null = !feature->IsFieldSetAndNotNull(index);
        value = null ? std::string() : feature->GetFieldAsString(index);
        return {};
    }
};

} // namespace

} // namespace quillane::maps::gdal

// The module's one entry, found by name when the module is loaded.
extern "C" __attribute__((visibility("default"))) quillane::maps::MapBackend* quillane_map_backend()
{
    // The network goes off as the module loads, before any map is read.
    quillane::maps::gdal::RegisterOnce();
    static quillane::maps::gdal::GdalBackend backend;
    return &backend;
}

// Helpers shared by the GDAL module's readers, writer and backend.
#include "maps/gdal/GdalSupport.h"

#include <cpl_http.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <mutex>

namespace quillane::maps::gdal {

namespace {

// Every request GDAL would make over HTTP (a GeoJSON "crs" of type "link",
// a GML's schema, a WFS) fails here without a connection: maps come from
// other offices, and opening one must not tell anyone, or wait on anyone.
CPLHTTPResult* RefuseRequest(const char* url, CSLConstList options, GDALProgressFunc, void*,
                             CPLHTTPFetchWriteFunc, void*, void*)
{
    auto* result = static_cast<CPLHTTPResult*>(CPLCalloc(1, sizeof(CPLHTTPResult)));
    // A request to close persistent connections asks for no network.
    if (CSLFetchNameValue(options, "CLOSE_PERSISTENT") != nullptr) {
        return result;
    }
    result->nStatus = 1;
    result->pszErrBuf =
        CPLStrdup((std::string("the program reads no map from the network: ") + url).c_str());
    CPLError(CE_Failure, CPLE_AppDefined, "%s", result->pszErrBuf);
    return result;
}

// Whether RegisterOnce put RefuseRequest in place (a process of our own).
bool refusing = false;

} // namespace

void RegisterOnce()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        // Reading a map never writes beside it (no .aux.xml of statistics).
        CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
        // Nor reaches the network: PROJ fetches no grids (a transformation
        // is the same on every computer and offline), and GDAL's HTTP
        // requests are refused process-wide until a name the user typed
        // as a source of any kind asks for them (AllowNetwork). Only in a
        // process of our own: in a program that had GDAL going before the
        // module came (QGIS), its own web layers stay its own business.
        if (GDALGetDriverCount() == 0) {
            CPLSetConfigOption("PROJ_NETWORK", "OFF");
            OSRSetPROJEnableNetwork(FALSE);
            CPLHTTPSetFetchCallback(&RefuseRequest, nullptr);
            refusing = true;
        }
        GDALAllRegister();
    });
}

bool NamesTheNetwork(std::string_view name)
{
    if (name.find("://") != std::string_view::npos) {
        return true;
    }
    static constexpr std::string_view kNetworkFiles[] = {"/vsicurl",  "/vsis3",     "/vsigs",
                                                         "/vsiaz",    "/vsiadls",   "/vsioss",
                                                         "/vsiswift", "/vsiwebhdfs"};
    for (const std::string_view prefix : kNetworkFiles) {
        if (name.substr(0, prefix.size()) == prefix) {
            return true;
        }
    }
    // A data source name, "WFS:..." or "OAPIF:...".
    const auto colon = name.find(':');
    return colon != std::string_view::npos && colon >= 2 &&
           std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
           });
}

void AllowNetwork()
{
    RegisterOnce();
    static std::once_flag allowed;
    std::call_once(allowed, [] {
        if (refusing) {
            CPLHTTPSetFetchCallback(nullptr, nullptr);
        }
    });
}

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
    // The match is exact and case-sensitive against the driver's short name, and a driver missing
    // from the list counts as local.
    return std::find(std::begin(kReferring), std::end(kReferring), driver) != std::end(kReferring);
}

const CPLStringList& LocalDrivers()
{
    // Built at the first call and kept for the life of the program, so drivers registered later do
    // not get in.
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

bool NoSystem(const OGRSpatialReference* srs)
{
    if (srs == nullptr || srs->IsEmpty()) {
        return true;
    }
    const char* name = srs->GetName();
    // A system that carries an authority code is a real one whatever its name, so the two
    // placeholder names count only without a code.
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
    // The text is allocated by GDAL and is freed here whether or not the export worked; CPLFree
    // accepts null.
    CPLFree(wkt);
    crs.geographic = srs->IsGeographic() != 0;
    if (srs->IsProjected() || srs->IsLocal()) {
        // GetLinearUnits gives metres for one unit, so a system in kilometres gives 1000.
        crs.metresPerUnit = srs->GetLinearUnits(nullptr);
    }
    const char* authority = srs->GetAuthorityName(nullptr);
    const char* code = srs->GetAuthorityCode(nullptr);
    if (authority != nullptr && code != nullptr) {
        crs.name = std::string(authority) + ":" + code;
    } else {
        // AutoIdentifyEPSG writes the code it finds into the object it is called on, so it works
        // on a copy and the layer's own system stays as it was. When no code is found, the name is
        // the whole WKT.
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
    // The limitations keep GDAL from taking the text as a file name or a web address to fetch the
    // system from.
    if (srs.SetFromUserInput(text.c_str(),
                             OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) !=
        OGRERR_NONE) {
        return false;
    }
    // Makes x the easting or longitude. Without it EPSG:4326 would expect latitude first and the
    // coordinates would be swapped.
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

bool MakeTransform(const OGRSpatialReference* from, const MapCrs& target, TransformPtr& transform,
                   BackendStatus& status)
{
    // True with `transform` still null means the coordinates can be used as they are, so callers
    // test the pointer as well as the result.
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
    // The layer's system is const and may have another axis order, so a copy is put in the same
    // x-first order as the target.
    OGRSpatialReference source(*from);
    source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // Clears older messages, so that the reason reported below belongs to this transformation.
    CPLErrorReset();
    transform.reset(OGRCreateCoordinateTransformation(&source, &to));
    if (!transform) {
        status = {MapProblem::CannotTransform,
                  TransformDetail(ToMapCrs(from), target, QuietGdal::LastMessage())};
        return false;
    }
    return true;
}

} // namespace quillane::maps::gdal

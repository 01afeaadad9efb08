// What the GDAL module's readers, writer and backend share: datasets and
// transformations held by smart pointers, GDAL kept quiet and registered
// once, reference systems to and from the program's own form, and the
// drivers a local file may be opened with. Seen inside the module only.
#pragma once

#include "maps/MapBackend.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillane::maps::gdal {

struct DatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

struct TransformDeleter {
    void operator()(OGRCoordinateTransformation* t) const
    {
        OGRCoordinateTransformation::DestroyCT(t);
    }
};
using TransformPtr = std::unique_ptr<OGRCoordinateTransformation, TransformDeleter>;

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

// GDAL's drivers registered, the first time only, with the network off
// (no HTTP request of GDAL's, no grid fetched by PROJ).
void RegisterOnce();

// GDAL's HTTP requests allowed from now on in this process: for a name
// that the user gave as a source of any kind (a URL typed with
// --any-map-source), never for a local file's own references.
void AllowNetwork();
// Whether `name` itself is on the network: a URL, a GDAL network file
// (/vsicurl/, /vsis3/, ...) or a data source name ("WFS:...").
bool NamesTheNetwork(std::string_view name);

// Formats whose files name other sources, which may be URLs, devices or
// databases: not opened from a name that must be a local file.
bool RefersToOtherSources(std::string_view driver);

// The drivers a local-only name may be opened with: every registered one
// but those that refer to other sources.
const CPLStringList& LocalDrivers();

// No system: none given, or one of the two that a GeoPackage writes for a
// layer created without one.
bool NoSystem(const OGRSpatialReference* srs);

MapCrs ToMapCrs(const OGRSpatialReference* srs);

// `srs` from the program's form of a system (its WKT, else its name), in
// GIS axis order. False when GDAL does not know it.
bool ImportCrs(const MapCrs& crs, OGRSpatialReference& srs);

// "FROM -> TO: reason", for a transformation that could not be made.
std::string TransformDetail(const MapCrs& from, const MapCrs& to, const std::string& reason);

// A transformation from the layer's system into the target; none when none
// is needed. False when one is needed and cannot be made.
bool MakeTransform(const OGRSpatialReference* from, const MapCrs& target, TransformPtr& transform,
                   BackendStatus& status);

} // namespace quillane::maps::gdal

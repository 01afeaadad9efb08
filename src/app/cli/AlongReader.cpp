#include "app/cli/AlongReader.h"

#include "app/cli/Commands.h"
#include "tool/F_Main.h"

#include <algorithm>

#ifdef QUILLANE_HAVE_GDAL
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <mutex>
#endif

namespace quillane::cli {

#ifndef QUILLANE_HAVE_GDAL

bool AlongReadingAvailable()
{
    return false;
}

AlongLines ReadAlongFile(const std::string& path, const std::vector<std::string>&)
{
    throw CommandError(path + ": reading lines from CAD and GIS files is not available in this "
                              "build of quillane (it was built without GDAL)");
}

#else

namespace {

std::string LayerList(const std::vector<std::string>& layers)
{
    std::string list;
    for (const auto& name : layers) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

struct DatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};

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

// Turns the geometries of one file into lines, part by part.
class LineCollector {
public:
    explicit LineCollector(AlongLines& result) : result_(result) {}

    // The lines of `geometry`; false when it gave none.
    bool Add(const OGRGeometry& geometry, const std::string& source)
    {
        const auto before = result_.lines.size();
        AddParts(geometry, source);
        return result_.lines.size() > before;
    }

private:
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
            // Points and anything else without a length.
            break;
        }
    }

    // The vertices in order, Z and M left out. A closed ring keeps its last
    // vertex, so the legend runs round to the start again.
    void AddLine(const OGRSimpleCurve& curve, const std::string& source)
    {
        LineToPick line{source, {}};
        line.points.reserve(static_cast<std::size_t>(curve.getNumPoints()));
        for (int i = 0; i < curve.getNumPoints(); ++i) {
            line.points.push_back({curve.getX(i), curve.getY(i)});
        }
        // A line whose vertices are all one position is passed over.
        const std::size_t distinct = DistinctPointCount(line);
        if (distinct < 2) {
            return;
        }
        if (distinct > static_cast<std::size_t>(tool::F_Main::kMaxPoints)) {
            throw CommandError(source + ": has " + std::to_string(distinct) +
                               " vertices; one legend line takes at most " +
                               std::to_string(tool::F_Main::kMaxPoints));
        }
        result_.lines.push_back(std::move(line));
    }

    AlongLines& result_;
};

// The DXF driver puts every entity into one layer and its CAD layer into a
// field; the GIS formats have real layers.
bool LayerIsAField(const GDALDataset& dataset)
{
    const auto* driver = const_cast<GDALDataset&>(dataset).GetDriver();
    return driver != nullptr && std::string_view(driver->GetDescription()) == "DXF";
}

} // namespace

bool AlongReadingAvailable()
{
    return true;
}

AlongLines ReadAlongFile(const std::string& path, const std::vector<std::string>& layers)
{
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
    const QuietGdal quiet;

    VSIStatBufL status;
    if (VSIStatL(path.c_str(), &status) != 0) {
        throw CommandError(path + ": no such file");
    }
    const std::unique_ptr<GDALDataset, DatasetCloser> dataset(GDALDataset::FromHandle(
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
    if (!dataset) {
        const std::string reason = QuietGdal::LastMessage();
        throw CommandError(path + ": cannot be read as a CAD or GIS file of lines" +
                           (reason.empty() ? std::string() : " (" + reason + ")"));
    }
    // Probing the drivers on the way to the right one may leave errors behind.
    CPLErrorReset();

    const auto wanted = [&layers](const std::string& name) {
        return layers.empty() || std::find(layers.begin(), layers.end(), name) != layers.end();
    };
    const bool layerField = LayerIsAField(*dataset);
    const bool nameLayers = dataset->GetLayerCount() > 1;

    AlongLines result;
    LineCollector collector(result);
    for (OGRLayer* layer : dataset->GetLayers()) {
        const std::string layerName = layer->GetName();
        if (!layerField && !wanted(layerName)) {
            continue;
        }
        const int fieldIndex = layerField ? layer->GetLayerDefn()->GetFieldIndex("Layer") : -1;
        const std::string prefix =
            path + ": " + (nameLayers ? "layer " + layerName + ", " : std::string()) + "feature ";
        GIntBig ordinal = 0;
        layer->ResetReading();
        for (const auto& feature : *layer) {
            const GIntBig number = feature->GetFID() != OGRNullFID ? feature->GetFID() : ordinal;
            ++ordinal;
            if (layerField &&
                !wanted(fieldIndex >= 0 ? feature->GetFieldAsString(fieldIndex) : "")) {
                continue;
            }
            const OGRGeometry* geometry = feature->GetGeometryRef();
            if (geometry == nullptr || !collector.Add(*geometry, prefix + std::to_string(number))) {
                ++result.passedOver;
            }
        }
        if (CPLGetLastErrorType() >= CE_Failure) {
            throw CommandError(path + ": cannot be read to its end (" + QuietGdal::LastMessage() +
                               ")");
        }
    }
    if (result.lines.empty()) {
        throw CommandError(path + ": holds no line" +
                           (layers.empty() ? std::string() : " on layer " + LayerList(layers)));
    }
    return result;
}

#endif

} // namespace quillane::cli

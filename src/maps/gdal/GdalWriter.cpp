// GeoPackage and Shapefile through OGR (GeoJSON the program writes itself,
// maps/GeoJsonWriter.h). Lines and arcs go to one layer, points to another
// and texts to a third. A GeoPackage keeps arcs as circular strings
// and carries the layers' styles in its layer_styles table, which QGIS
// applies when it opens a layer.
#include "maps/gdal/GdalWriter.h"
#include "maps/gdal/GdalSupport.h"
#include "maps/gdal/GpkgRTree.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>
#include <tuple>

namespace quillane::maps::gdal {

namespace {

// Copies GDAL's message into a string at once, because the next GDAL error overwrites that buffer.
// Call it straight after the failing call; the fallback serves when GDAL left no text.
std::string LastMessage(std::string_view fallback)
{
    const char* message = CPLGetLastErrorMsg();
    return message != nullptr && *message != '\0' ? std::string(message) : std::string(fallback);
}

const char* DriverName(GisFormat format)
{
    // Whatever is not GeoPackage falls through to the Shapefile driver, so Open turns other
    // formats away before it asks for a name.
    return format == GisFormat::GeoPackage ? "GPKG" : "ESRI Shapefile";
}

// Picks a layer's name in Open. The features themselves are sorted by their shape in Write.
enum class Role { Lines, Marks, Texts };

// The fields of every layer, in order; size and text on those that hold them.
struct FieldIndexes {
    int legend, kind, curve, mag, part, pattern, style1, style2, layer, layerName;
    int sourceFile, sourceLayer, sourceFeatures, kindValue;
    // A layer made without this column keeps -1, and Write tests for that before it sets the
    // value. The same goes for text.
    int size = -1;
    int text = -1;
};

// Makes the layers of one dataset with the same columns. It borrows the dataset and the system, so
// it must not outlive either; Open uses it as a local.
class LayerMaker {
public:
    LayerMaker(GDALDataset& dataset, GisFormat format, const OGRSpatialReference* srs)
        : dataset_(dataset), format_(format), srs_(srs)
    {
    }

    // Creates the layer, then its columns, and fills `fields` with their positions. It returns
    // null if the layer or a requested column fails. The dataset owns the returned layer, so the
    // caller must not free it.
    OGRLayer* Make(const std::string& name, OGRwkbGeometryType type, bool withSize, bool withText,
                   FieldIndexes& fields)
    {
        CPLStringList options;
        if (format_ == GisFormat::Shapefile) {
            options.SetNameValue("ENCODING", "UTF-8"); // a .cpg saying so
        }
        if (format_ == GisFormat::GeoPackage) {
            // Built in one go once the features are in (GpkgRTree.h).
            options.SetNameValue("SPATIAL_INDEX", "NO");
        }
        OGRLayer* layer = dataset_.CreateLayer(name.c_str(), const_cast<OGRSpatialReference*>(srs_),
                                               type, options.List());
        if (layer == nullptr) {
            return nullptr;
        }
        // Asks the layer for the position by name rather than counting the calls. A driver that
        // stored the column under another name therefore gives -1, just as a failed creation does.
        const auto add = [&](const char* field, OGRFieldType fieldType, int width) {
            OGRFieldDefn definition(field, fieldType);
            if (width > 0) {
                definition.SetWidth(width);
            }
            if (layer->CreateField(&definition) != OGRERR_NONE) {
                return -1;
            }
            return layer->GetLayerDefn()->GetFieldIndex(field);
        };
        // A DBF character field holds at most 254 bytes, so Shapefile text columns take the full
        // width. Zero means that no width is set, which leaves GeoPackage text unbounded.
        const int text = format_ == GisFormat::Shapefile ? 254 : 0;
        // DBF column names end at 10 characters, and `layer_name` and `kind_value` use all 10. A
        // longer name would be cut by the Shapefile driver, the lookup by full name would miss it,
        // and Make would return null.
        fields.legend = add("legend", OFTInteger, 0);
        fields.kind = add("kind", OFTString, text);
        fields.curve = add("curve", OFTInteger, 0);
        fields.mag = add("mag", OFTInteger, 0);
        fields.part = add("part", OFTString, text);
        fields.pattern = add("pattern", OFTString, text);
        fields.style1 = add("style1", OFTInteger, 0);
        fields.style2 = add("style2", OFTInteger, 0);
        fields.layer = add("layer", OFTInteger, 0);
        fields.layerName = add("layer_name", OFTString, text);
        fields.sourceFile = add("src_file", OFTString, text);
        fields.sourceLayer = add("src_layer", OFTString, text);
        fields.sourceFeatures = add("src_fids", OFTString, text);
        fields.kindValue = add("kind_value", OFTString, text);
        if (withSize) {
            fields.size = add("size", OFTReal, 0);
        }
        if (withText) {
            fields.text = add("text", OFTString, text);
        }
        for (const int index :
             {fields.legend, fields.kind, fields.curve, fields.mag, fields.part, fields.pattern,
              fields.style1, fields.style2, fields.layer, fields.layerName, fields.sourceFile,
              fields.sourceLayer, fields.sourceFeatures, fields.kindValue}) {
            if (index < 0) {
                return nullptr;
            }
        }
        // These two are checked apart from the rest because -1 is their proper value when the
        // layer was not asked to have them.
        if ((withSize && fields.size < 0) || (withText && fields.text < 0)) {
            return nullptr;
        }
        return layer;
    }

private:
    GDALDataset& dataset_;
    GisFormat format_;
    const OGRSpatialReference* srs_;
};

// A line or arc as the one piece of a compound curve. QGIS (3.22) takes a
// layer of GeoPackage's generic CURVE type for one without geometry and
// draws none of it; a COMPOUNDCURVE layer it draws, and there each feature
// must be a compound curve.
std::unique_ptr<OGRGeometry> InCompoundCurve(std::unique_ptr<OGRCurve> piece)
{
    auto compound = std::make_unique<OGRCompoundCurve>();
    // The compound curve takes the piece over only on success. Until then the unique_ptr still
    // owns it, so the fallback can return it, and release() must come after the check or the piece
    // would be freed twice.
    if (compound->addCurveDirectly(piece.get()) != OGRERR_NONE) {
        return piece; // a piece that no curve can hold is written as it is
    }
    piece.release();
    return compound;
}

// Builds the OGR geometry for one feature. With `curves` set, lines and arcs both come out as
// compound curves to match the layer's type; otherwise arcs are flattened, and only there does
// `tolerance` count.
std::unique_ptr<OGRGeometry> GeometryOf(const Feature& feature, bool curves, double tolerance)
{
    switch (feature.shape) {
    case FeatureShape::Line: {
        auto line = std::make_unique<OGRLineString>();
        // The false skips zeroing the new points, since the loop below sets each one.
        line->setNumPoints(static_cast<int>(feature.points.size()), false);
        for (std::size_t i = 0; i < feature.points.size(); ++i) {
            line->setPoint(static_cast<int>(i), feature.points[i].x, feature.points[i].y);
        }
        if (curves) {
            return InCompoundCurve(std::move(line));
        }
        return line;
    }
    case FeatureShape::Arc: {
        if (curves) {
            // Start, middle and end; a full turn as start, opposite point, start.
            const auto at = [&](double angle) {
                // The radius is used by its absolute value, so a negative one does not move the
                // point to the other side of the centre.
                return OGRPoint(feature.center.x + std::abs(feature.radius) * std::cos(angle),
                                feature.center.y + std::abs(feature.radius) * std::sin(angle));
            };
            auto arc = std::make_unique<OGRCircularString>();
            const OGRPoint start = at(feature.startAngle);
            // The middle point lies at half the sweep and so fixes which way the arc bends. Centre
            // (0,0), radius 2, start 0 and sweep pi give (2,0), (0,2), (-2,0); a sweep of -pi
            // would pass through (0,-2) instead.
            const OGRPoint middle = at(feature.startAngle + feature.sweep / 2.0);
            const OGRPoint end = at(feature.startAngle + feature.sweep);
            arc->addPoint(&start);
            arc->addPoint(&middle);
            arc->addPoint(&end);
            return InCompoundCurve(std::move(arc));
        }
        auto line = std::make_unique<OGRLineString>();
        for (const MapPoint& p : ArcPoints(feature.center, feature.radius, feature.startAngle,
                                           feature.sweep, tolerance)) {
            line->addPoint(p.x, p.y);
        }
        return line;
    }
    case FeatureShape::Point:
    case FeatureShape::Text:
        break;
    }
    // Points and texts use only their first position. A feature without one gets a default
    // MapPoint, so the result is never null.
    const MapPoint p = feature.points.empty() ? MapPoint{} : feature.points.front();
    return std::make_unique<OGRPoint>(p.x, p.y);
}

// Fills the columns that all three layers share. Size and text are left to Write, as they depend
// on the feature's shape. `fields` must belong to the layer `out` was made for.
void SetAttributes(OGRFeature& out, const FieldIndexes& fields, const FeatureAttributes& a)
{
    out.SetField(fields.legend, a.legend);
    out.SetField(fields.kind, a.kind.c_str());
    // Unknown for geometry that keeps no source: left null.
    if (a.curve >= 0) {
        out.SetField(fields.curve, a.curve);
    } else {
        out.SetFieldNull(fields.curve);
    }
    // Unlike the curve number, zero counts as unknown here: curve 0 is stored as 0, but mag 0
    // becomes null.
    if (a.mag > 0) {
        out.SetField(fields.mag, a.mag);
    } else {
        out.SetFieldNull(fields.mag);
    }
    out.SetField(fields.part, a.part.c_str());
    out.SetField(fields.pattern, a.pattern.c_str());
    out.SetField(fields.style1, a.style1);
    out.SetField(fields.style2, a.style2);
    out.SetField(fields.layer, a.layer);
    out.SetField(fields.layerName, a.layerName.c_str());
    out.SetField(fields.sourceFile, a.sourceFile.c_str());
    out.SetField(fields.sourceLayer, a.sourceLayer.c_str());
    out.SetField(fields.sourceFeatures, a.sourceFeatures.c_str());
    out.SetField(fields.kindValue, a.kindValue.c_str());
}

// QGIS reads a layer's default style from this table (the columns QGIS
// itself creates).
bool WriteStyles(GDALDataset& dataset,
                 const std::vector<std::pair<std::string, const LayerStyle*>>& styles)
{
    // A table without geometry. Finish calls this only for a GeoPackage, and only with layers that
    // were kept, so no row names a deleted layer.
    OGRLayer* table = dataset.CreateLayer("layer_styles", nullptr, wkbNone, nullptr);
    if (table == nullptr) {
        return false;
    }
    const char* textColumns[] = {"f_table_catalog", "f_table_schema",
                                 "f_table_name",    "f_geometry_column",
                                 "styleName",       "styleQML",
                                 "styleSLD",        "description",
                                 "owner",           "ui"};
    for (const char* column : textColumns) {
        OGRFieldDefn definition(column, OFTString);
        if (table->CreateField(&definition) != OGRERR_NONE) {
            return false;
        }
    }
    OGRFieldDefn useAsDefault("useAsDefault", OFTInteger);
    // The subtype makes the column a BOOLEAN in the GeoPackage instead of a plain integer.
    useAsDefault.SetSubType(OFSTBoolean);
    OGRFieldDefn updateTime("update_time", OFTDateTime);
    if (table->CreateField(&useAsDefault) != OGRERR_NONE ||
        table->CreateField(&updateTime) != OGRERR_NONE) {
        return false;
    }
    for (const auto& [layerName, style] : styles) {
        // A feature takes its set of fields from the definition when it is constructed, so the
        // rows can only be made once every column exists.
        OGRFeature row(table->GetLayerDefn());
        row.SetField("f_table_catalog", "");
        row.SetField("f_table_schema", "");
        row.SetField("f_table_name", layerName.c_str());
        // The GeoPackage driver's default name for the geometry column. LayerMaker sets no other
        // name; if it ever does, this must change with it or the style will not match its layer.
        row.SetField("f_geometry_column", "geom");
        row.SetField("styleName", style->name.c_str());
        row.SetField("styleQML", style->qml.c_str());
        row.SetField("styleSLD", style->sld.c_str());
        // Marks the row as the style to apply on opening, rather than one merely offered for the
        // layer.
        row.SetField("useAsDefault", 1);
        row.SetField("description", "Quillane");
        row.SetField("owner", "");
        row.SetField("ui", "");
        if (table->CreateFeature(&row) != OGRERR_NONE) {
            return false;
        }
    }
    return true;
}


// A file held open while its features come, in one transaction where the
// format has them. Every layer is made at the start and those left empty
// go at the end, so that the layers stand in the same order whatever came
// first.
class GdalLayerWriting final : public LayerWriting {
public:
    GdalLayerWriting() = default;
    // A file left unfinished is closed without a word: it is scratch.
    ~GdalLayerWriting() override
    {
        // The dataset is closed here and not left to the member's own destructor, so that closing
        // happens while the guard is alive. After a completed Finish there is nothing left to
        // close.
        const QuietGdal quiet;
        dataset_.reset();
    }
    GdalLayerWriting(const GdalLayerWriting&) = delete;
    GdalLayerWriting& operator=(const GdalLayerWriting&) = delete;

    // Must succeed before Write or Finish is called, as both use the dataset and layer pointers
    // without checking them. On failure the object is only fit to be destroyed.
    BackendStatus Open(const std::string& path, GisFormat format, const OGRSpatialReference* srs)
    {
        const QuietGdal quiet;
        format_ = format;
        if (format != GisFormat::GeoPackage && format != GisFormat::Shapefile) {
            return {MapProblem::NotAvailable, "GeoJSON is not written through GDAL"};
        }
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(DriverName(format));
        if (driver == nullptr) {
            return {MapProblem::NotAvailable, std::string(DriverName(format)) + " is not available"};
        }
        // A Shapefile dataset is its folder, one file set a layer.
        const std::string datasetPath =
            format == GisFormat::Shapefile ? std::filesystem::path(path).parent_path().string()
                                           : path;
        // No raster size, no bands and no pixel type: this is how GDAL is asked for a dataset that
        // holds only vector layers.
        dataset_.reset(driver->Create(datasetPath.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!dataset_) {
            return {MapProblem::WriteFailed, LastMessage("cannot create the file")};
        }
        // Decides both the type of the lines layer below and the geometries Write makes, which
        // have to agree. Shapefile has no curve types, so its arcs become line strings.
        curves_ = format == GisFormat::GeoPackage;

        // A Shapefile holds one layer a file: the marks and texts go beside it.
        const std::string stem = std::filesystem::path(path).stem().string();
        // For a Shapefile at /out/plan.shp the dataset is /out and the layers are plan, plan_marks
        // and plan_texts. In a GeoPackage the names are fixed, whatever the file is called.
        const auto layerName = [&](Role role) -> std::string {
            if (format == GisFormat::Shapefile) {
                return role == Role::Lines   ? stem
                       : role == Role::Marks ? stem + "_marks"
                                             : stem + "_texts";
            }
            return role == Role::Lines   ? "lines"
                   : role == Role::Marks ? "marks"
                                         : "texts";
        };
        // The order is lines, marks, texts; Finish picks the names for the styles by these
        // positions.
        names_ = {layerName(Role::Lines), layerName(Role::Marks), layerName(Role::Texts)};

        // A GeoPackage layer without a system would be GDAL's "Undefined
        // geographic SRS" (srs_id 0, degrees), which readers take for
        // longitude and latitude; a drawing is flat, so it is the undefined
        // Cartesian one (srs_id -1). A Shapefile without a .prj says nothing.
        OGRSpatialReference undefined;
        if (srs == nullptr && format == GisFormat::GeoPackage) {
            undefined.SetLocalCS("Undefined Cartesian SRS");
            srs = &undefined;
        }
        LayerMaker maker(*dataset_, format, srs);
        lines_ = maker.Make(names_[0], curves_ ? wkbCompoundCurve : wkbLineString, false, false,
                            lineFields_);
        // If the lines layer failed, the others are not tried, so GDAL's last message is still the
        // one about that failure.
        if (lines_ != nullptr) {
            marks_ = maker.Make(names_[1], wkbPoint, true, false, markFields_);
            texts_ = maker.Make(names_[2], wkbPoint, true, true, textFields_);
        }
        if (lines_ == nullptr || marks_ == nullptr || texts_ == nullptr) {
            return {MapProblem::WriteFailed, LastMessage("cannot create its layers")};
        }
        // A format without transactions refuses this, which is not an error: features are then
        // written directly and Finish skips the commit. For a GeoPackage, one transaction saves
        // SQLite a commit for each feature.
        transaction_ = dataset_->StartTransaction() == OGRERR_NONE;
        return {};
    }

    // May be called many times, each chunk bringing its own attributes and arc tolerance. It stops
    // at the first feature that fails, and those before it have already been handed to GDAL.
    BackendStatus Write(const FeatureSet& chunk) override
    {
        const QuietGdal quiet;
        for (const Feature& feature : chunk.features) {
            // Lines and arcs keep these defaults. The layer, its field positions and its box list
            // must be switched together, since a position is only valid for the layer it came
            // from.
            OGRLayer* layer = lines_;
            const FieldIndexes* fields = &lineFields_;
            std::vector<RTreeEntry>* boxes = &lineBoxes_;
            if (feature.shape == FeatureShape::Point) {
                layer = marks_;
                fields = &markFields_;
                boxes = &markBoxes_;
                // Finish reads this flag to decide whether the layer stays, so it also guards the
                // use of the layer pointer there.
                hasMarks_ = true;
            } else if (feature.shape == FeatureShape::Text) {
                layer = texts_;
                fields = &textFields_;
                boxes = &textBoxes_;
                hasTexts_ = true;
            }
            OGRFeature out(layer->GetLayerDefn());
            // The feature holds a key into this chunk's own attributes, not a copy of them. at()
            // throws on a key that is not there.
            SetAttributes(out, *fields, chunk.attributes.at(feature.attributes));
            if (fields->size >= 0 &&
                (feature.shape == FeatureShape::Point || feature.shape == FeatureShape::Text)) {
                out.SetField(fields->size, feature.size);
            }
            if (fields->text >= 0 && feature.shape == FeatureShape::Text) {
                out.SetField(fields->text, feature.text.c_str());
            }
            // SetGeometryDirectly takes ownership of the geometry, hence the release().
            out.SetGeometryDirectly(GeometryOf(feature, curves_, chunk.arcTolerance).release());
            // CreateFeature also puts the new row's id into `out`. The index entry below needs
            // that id, so it can only be made after this call.
            if (layer->CreateFeature(&out) != OGRERR_NONE) {
                return {MapProblem::WriteFailed, LastMessage("cannot write a feature")};
            }
            // The boxes of each GeoPackage layer's features, for its spatial index.
            if (format_ == GisFormat::GeoPackage) {
                // The geometry still belongs to `out`. Empty ones are passed over because they
                // have no box to index.
                if (const OGRGeometry* geometry = out.GetGeometryRef();
                    geometry != nullptr && !geometry->IsEmpty()) {
                    OGREnvelope envelope;
                    // For a circular string this is the extent of the curve itself, not just of
                    // its three points, so a bulging arc is still found by its whole area.
                    geometry->getEnvelope(&envelope);
                    boxes->push_back(RTreeEntryOf(out.GetFID(), envelope));
                }
            }
        }
        return {};
    }

    // Completes the file in a fixed order: layer names, removal of unused layers, spatial indexes,
    // styles, commit, close. Call it once, after the last Write, because it empties the box lists
    // and closes the dataset. `head` supplies only the styles.
    BackendStatus Finish(const std::vector<std::pair<std::int32_t, std::string>>& layerNames,
                         const FeatureSet& head) override
    {
        const QuietGdal quiet;
        // With no names to put on, the step is skipped altogether. That is how a Shapefile gets
        // through, since NameLayers refuses any format but GeoPackage.
        if (!layerNames.empty() && !NameLayers(layerNames)) {
            return {MapProblem::WriteFailed, LastMessage("cannot name the features' layers")};
        }
        // Layers that nothing came to go, the last first.
        for (const auto& [layer, used] : {std::pair{texts_, hasTexts_}, {marks_, hasMarks_}}) {
            // Only texts and marks are in this list; the lines layer stays even when it is empty.
            if (used) {
                continue;
            }
            // DeleteLayer wants a position, which changes as layers go, so it is looked up afresh
            // by pointer each time.
            for (int i = 0; i < dataset_->GetLayerCount(); ++i) {
                if (dataset_->GetLayer(i) == layer) {
                    if (dataset_->DeleteLayer(i) != OGRERR_NONE) {
                        return {MapProblem::WriteFailed, LastMessage("cannot remove an empty layer")};
                    }
                    // The layer object is gone now and the positions have shifted, so the search
                    // must not go on. Later steps skip this layer by its flag and do not touch the
                    // pointer.
                    break;
                }
            }
        }
        if (format_ == GisFormat::GeoPackage) {
            for (auto& [layer, entries, used] :
                 {std::tuple{lines_, &lineBoxes_, true}, {marks_, &markBoxes_, hasMarks_},
                  {texts_, &textBoxes_, hasTexts_}}) {
                if (!used) {
                    continue;
                }
                // Index entries carry row ids, so this waits until all features are in. The boxes
                // are moved out rather than copied, which leaves the list unusable for a second
                // call.
                if (!WriteGpkgRTree(*dataset_, layer->GetName(), layer->GetGeometryColumn(),
                                    layer->GetFIDColumn(), std::move(*entries))) {
                    return {MapProblem::WriteFailed, LastMessage("cannot write the spatial index")};
                }
            }
            // The list only points at the styles inside `head`, which must stay alive until
            // WriteStyles returns.
            std::vector<std::pair<std::string, const LayerStyle*>> styles{
                {names_[0], &head.lineStyle}};
            if (hasMarks_) {
                styles.emplace_back(names_[1], &head.markStyle);
            }
            if (hasTexts_) {
                styles.emplace_back(names_[2], &head.textStyle);
            }
            if (!WriteStyles(*dataset_, styles)) {
                return {MapProblem::WriteFailed, LastMessage("cannot write the layer styles")};
            }
        }
        if (transaction_ && dataset_->CommitTransaction() != OGRERR_NONE) {
            return {MapProblem::WriteFailed, LastMessage("cannot complete the file")};
        }
        // Closing can still write data, but reset() returns nothing, so GDAL's error state is the
        // only sign of failure. It is cleared first, lest an earlier error be taken for one from
        // closing.
        CPLErrorReset();
        dataset_.reset();
        if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal) {
            return {MapProblem::WriteFailed, LastMessage("cannot complete the file")};
        }
        return {};
    }

private:
    // The names of the layers the features are on, put on at the end in
    // the file itself (the features were written without them).
    bool NameLayers(const std::vector<std::pair<std::int32_t, std::string>>& layerNames)
    {
        if (format_ != GisFormat::GeoPackage) {
            return false; // only a GeoPackage takes them afterwards
        }
        for (const auto& [layer, used] :
             {std::pair{lines_, true}, {marks_, hasMarks_}, {texts_, hasTexts_}}) {
            if (!used) {
                continue;
            }
            // With the single pair 7 and Roads, the lines layer gets: UPDATE "lines" SET
            // "layer_name" = CASE "layer" WHEN 7 THEN 'Roads' ELSE "layer_name" END. One pass over
            // the table sets all names.
            std::string sql = "UPDATE " + SqlQuote(layer->GetName(), '"') + " SET \"layer_name\" = CASE \"layer\"";
            for (const auto& [number, name] : layerNames) {
                sql += " WHEN " + std::to_string(number) + " THEN " + SqlQuote(name, '\'');
            }
            // Rows whose number is not in the list keep the name they have; without the ELSE they
            // would become null. The list must not be empty, as a CASE needs at least one WHEN;
            // Finish sees to that.
            sql += " ELSE \"layer_name\" END";
            CPLErrorReset();
            // An UPDATE gives no result set, so the returned pointer says nothing about success;
            // the error state, cleared just before, does.
            dataset_->ExecuteSQL(sql.c_str(), nullptr, nullptr);
            if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal) {
                return false;
            }
        }
        return true;
    }

    GisFormat format_ = GisFormat::GeoPackage;
    // Owns the three layers below, whose raw pointers are valid only until it is reset or the
    // layer is deleted.
    DatasetPtr dataset_;
    bool curves_ = false;
    bool transaction_ = false;
    std::vector<std::string> names_;
    OGRLayer* lines_ = nullptr;
    OGRLayer* marks_ = nullptr;
    OGRLayer* texts_ = nullptr;
    FieldIndexes lineFields_{};
    FieldIndexes markFields_{};
    FieldIndexes textFields_{};
    bool hasMarks_ = false;
    bool hasTexts_ = false;
    // One entry for each non-empty geometry, held in memory until Finish builds the indexes. These
    // lists stay empty for a Shapefile.
    std::vector<RTreeEntry> lineBoxes_;
    std::vector<RTreeEntry> markBoxes_;
    std::vector<RTreeEntry> textBoxes_;
};

} // namespace

BackendStatus OpenGdalLayerWriting(const std::string& path, GisFormat format,
                                   const OGRSpatialReference* srs,
                                   std::unique_ptr<LayerWriting>& writing)
{
    auto opened = std::make_unique<GdalLayerWriting>();
    if (BackendStatus status = opened->Open(path, format, srs); status.problem != MapProblem::None) {
        return status;
    }
    // Handed over only once the file is open, so on failure the caller's pointer is left as it
    // was.
    writing = std::move(opened);
    return {};
}

// Runs the piecewise writer with the whole set as its one chunk. If a step fails, `writing` goes
// out of scope and closes the unfinished file.
BackendStatus WriteGdalLayers(const std::string& path, GisFormat format, const FeatureSet& layers,
                              const OGRSpatialReference* srs)
{
    std::unique_ptr<LayerWriting> writing;
    if (BackendStatus status = OpenGdalLayerWriting(path, format, srs, writing);
        status.problem != MapProblem::None) {
        return status;
    }
    if (BackendStatus status = writing->Write(layers); status.problem != MapProblem::None) {
        return status;
    }
    // No layer names are passed, so each feature keeps the name written from its own attributes.
    // The same set serves as the head for the styles.
    return writing->Finish({}, layers);
}

} // namespace quillane::maps::gdal

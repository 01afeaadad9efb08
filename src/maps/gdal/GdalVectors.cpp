// Vector maps through OGR: every feature's geometry as lines, marks and
// texts, with the colour and label its style gives, read whole or handed
// on feature by feature.
#include "maps/gdal/GdalReading.h"

#include <ogrsf_frmts.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quillane::maps::gdal {

namespace {

// Takes the first six hex digits after '#' as the colour and ignores whatever follows, so an alpha
// pair is dropped: "#FF8000C0" gives 0xFF8000. No value comes back for a null pointer, a missing
// '#' or fewer than seven characters.
MapColour ParseColour(const char* text)
{
    if (text == nullptr || text[0] != '#' || std::strlen(text) < 7) {
        return std::nullopt;
    }
    char* end = nullptr;
    const std::string hex(text + 1, 6);
    const unsigned long value = std::strtoul(hex.c_str(), &end, 16);
    // The parse has to end at the terminator of the six-character copy. In "#12G456" it stops at
    // 'G', and the text counts as no colour rather than as 0x12.
    if (end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// A DXF of a version before 2007 writes each character outside its code
// page as \U+XXXX; the reader leaves those as they are. The text in UTF-8.
std::string DecodeDxfEscapes(const std::string& text)
{
    // Most texts hold no escape and are returned as they came, without the walk below.
    if (text.find("\\U+") == std::string::npos) {
        return text;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned long code = 0;
        // An escape takes seven bytes, three for the marker and four for the digits. The length
        // test comes first, so that one cut off at the end of the text stays ordinary characters.
        bool escape = i + 7 <= text.size() && text.compare(i, 3, "\\U+") == 0;
        if (escape) {
            char* end = nullptr;
            const std::string hex = text.substr(i + 3, 4);
            code = std::strtoul(hex.c_str(), &end, 16);
            // All four digits must be consumed. A code of zero is left as written, which keeps a
            // NUL byte out of the result.
            escape = end == hex.c_str() + 4 && code != 0;
        }
        // Only one byte is copied before looking again, so a real escape that begins right after a
        // malformed one is still found. Bytes outside an escape pass through unchanged, which is
        // why the text must already be UTF-8.
        if (!escape) {
            out += text[i++];
            continue;
        }
        // Four hex digits reach 0xFFFF at most, so one to three UTF-8 bytes are enough. \U+00E9
        // takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9. \U+20AC takes the
        // three-byte branch and gives E2 82 AC.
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
    // Without a value when the style names no colour or one that ParseColour cannot read.
    MapColour colour;
    // Set by a label part even if its text is empty; it decides whether the feature's points
    // become texts or marks.
    bool label = false;
    std::string text;
    // In ground units, with 0 standing for a style that gives no size.
    double height = 0.0;
    double angle = 0.0;
};

// Walks the parts of the style string and merges them into one style. The first readable pen or
// symbol colour is kept, while a label's own colour replaces whatever was found before it. A
// feature without a style string gets the default style: no colour, no label.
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
        // GetPart hands over a new tool that the caller must free. The strings read from it belong
        // to it, so the text is copied into the style before the tool goes at the end of the pass.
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
            // Has to come before Size, which converts to the unit set here. With ground units at
            // scale 1.0 the height is in the map's own units, not in points or millimetres on
            // paper.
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
    // Finds the layer or appends a new one. The reference points into a vector, so it holds only
    // until a Get with a new name makes the vector grow; callers must fetch it again after that.
    // Two dataset layers of the same name share one MapLayer.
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
    // Moves the layers out but leaves the index filled, so no Get may follow.
    std::vector<MapLayer> Take() { return std::move(layers_); }

private:
    // Holds positions rather than pointers, since growth of the vector moves the layers.
    std::map<std::string, std::size_t> index_;
    std::vector<MapLayer> layers_;
};

// Turns the geometries of one feature into lines, points and texts.
class FeatureCollector {
public:
    // The layer and the style are held by reference and the transformation by plain pointer, so
    // all three must outlive the collector. A null transformation leaves the coordinates as they
    // are.
    FeatureCollector(MapLayer& layer, const FeatureStyle& style, std::int64_t feature,
                     OGRCoordinateTransformation* transform, std::int64_t fid = 0)
        : layer_(layer), style_(style), feature_(feature), fid_(fid), transform_(transform)
    {
    }

    // The vertices of the lines, marks and texts added so far.
    std::uint64_t Vertices() const { return vertices_; }

    // False when nothing drawable came of it.
    bool Add(OGRGeometry& geometry, const std::string& source)
    {
        // Success is judged by whether the layer grew, which covers empty geometries and
        // undrawable types without each branch having to report back.
        const auto before = Count();
        // The geometry is transformed in place, before it is split, so flattened curves and bounds
        // are worked out in the target system. If this fails, nothing of the feature is added and
        // its vertex count stays 0.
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
        // Must come before the switch, which has no cases for curve types. A collection with a
        // curve anywhere inside is flattened as a whole, and the recursive call then meets only
        // straight geometry.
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
            AddLine(*geometry.toSimpleCurve(), source, MapRing::None);
            break;
        case wkbPolygon:
        case wkbTriangle: {
            const auto& polygon = *geometry.toPolygon();
            int ring = 0;
            // OGR gives the exterior ring first, so ring 1 is the outer one and the rest are
            // holes. Nested suffixes add up in `source`: the first hole in the second polygon of
            // feature 7 reads "feature 7, part 2, ring 2".
            for (const OGRLinearRing* part : polygon) {
                ++ring;
                AddLine(*part, source + ", ring " + std::to_string(ring),
                        ring == 1 ? MapRing::Outer : MapRing::Hole);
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
        // A polyhedral surface is no geometry collection in OGR's class tree, so it needs its own
        // cast and loop. Its faces are polygons or triangles and come back through the polygon
        // case.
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
        ++vertices_;
        layer_.bounds.Add(position);
        // A label style affects points only; a line or polygon with one takes just its colour.
        if (style_.label) {
            layer_.texts.push_back(
                {position, style_.height, style_.angle, style_.text, style_.colour});
        } else {
            layer_.markers.push_back({position, style_.colour});
        }
    }

    // The vertices in order, Z and M left out. A closed ring keeps its last
    // vertex.
    void AddLine(const OGRSimpleCurve& curve, const std::string& source, MapRing ring)
    {
        const int count = curve.getNumPoints();
        // Also guards the access to points[0] below, which an empty vector would not have.
        if (count == 0) {
            return;
        }
        vertices_ += static_cast<std::uint64_t>(count);
        MapPolyline line;
        line.points.resize(static_cast<std::size_t>(count));
        // OGR writes X and Y straight into the array of MapPoint, stepping by the size of the
        // struct. This relies on x and y being doubles; a change of their type would need a copy
        // loop here.
        curve.getPoints(&line.points[0].x, sizeof(MapPoint), &line.points[0].y, sizeof(MapPoint));
        line.colour = style_.colour;
        line.source = source;
        line.feature = feature_;
        line.fid = fid_;
        line.ring = ring;
        for (const auto& p : line.points) {
            layer_.bounds.Add(p);
        }
        layer_.lines.push_back(std::move(line));
    }

    MapLayer& layer_;
    const FeatureStyle& style_;
    std::int64_t feature_;
    std::int64_t fid_;
    OGRCoordinateTransformation* transform_;
    std::uint64_t vertices_ = 0;
};

// The DXF reader puts every entity into one layer and its CAD layer into a
// field; the GIS formats have real layers.
bool LayerIsAField(GDALDataset& dataset)
{
    // A dataset may have no driver, and then its layers count as real ones.
    const auto* driver = dataset.GetDriver();
    return driver != nullptr && std::string_view(driver->GetDescription()) == "DXF";
}

} // namespace

// Builds everything in `result` and moves it into `map` only at the end, which is what leaves
// `map` untouched on each early return. GDAL's error state is checked but not cleared here, so the
// caller must start with it clear, as a fresh QuietGdal does.
BackendStatus ReadVector(GDALDataset& dataset, const BackendRequest& request, MapFile& map)
{
    const bool layerField = LayerIsAField(dataset);
    const bool nameLayers = dataset.GetLayerCount() > 1;
    LayerSet layers;
    MapFile result;
    result.kind = MapKind::Vector;
    result.driver = dataset.GetDriver() != nullptr ? dataset.GetDriver()->GetDescription() : "";
    // Runs on across layers and counts features without geometry too. GdalLineReading::Read counts
    // the same way, and the two must stay in step for their feature numbers to agree.
    std::int64_t ordinal = 0;
    BudgetCount count(request.budget);
    for (OGRLayer* layer : dataset.GetLayers()) {
        const std::string layerName = layer->GetName();
        const OGRSpatialReference* srs = layer->GetSpatialRef();
        // The first layer with a usable system names the map's, yet each layer is transformed from
        // its own.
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
        // Stays valid through this layer's features, because for real layers no other Get happens
        // until the next dataset layer. A DXF has no such fixed layer and looks its target up for
        // each feature.
        MapLayer* single = layerField ? nullptr : &layers.Get(layerName);
        GIntBig number = 0;
        layer->ResetReading();
        for (const auto& feature : *layer) {
            // A feature without an identifier gets its position in the layer, from 0. Unlike the
            // ordinal, this number starts again in each layer.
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
                // A feature without geometry still counts against the budget, with no vertices.
                if (!count.Feature(0)) {
                    return {MapProblem::TooLarge, {}, count.Passed()};
                }
                continue;
            }
            FeatureStyle style = ReadStyle(*feature);
            // A DXF label whose style carries no text falls back on the entity's "Text" field. The
            // decoding comes after this, so that it covers both origins.
            if (style.label && style.text.empty() && layerField) {
                const int textField = feature->GetFieldIndex("Text");
                if (textField >= 0) {
                    style.text = feature->GetFieldAsString(textField);
                }
            }
            if (layerField) {
                style.text = DecodeDxfEscapes(style.text);
            }
            FeatureCollector collector(target, style, featureOrdinal, transform.get(), id);
            if (!collector.Add(*geometry, prefix + std::to_string(id))) {
                ++result.passedOver;
            }
            if (!count.Feature(collector.Vertices())) {
                return {MapProblem::TooLarge, {}, count.Passed()};
            }
            if (request.progress && count.Features() % kProgressStep == 0) {
                request.progress(count.Features());
            }
        }
        // The loop over features ends the same way at the end of the layer and at a read error, so
        // the error state is what tells a complete layer from a broken one.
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

namespace {

// A vector dataset held open for its lines, with its system and every
// transformation made, so that a layer that cannot be transformed is
// refused before any line is read.
class GdalLineReading final : public LineReading {
public:
    // The initialiser for layerField_ uses dataset_, so dataset_ must stay declared before it. The
    // parameter itself has been moved from by then.
    GdalLineReading(DatasetPtr dataset, bool utf8Dxf, const MapBudget& budget)
        : dataset_(std::move(dataset)), utf8Dxf_(utf8Dxf), layerField_(LayerIsAField(*dataset_)),
          budget_(budget)
    {
    }

    // To be called once, before Read. It fills transforms_ with one entry per layer, in dataset
    // order, and a second call would append to them.
    BackendStatus Prepare(const MapCrs& target, const std::string& field)
    {
        field_ = field;
        // Every layer has the field asked for, or the file is refused before
        // anything is read: a misspelt name would pass every feature over.
        for (OGRLayer* layer : dataset_->GetLayers()) {
            if (!field_.empty() && layer->GetLayerDefn()->GetFieldIndex(field_.c_str()) < 0) {
                std::string fields;
                const OGRFeatureDefn* defn = layer->GetLayerDefn();
                for (int i = 0; i < defn->GetFieldCount(); ++i) {
                    fields += std::string(i == 0 ? "" : ", ") + defn->GetFieldDefn(i)->GetNameRef();
                }
                return {MapProblem::NoField,
                        field_ + " on layer " + layer->GetName() + "; its fields: " +
                            (fields.empty() ? std::string("none") : fields)};
            }
        }
        for (OGRLayer* layer : dataset_->GetLayers()) {
            if (const OGRSpatialReference* srs = layer->GetSpatialRef(); srs != nullptr) {
                crs_ = ToMapCrs(srs);
                break;
            }
        }
        for (OGRLayer* layer : dataset_->GetLayers()) {
            // The entry is added even when no transformation turns out to be needed. The null left
            // in that case keeps later layers at their own index in Read.
            transforms_.emplace_back();
            BackendStatus status;
            if (!MakeTransform(layer->GetSpatialRef(), target, transforms_.back(), status)) {
                return status;
            }
            if (transforms_.back()) {
                transformedTo_ = target;
            }
        }
        return {};
    }

    const MapCrs& Crs() const override { return crs_; }

    // Sends the sink Begin once, then for each feature an optional Value followed by Feature. A
    // false from Begin or Feature ends the reading with success, since the sink asked for it.
    // Counters are local and each layer is rewound, so a further call starts from the first
    // feature again.
    BackendStatus Read(LineSink& sink) override
    {
        // GDAL's messages and options are the thread's own: the reading
        // may run on another thread than the opening did.
        const QuietGdal quiet;
        // Declared outside the condition so that the option lasts for the whole reading; its
        // destructor puts the thread's former value back on every return.
        std::optional<ThreadOption> utf8;
        if (utf8Dxf_) {
            utf8.emplace("DXF_ENCODING", "UTF-8");
        }
        if (!sink.Begin(crs_, transformedTo_, !layerField_)) {
            return {};
        }
        const bool nameLayers = dataset_->GetLayerCount() > 1;
        std::int64_t ordinal = 0;
        std::size_t layerIndex = 0;
        MapLayer scratch;
        std::optional<std::string> failure;
        BudgetCount count(budget_);
        for (OGRLayer* layer : dataset_->GetLayers()) {
            OGRCoordinateTransformation* transform = transforms_[layerIndex++].get();
            const std::string layerName = layer->GetName();
            const int fieldIndex =
                layerField_ ? layer->GetLayerDefn()->GetFieldIndex("Layer") : -1;
            const std::string prefix =
                (nameLayers ? "layer " + layerName + ", " : std::string()) + "feature ";
            const int valueField =
                field_.empty() ? -1 : layer->GetLayerDefn()->GetFieldIndex(field_.c_str());
            GIntBig number = 0;
            layer->ResetReading();
            for (const auto& feature : *layer) {
                const GIntBig id = feature->GetFID() != OGRNullFID ? feature->GetFID() : number;
                ++number;
                const std::string name =
                    !layerField_     ? layerName
                    : fieldIndex >= 0 ? DecodeDxfEscapes(feature->GetFieldAsString(fieldIndex))
                                      : std::string();
                const std::int64_t featureOrdinal = ordinal++;
                // One scratch layer serves all features. Clearing the vectors usually keeps their
                // memory, and it must happen even for a feature without geometry, or the previous
                // feature's lines would be sent again.
                scratch.lines.clear();
                scratch.markers.clear();
                scratch.texts.clear();
                scratch.bounds = {};
                std::uint64_t vertices = 0;
                if (OGRGeometry* geometry = feature->GetGeometryRef(); geometry != nullptr) {
                    const FeatureStyle style = ReadStyle(*feature);
                    FeatureCollector collector(scratch, style, featureOrdinal, transform, id);
                    // The result is not needed: a feature that yields nothing is still handed on,
                    // with no lines. Marks and texts are collected but not sent; their vertices
                    // count towards the budget just as in ReadVector.
                    collector.Add(*geometry, prefix + std::to_string(id));
                    vertices = collector.Vertices();
                }
                if (!count.Feature(vertices)) {
                    return {MapProblem::TooLarge, {}, count.Passed()};
                }
                // The first failure of the reading is kept aside: what the
                // sink has GDAL do on this thread (an output written as the
                // lines come) is no failure of the map's.
                if (!failure && CPLGetLastErrorType() >= CE_Failure) {
                    failure = QuietGdal::LastMessage();
                }
                if (valueField >= 0) {
                    // The flag lets the sink tell an unset or null field from one that holds an
                    // empty string.
                    const bool null = !feature->IsFieldSetAndNotNull(valueField);
                    sink.Value(null ? std::string() : feature->GetFieldAsString(valueField), null);
                }
                if (!sink.Feature(name, scratch.lines, scratch.bounds)) {
                    return {};
                }
                // Clears what the sink's own GDAL calls left behind, before the loop fetches the
                // next feature and may raise an error of the map's.
                CPLErrorReset();
            }
            // Catches an error raised while fetching beyond the last feature delivered, which the
            // check inside the loop cannot see.
            if (!failure && CPLGetLastErrorType() >= CE_Failure) {
                failure = QuietGdal::LastMessage();
            }
            if (failure) {
                return {MapProblem::ReadFailed, *failure};
            }
        }
        return {};
    }

private:
    DatasetPtr dataset_;
    bool utf8Dxf_;
    bool layerField_;
    std::string field_;
    MapCrs crs_;
    MapCrs transformedTo_;
    // Indexed by layer position; null where the layer needs no transformation.
    std::vector<TransformPtr> transforms_;
    MapBudget budget_;
};

} // namespace

// Takes over the dataset whatever happens: if Prepare refuses, the half-made reading is destroyed,
// the dataset is closed with it, and `reading` keeps its former value.
BackendStatus OpenLineReading(DatasetPtr dataset, const BackendRequest& request, bool utf8Dxf,
                              std::unique_ptr<LineReading>& reading)
{
    auto opened = std::make_unique<GdalLineReading>(std::move(dataset), utf8Dxf, request.budget);
    if (const BackendStatus status = opened->Prepare(request.target, request.field);
        status.problem != MapProblem::None) {
        return status;
    }
    reading = std::move(opened);
    return {};
}

} // namespace quillane::maps::gdal

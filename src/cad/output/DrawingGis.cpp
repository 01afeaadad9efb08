/*
 * Turns drawing primitives into GIS features that point by index into a table of shared attribute
 * rows. The legend walk splits each top-level primitive into leaves and line runs; each becomes
 * one feature, is checked for finite numbers and then gets its row. Features and rows gather in
 * one set until a take empties it, while the count of legend lines runs on. A whole drawing is
 * added and taken once, with names and styles. A stream takes after every primitive and supplies
 * those at its end.
 */
#include "cad/output/DrawingGis.h"

#include "cad/legend/LegendLayerStyle.h"
#include "cad/look/LegendParts.h"
#include "cad/model/BuiltinDocument.h"
#include "cad/primitives/ArcAngles.h"
#include "cad/primitives/DrawingWalk.h"
#include "cad/units/DrawingUnits.h"

#include <cmath>
#include <map>
#include <numbers>
#include <unordered_map>
#include <utility>

namespace quillane::cad {

namespace {

// Arcs as lines stay this close to the arc on paper.
constexpr double kArcToleranceMillimetres = 0.01;

maps::MapPoint ToMap(const host::HostPoint& p)
{
    return {p.X(), p.Y()};
}

// Each feature's `attributes` is a position in `set_.attributes`, and `indexes_` holds positions
// in that same table, so the two must be filled and emptied together.
class LayerBuilder {
public:
    // The layers' names go on the attributes at the end: a batch of legend
    // lines knows them only once every line is drawn.
    void NameLayers(const std::vector<std::pair<std::int32_t, std::string>>& namedLayers)
    {
        const std::map<std::int32_t, std::string> names(namedLayers.begin(), namedLayers.end());
        for (auto& a : set_.attributes) {
            const auto found = names.find(a.layer);
            // A layer without an entry gets an empty name, whatever the row held before.
            a.layerName = found != names.end() ? found->second : std::string();
        }
    }

    // Returns the position of the row with these attributes and adds the row only when it is new.
    // The layer's name takes no part in the key; its number does.
    std::size_t Attributes(const host::HostPrimitive& primitive, const LeafContext& context)
    {
        maps::FeatureAttributes a;
        a.legend = context.legend;
        a.kind = std::string(context.kind);
        a.curve = context.curve;
        a.mag = context.mag;
        a.part = std::string(LegendPartName(context.part));
        a.pattern = std::string(context.pattern);
        a.style1 = primitive.Style1();
        a.style2 = primitive.Style2();
        a.layer = primitive.Layer();
        if (context.origin != nullptr) {
            a.sourceFile = context.origin->file;
            a.sourceLayer = context.origin->layer;
            a.sourceFeatures = context.origin->features;
            a.kindValue = context.origin->value;
        }
        // Neighbouring pieces often share their attributes, so the last row is tried before a key
        // is built.
        if (!set_.attributes.empty() && set_.attributes.back() == a) {
            return set_.attributes.size() - 1;
        }
        // The separator keeps neighbouring fields apart: without it, styles 1 and 12 would give
        // the same text as styles 11 and 2.
        const std::string key = std::to_string(a.legend) + '\x1f' + a.kind + '\x1f' +
                                std::to_string(a.curve) + '\x1f' + std::to_string(a.mag) + '\x1f' +
                                a.part + '\x1f' + a.pattern + '\x1f' + std::to_string(a.style1) +
                                '\x1f' + std::to_string(a.style2) + '\x1f' +
                                std::to_string(a.layer) + '\x1f' + a.sourceFile + '\x1f' +
                                a.sourceLayer + '\x1f' + a.sourceFeatures + '\x1f' + a.kindValue;
        // The table's size before the push is the position the new row will take. For a known key
        // the entry stays as it is and its old position is returned.
        const auto [entry, added] = indexes_.try_emplace(key, set_.attributes.size());
        if (added) {
            set_.attributes.push_back(std::move(a));
        }
        return entry->second;
    }

    void Leaf(const host::HostPrimitive& leaf, const LeafContext& context)
    {
        maps::Feature feature;
        switch (leaf.Kind()) {
        case host::PrimitiveKind::Line: {
            const auto& line = static_cast<const host::HostLine&>(leaf);
            feature.points = {ToMap(line.StartPoint()), ToMap(line.EndPoint())};
            break;
        }
        case host::PrimitiveKind::Polyline: {
            const auto& points =
                static_cast<const host::HostPolyline&>(leaf).CurvePoints().Points();
            // Fewer than two points make no line string; the polyline is dropped before it can add
            // an attribute row.
            if (points.size() < 2) {
                return;
            }
            feature.points.reserve(points.size());
            for (const auto& p : points) {
                feature.points.push_back(ToMap(p));
            }
            break;
        }
        // A circle is an arc with a full turn as its sweep, so it needs no shape of its own.
        case host::PrimitiveKind::Circle: {
            const auto& circle = static_cast<const host::HostCircle&>(leaf);
            feature.shape = maps::FeatureShape::Arc;
            feature.center = ToMap(circle.Center());
            feature.radius = std::abs(circle.Radius());
            feature.sweep = kTwoPi;
            break;
        }
        case host::PrimitiveKind::Arc: {
            const auto& arc = static_cast<const host::HostArc&>(leaf);
            feature.shape = maps::FeatureShape::Arc;
            feature.center = ToMap(arc.Center());
            feature.radius = std::abs(arc.Radius());
            feature.startAngle = AngleOf(arc.Center(), arc.StartPoint());
            feature.sweep = SweepOf(arc);
            break;
        }
        case host::PrimitiveKind::Mark: {
            const auto& mark = static_cast<const host::HostMark&>(leaf);
            feature.shape = maps::FeatureShape::Point;
            feature.points = {ToMap(mark.Position())};
            feature.size = std::abs(mark.Size());
            break;
        }
        case host::PrimitiveKind::Text: {
            const auto& text = static_cast<const host::HostText&>(leaf);
            feature.shape = maps::FeatureShape::Text;
            feature.points = {ToMap(text.Position())};
            feature.size = std::abs(text.Height());
            feature.text = text.Text();
            break;
        }
        case host::PrimitiveKind::Group:
            return;
        }
        // Checked before the row is looked up, so a refused feature leaves neither a row nor a
        // feature behind.
        Check(feature);
        feature.attributes = Attributes(leaf, context);
        set_.features.push_back(std::move(feature));
    }

    // The whole run becomes one feature, and the style codes and layer of its first primitive
    // stand for all of it.
    void Run(const LineRun& run, const LeafContext& context)
    {
        maps::Feature feature;
        feature.points.reserve(run.points.size());
        for (const auto& p : run.points) {
            feature.points.push_back(ToMap(p));
        }
        Check(feature);
        feature.attributes = Attributes(*run.first, context);
        set_.features.push_back(std::move(feature));
    }

    maps::FeatureSet Take()
    {
        // The positions belong to the table that is handed out. If they stayed, the next equal
        // attributes would get an index into a table that no longer has that row.
        indexes_.clear();
        return std::exchange(set_, maps::FeatureSet{});
    }

private:
    static void Check(const maps::Feature& feature)
    {
        // `isfinite` refuses NaN as well as the infinities. Centre, radius and size are tested
        // whatever the shape.
        bool finite = std::isfinite(feature.center.x) && std::isfinite(feature.center.y) &&
                      std::isfinite(feature.radius) && std::isfinite(feature.size);
        for (const auto& p : feature.points) {
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        }
        if (!finite) {
            throw std::runtime_error("GIS coordinate is not a finite number");
        }
    }

    std::unordered_map<std::string, std::size_t> indexes_;
    maps::FeatureSet set_;
};

} // namespace

struct LayerFeatures::Builder {
    LayerBuilder layers;
    // Not reset by a take, so that legend numbers run on from one piece to the next.
    std::int32_t legends = 0;
};

LayerFeatures::LayerFeatures() : builder_(std::make_unique<Builder>()) {}
// Defined here, where `Builder` is complete, as the `unique_ptr` needs for deleting it.
LayerFeatures::~LayerFeatures() = default;

void LayerFeatures::Add(const host::HostPrimitive& topLevel)
{
    // Legend lines are numbered as the drawing's list numbers them.
    const bool group = topLevel.Kind() == host::PrimitiveKind::Group;
    // Counted up before use, and only for groups: a group, a loose line and another group get 1, 0
    // and 2.
    ForEachLegendPieceOf(
        topLevel, group ? ++builder_->legends : 0,
        [&](const host::HostPrimitive& leaf, const LeafContext& context) {
            builder_->layers.Leaf(leaf, context);
        },
        [&](const LineRun& run, const LeafContext& context) {
            builder_->layers.Run(run, context);
        });
}

maps::FeatureSet LayerFeatures::TakeAdded()
{
    return builder_->layers.Take();
}

maps::FeatureSet LayerFeatures::Take(const std::vector<std::pair<std::int32_t, std::string>>& namedLayers,
                                     double paperMillimetresPerUnit, const maps::MapCrs& crs)
{
    // Must come before the builder's `Take`, which empties the table the names are written into.
    builder_->layers.NameLayers(namedLayers);
    maps::FeatureSet set = LayersHead(paperMillimetresPerUnit, crs);
    maps::FeatureSet features = builder_->layers.Take();
    set.features = std::move(features.features);
    set.attributes = std::move(features.attributes);
    return set;
}

maps::FeatureSet LayersHead(double paperMillimetresPerUnit, const maps::MapCrs& crs)
{
    maps::FeatureSet set;
    set.crs = crs;
    const double perUnit = paperMillimetresPerUnit;
    // Paper millimetres become drawing units: at 1:500 in millimetres a unit is 0.002 mm of paper
    // and the tolerance 5 units; at 1:25000 in metres it is 0.04 mm and the tolerance 0.25. The
    // scale must not be zero.
    set.arcTolerance = kArcToleranceMillimetres / perUnit;
    set.lineStyle = {kLegendLinesStyleName, LegendLinesQml(perUnit), {}};
    set.markStyle = {kLegendMarksStyleName, LegendMarksQml(perUnit), {}};
    set.textStyle = {kLegendTextsStyleName, LegendTextsQml(), {}};
    return set;
}

maps::FeatureSet DrawingToLayers(const BuiltinDocument& document, const maps::MapCrs& crs)
{
    LayerFeatures features;
    ForEachPrimitive(document.Primitives(),
                     [&](const host::HostPrimitive& primitive, std::int32_t) { features.Add(primitive); });
    return features.Take(document.NamedLayers(), PaperMillimetresPerUnit(document), crs);
}

void WriteDrawingLayers(const BuiltinDocument& document, const std::string& path,
                        maps::GisFormat format, const maps::MapCrs& crs)
{
    // The features are complete before the writer is called, so a coordinate that is refused stops
    // the work before any output begins.
    maps::WriteGisLayers(path, format, DrawingToLayers(document, crs));
}

} // namespace quillane::cad

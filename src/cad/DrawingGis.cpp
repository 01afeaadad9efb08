/*
 * Turns a drawing into a feature set for the GIS writers, together with two QGIS style documents
 * built as XML text. `DrawingToLayers` has the legend walk call back with either a single
 * primitive or a joined run of line pieces, and `LayerBuilder` makes a feature of each and checks
 * its numbers. A feature holds only an index into a table of distinct attribute rows, so pieces
 * with equal attributes share one row. The style rules select lines by the `style2` and `part`
 * fields of those rows, so field names and part names must stay the same on both sides. Reference
 * system, arc tolerance and styles are added once the builder has handed over its set.
 */
#include "cad/DrawingGis.h"

#include "base/NumberFormat.h"
#include "cad/ArcAngles.h"
#include "cad/BuiltinHost.h"
#include "cad/DrawingUnits.h"
#include "cad/DrawingWalk.h"
#include "cad/LegendParts.h"
#include "cad/LineStyle.h"
#include "cad/PaperStyle.h"
#include "cad/XmlText.h"

#include <cmath>
#include <map>
#include <numbers>
#include <unordered_map>

namespace quillane::cad {

namespace {

// Arcs as lines stay this close to the arc on paper.
constexpr double kArcToleranceMillimetres = 0.01;

// Coordinates pass through unchanged: drawing units are taken as the units of the reference system
// that the file states, and nothing is reprojected.
maps::MapPoint ToMap(const host::HostPoint& p)
{
    return {p.X(), p.Y()};
}

// Only the value is escaped, so `name` must be a literal that is already valid inside an XML
// attribute.
std::string Option(std::string_view name, std::string_view value)
{
    return "<Option type=\"QString\" name=\"" + std::string(name) + "\" value=\"" +
           EscapeXml(value) + "\"/>";
}

// QGIS's dash pattern: dash and gap lengths, a dot as a very short dash.
std::string CustomDash(const LineType& type)
{
    // The sign of an element is dropped because QGIS tells dashes from gaps by their position in
    // the list. A pattern of 3, -1, 0, -1 gives the lengths 3, 1, 0.01 and 1, where the
    // zero-length dot has been raised to 0.01 so that something is drawn.
    std::string dash;
    for (const double element : type.pattern) {
        if (!dash.empty()) {
            dash += ';';
        }
        dash += FormatNumber(std::max(std::abs(element), 0.01));
    }
    return dash;
}

// The symbol's name is its index as text, and a rule finds its symbol by that name, so the caller
// must put the same index in both.
std::string LineSymbol(int index, double width, const LineType& type)
{
    std::string symbol = "<symbol type=\"line\" name=\"" + std::to_string(index) +
                         "\" alpha=\"1\" clip_to_extent=\"1\" force_rhr=\"0\">"
                         "<layer class=\"SimpleLine\" pass=\"0\" locked=\"0\" enabled=\"1\">"
                         "<Option type=\"Map\">";
    symbol += Option("line_color", "0,0,0,255");
    symbol += Option("line_width", FormatNumber(width));
    symbol += Option("line_width_unit", "MM");
    symbol += Option("line_style", "solid");
    symbol += Option("capstyle", "round");
    symbol += Option("joinstyle", "round");
    // A line type without a pattern turns custom dashes off. The "5;2" written next to it then
    // only fills the option and does not show.
    symbol += Option("use_custom_dash", type.pattern.empty() ? "0" : "1");
    symbol += Option("customdash", type.pattern.empty() ? "5;2" : CustomDash(type));
    symbol += Option("customdash_unit", "MM");
    symbol += "</Option></layer></symbol>";
    return symbol;
}

constexpr std::string_view kQmlHead = "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n"
                                      "<qgis version=\"3.22.0\" styleCategories=\"Symbology\">\n";

// Rules by line type and by whether a line is one of the legend's own
// (the accompanying lines, 0.25 mm) or thin (0.13 mm).
std::string LineLayerQml()
{
    // Each line type gives two rules, first the legend's own lines and then the thin ones, so a
    // rule's index is twice the code, plus one for thin: code 3 has the rules 6 and 7.
    std::string rules;
    std::string symbols;
    int index = 0;
    const auto types = LineTypes();
    for (std::size_t code = 0; code < types.size(); ++code) {
        for (const bool legendLine : {true, false}) {
            // In a QGIS expression double quotes mark a field and single quotes a text. The three
            // names must match what `LegendPartName` returns for these parts, or the lines fall
            // into the thin rule.
            const std::string partTest = std::string("\"part\" ") + (legendLine ? "IN" : "NOT IN") +
                                         " ('centre line', 'offset line 1', 'offset line 2')";
            // Code 0 also takes the codes outside the table, so a line with an unknown `style2` is
            // still drawn. With 5 line types its test covers 0, anything below 0 and anything
            // above 4.
            const std::string styleTest =
                code == 0 ? "(\"style2\" = 0 OR \"style2\" < 0 OR \"style2\" > " +
                                std::to_string(types.size() - 1) + ")"
                          : "\"style2\" = " + std::to_string(code);
            // The filter holds quotes and the signs < and >, so it has to be escaped before it can
            // stand in an attribute.
            rules += "<rule key=\"r" + std::to_string(index) + "\" symbol=\"" +
                     std::to_string(index) + "\" label=\"" + EscapeXml(types[code].name) +
                     (legendLine ? " 0.25 mm" : " 0.13 mm") + "\" filter=\"" +
                     EscapeXml(styleTest + " AND " + partTest) + "\"/>";
            symbols += LineSymbol(index, legendLine ? kLegendLineMillimetres : kThinLineMillimetres,
                                  types[code]);
            ++index;
        }
    }
    return std::string(kQmlHead) +
           "<renderer-v2 type=\"RuleRenderer\" symbollevels=\"0\" enableorderby=\"0\" "
           "forceraster=\"0\"><rules key=\"root\">" +
           rules + "</rules><symbols>" + symbols + "</symbols></renderer-v2>\n</qgis>\n";
}

// The mark's diagonal cross, as wide as its size in map units.
std::string MarkLayerQml()
{
    // The cross is sized in map units and grows with the map, while its outline is in millimetres
    // and keeps its width at any zoom. The fixed size of 1 is overridden for each feature by the
    // data-defined property further down, which reads the `size` field.
    std::string symbol =
        "<symbol type=\"marker\" name=\"0\" alpha=\"1\" clip_to_extent=\"1\" force_rhr=\"0\">"
        "<layer class=\"SimpleMarker\" pass=\"0\" locked=\"0\" enabled=\"1\"><Option type=\"Map\">";
    symbol += Option("name", "cross2");
    symbol += Option("color", "0,0,0,255");
    symbol += Option("outline_color", "0,0,0,255");
    symbol += Option("outline_width", FormatNumber(kThinLineMillimetres));
    symbol += Option("outline_width_unit", "MM");
    symbol += Option("size", "1");
    symbol += Option("size_unit", "MapUnit");
    // This part does not go through `Option`, so the quotes around the field name are already
    // written as entities.
    symbol += "</Option><data_defined_properties><Option type=\"Map\">"
              "<Option type=\"QString\" name=\"name\" value=\"\"/>"
              "<Option type=\"Map\" name=\"properties\"><Option type=\"Map\" name=\"size\">"
              "<Option type=\"bool\" name=\"active\" value=\"true\"/>"
              "<Option type=\"QString\" name=\"expression\" value=\"&quot;size&quot;\"/>"
              "<Option type=\"int\" name=\"type\" value=\"3\"/>"
              "</Option></Option>"
              "<Option type=\"QString\" name=\"type\" value=\"collection\"/>"
              "</Option></data_defined_properties></layer></symbol>";
    return std::string(kQmlHead) +
           "<renderer-v2 type=\"singleSymbol\" symbollevels=\"0\" enableorderby=\"0\" "
           "forceraster=\"0\"><symbols>" +
           symbol + "</symbols></renderer-v2>\n</qgis>\n";
}

// Collects features and the attribute rows they point to. A row's index is stored in features and
// in `indexes_`, so rows may only be appended, never removed or reordered.
class LayerBuilder {
public:
    explicit LayerBuilder(const BuiltinDocument& document)
    {
        // If a number came up twice, the later name would replace the earlier one.
        for (const auto& [number, name] : document.NamedLayers()) {
            layerNames_[number] = name;
        }
    }

    std::size_t Attributes(const host::HostPrimitive& primitive, const LeafContext& context)
    {
        maps::FeatureAttributes a;
        a.legend = context.legend;
        a.kind = std::string(context.kind);
        a.part = std::string(LegendPartName(context.part));
        a.pattern = std::string(context.pattern);
        a.style1 = primitive.Style1();
        a.style2 = primitive.Style2();
        a.layer = primitive.Layer();
        if (const auto found = layerNames_.find(a.layer); found != layerNames_.end()) {
            a.layerName = found->second;
        }
        // Neighbouring pieces often belong to the same part of one legend line, so comparing with
        // the last row added saves building a key.
        if (!set_.attributes.empty() && set_.attributes.back() == a) {
            return set_.attributes.size() - 1;
        }
        // The separator keeps adjoining fields apart: without it, styles 1 and 12 would give the
        // same key as 11 and 2. The layer's name is left out because the layer's number determines
        // it.
        const std::string key = std::to_string(a.legend) + '\x1f' + a.kind + '\x1f' + a.part +
                                '\x1f' + a.pattern + '\x1f' + std::to_string(a.style1) + '\x1f' +
                                std::to_string(a.style2) + '\x1f' + std::to_string(a.layer);
        // The size is read before the row is appended, so it is the index the new row will get.
        // When the key is already known, the stored index stays and `a` is dropped.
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
            // One point makes no line. Returning here, before `Attributes` is called, also avoids
            // a row that no feature uses.
            if (points.size() < 2) {
                return;
            }
            feature.points.reserve(points.size());
            for (const auto& p : points) {
                feature.points.push_back(ToMap(p));
            }
            break;
        }
        case host::PrimitiveKind::Circle: {
            const auto& circle = static_cast<const host::HostCircle&>(leaf);
            feature.shape = maps::FeatureShape::Arc;
            feature.center = ToMap(circle.Center());
            // A negative radius is taken by its absolute value, as are the sizes of marks and the
            // heights of texts below.
            feature.radius = std::abs(circle.Radius());
            // A circle is an arc with a full turn; its start angle keeps the default.
            feature.sweep = kTwoPi;
            break;
        }
        case host::PrimitiveKind::Arc: {
            const auto& arc = static_cast<const host::HostArc&>(leaf);
            feature.shape = maps::FeatureShape::Arc;
            feature.center = ToMap(arc.Center());
            feature.radius = std::abs(arc.Radius());
            // The start angle is the direction from the centre to the start point, and the sweep
            // is measured from there.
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
        // A group has no geometry of its own and adds no feature.
        case host::PrimitiveKind::Group:
            return;
        }
        // Checked before the attributes are looked up, so a feature that is refused leaves no row
        // behind.
        Check(feature);
        feature.attributes = Attributes(leaf, context);
        set_.features.push_back(std::move(feature));
    }

    void Run(const LineRun& run, const LeafContext& context)
    {
        maps::Feature feature;
        feature.points.reserve(run.points.size());
        for (const auto& p : run.points) {
            feature.points.push_back(ToMap(p));
        }
        Check(feature);
        // The whole run takes its style and layer from its first primitive, so `run.first` must be
        // set.
        feature.attributes = Attributes(*run.first, context);
        set_.features.push_back(std::move(feature));
    }

    // Call this last: the set is moved out, while `indexes_` still holds positions in the rows
    // that have gone.
    maps::FeatureSet Take() { return std::move(set_); }

private:
    static void Check(const maps::Feature& feature)
    {
        // All fields are tested whatever the shape; those a shape does not use still hold their
        // defaults. One NaN or infinity ends the whole export.
        bool finite = std::isfinite(feature.center.x) && std::isfinite(feature.center.y) &&
                      std::isfinite(feature.radius) && std::isfinite(feature.size);
        for (const auto& p : feature.points) {
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        }
        if (!finite) {
            throw std::runtime_error("GIS coordinate is not a finite number");
        }
    }

    // Names by layer number; a layer that is not in here leaves `layerName` at its default.
    std::map<std::int32_t, std::string> layerNames_;
    std::unordered_map<std::string, std::size_t> indexes_;
    maps::FeatureSet set_;
};

} // namespace

maps::FeatureSet DrawingToLayers(const BuiltinDocument& document, const maps::MapCrs& crs)
{
    LayerBuilder builder(document);
    // The first callback gets single primitives, the second gets line pieces already joined into
    // one run. Both append to the same builder, so features keep the order of the walk.
    ForEachLegendPiece(
        document.Primitives(),
        [&](const host::HostPrimitive& leaf, const LeafContext& context) {
            builder.Leaf(leaf, context);
        },
        [&](const LineRun& run, const LeafContext& context) { builder.Run(run, context); });
    maps::FeatureSet set = builder.Take();
    set.crs = crs;
    // Converts the paper tolerance to drawing units. At 1:25000 in metres one unit is 0.04 mm on
    // paper, so 0.01 / 0.04 allows 0.25 m.
    set.arcTolerance = kArcToleranceMillimetres / PaperMillimetresPerUnit(document);
    set.lineStyle = {"Quillane legend lines", LineLayerQml(), {}};
    set.markStyle = {"Quillane legend marks", MarkLayerQml(), {}};
    return set;
}

void WriteDrawingLayers(const BuiltinDocument& document, const std::string& path,
                        maps::GisFormat format, const maps::MapCrs& crs)
{
    // The set is built in full before the writer is called, so a coordinate that is not finite
    // stops the export before `path` is handed over.
    maps::WriteGisLayers(path, format, DrawingToLayers(document, crs));
}

} // namespace quillane::cad

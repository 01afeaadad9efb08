// The QuillaneLegend symbol layer rendered offscreen: what it paints along
// a line or ring against the built-in host's legend of the same line, kind
// and scale (drawn in metres at that scale, an independent path through
// the units and the screen transform), its saved properties, and what QGIS
// makes of a project that uses it when the type is not registered.
#include "app/qgis/KindRenderer.h"
#include "app/qgis/LegendFallback.h"
#include "app/qgis/LegendSymbolLayer.h"
#include "cad/model/BuiltinHost.h"
#include "headless/HeadlessRun.h"
#include "headless/LegendAlong.h"
#include "headless/LegendPicking.h"

#include <gtest/gtest.h>

#include <qgsapplication.h>
#include <qgscategorizedsymbolrenderer.h>
#include <qgsfeature.h>
#include <qgsgeometry.h>
#include <qgslinestring.h>
#include <qgsmaprenderersequentialjob.h>
#include <qgsmessagelog.h>
#include <qgsmapsettings.h>
#include <qgsvectorlayer.h>
#include <qgsfields.h>
#include <qgsmaptopixel.h>
#include <qgsrendercontext.h>
#include <qgsreadwritecontext.h>
#include <qgssymbol.h>
#include <qgslinesymbol.h>
#include <qgslinesymbollayer.h>
#include <qgssymbollayerutils.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace quillane::qgis {
namespace {

using Points = std::vector<std::array<double, 2>>;

// Symbol layers, composer and built-in host are all given definitions taken from this one data
// folder. A difference between painted and expected strokes therefore comes from the drawing, not
// from the definitions.
tool::ProgramFiles Shipped()
{
    return headless::ScratchFiles(tool::ProgramFiles::InFolder(QUILLANE_SOURCE_DIR "/data"));
}

// The kinds' names; the symbol layers compose from the same files.
std::vector<std::string> Kinds()
{
    // This call has a lasting effect: it hands the definitions to the symbol layers. The tests
    // that paint call Kinds() before their first draw for that reason, even where they need just
    // one name. The order of the returned list is what kinds[0], kinds[1] and so on refer to
    // throughout.
    SetLegendDefinitions(Shipped());
    headless::LegendComposer composer(Shipped());
    return composer.Kinds();
}

// A map of 1000 x 800 pixels at 96 dpi about (0, 0) at 1:`scale`, metres.
struct Render {
    // The painter draws straight into `image`, so `image` is declared first among the members and
    // destroyed last. The format has an alpha channel, hence the white fill: Ink() would count an
    // unpainted transparent pixel as ink.
    explicit Render(double scale) : image(1000, 800, QImage::Format_ARGB32_Premultiplied)
    {
        image.fill(Qt::white);
        painter.begin(&image);
        context.setPainter(&painter);
        // Pixels per millimetre of paper: 96 / 25.4 is about 3.78. Symbol sizes given in
        // millimetres become pixels through this factor, so it has to agree with the 96 dpi used
        // for the map scale below.
        context.setScaleFactor(96.0 / 25.4);
        context.setRendererScale(scale);
        // One pixel is 0.0254 / 96 m of paper, times the scale on the ground. At 1:5000 that is
        // about 1.323 m, so the picture covers some 1323 x 1058 m; at 1:2500 it is half that each
        // way, still enough for the test lines.
        const double metresPerPixel = scale * 0.0254 / 96.0;
        // The centre (0, 0) lands at pixel (500, 400). Map y grows upwards and pixel y downwards,
        // so the sign of a ring's area changes between the two systems.
        context.setMapToPixel(QgsMapToPixel(metresPerPixel, 0.0, 0.0, 1000, 800, 0.0));
    }
    ~Render() { painter.end(); }

    QPolygonF ToPixels(const Points& points) const
    {
        QPolygonF pixels;
        for (const auto& p : points) {
            pixels << context.mapToPixel().transform(p[0], p[1]).toQPointF();
        }
        return pixels;
    }

    // The symbol's strokes in metres again.
    Points ToMap(const headless::LegendStroke& stroke) const
    {
        // The inverse of ToPixels(), through the same transform. Comparing in metres puts the
        // painted strokes in the coordinates the built-in host draws in and lets a tolerance be
        // stated as a distance on the ground.
        Points map;
        for (const auto& p : stroke.points) {
            const QgsPointXY at = context.mapToPixel().toMapCoordinates(p[0], p[1]);
            map.push_back({at.x(), at.y()});
        }
        return map;
    }

    QImage image;
    QPainter painter;
    QgsRenderContext context;
};

// Draws with `layer` as the only layer of a line symbol, along `line` or,
// with `ring`, around it as a polygon's outer ring.
void Draw(Render& render, LegendSymbolLayer* layer, const Points& line, bool ring = false,
          const QgsFeature* feature = nullptr)
{
    // The symbol takes ownership of `layer` here and holds it until takeSymbolLayer() below.
    // Callers must therefore pass a layer made with new, never one on the stack.
    QgsLineSymbol symbol(QgsSymbolLayerList() << layer);
    // The fields go in before the feature is drawn, since the layer looks up its attributes by
    // field name. Without a feature the list is empty and the layer works from its own values
    // alone.
    symbol.startRender(render.context, feature ? feature->fields() : QgsFields());
    QgsSymbolRenderContext symbolContext(render.context, QgsUnitTypes::RenderMillimeters, 1.0,
                                         false, Qgis::SymbolRenderHints(), feature);
    if (ring) {
        layer->renderPolygonStroke(render.ToPixels(line), nullptr, symbolContext);
    } else {
        layer->renderPolyline(render.ToPixels(line), symbolContext);
    }
    symbol.stopRender(render.context);
    // Takes the layer out again before the symbol is destroyed at the end of this function, which
    // would delete it. The caller owns it once more, can read LastStrokes() and LastFailure(), and
    // must delete it.
    symbol.takeSymbolLayer(0);
}

// The built-in host's legend along `line` in metres at 1:`scale`.
std::vector<headless::LegendStroke> BuiltinLegend(const Points& line, const std::string& kind,
                                                  int curve, int mag, double scale)
{
    // A run of its own for each call, so nothing drawn for an earlier comparison is in the drawing
    // and the last primitive read below belongs to this line.
    headless::HeadlessRun run(Shipped());
    run.QuietSettings();
    headless::ToolSettings settings;
    // With the metre as drawing unit the map coordinates can be picked as they are, and the
    // strokes come back in the same metres that Render::ToMap() gives.
    settings.units = cad::DrawingUnit::Metre;
    settings.scaleDenominator = static_cast<std::int32_t>(scale);
    settings.curveType = curve;
    settings.magnification = mag;
    // The combination is chosen by its place in the window's list. `kind` has to be in that list:
    // a name not found would give the index one past the last entry.
    headless::StartTool(run, settings, [&](tool::F_Main& window) {
        const auto& entries = window.CombinationEntries();
        window.SelectCombination(
            static_cast<int>(std::find(entries.begin(), entries.end(), kind) - entries.begin()));
    });
    headless::PickLine(run, line, "test line");
    auto& drawing = *run.Host().ActiveDocument();
    return headless::LegendStrokesOf(*drawing.Primitives().Item(drawing.Primitives().Count() - 1));
}

// Compares stroke by stroke and point by point, so the order of both lists matters as well as
// their shapes. `tolerance` is in metres. A failed ASSERT leaves only this helper, and the calling
// test goes on to its own clean-up.
void ExpectSameStrokes(const Render& render, const std::vector<headless::LegendStroke>& painted,
                       const std::vector<headless::LegendStroke>& builtin, double tolerance)
{
    ASSERT_EQ(painted.size(), builtin.size());
    // Two empty lists have equal sizes and would pass the loop without comparing anything. A test
    // that expects no legend checks LastStrokes() itself instead of coming here.
    ASSERT_FALSE(builtin.empty());
    for (std::size_t i = 0; i < painted.size(); ++i) {
        const Points map = render.ToMap(painted[i]);
        ASSERT_EQ(map.size(), builtin[i].points.size()) << "stroke " << i;
        EXPECT_EQ(painted[i].style2, builtin[i].style2) << "stroke " << i;
        for (std::size_t k = 0; k < map.size(); ++k) {
            EXPECT_NEAR(map[k][0], builtin[i].points[k][0], tolerance) << "stroke " << i << " point " << k;
            EXPECT_NEAR(map[k][1], builtin[i].points[k][1], tolerance) << "stroke " << i << " point " << k;
        }
    }
}

// Ink of a picture: pixels that are not white.
int Ink(const QImage& image)
{
    // Any difference from opaque white counts, including the pale edge pixels of a smoothed line.
    // The numbers are thus good for \"something was drawn\" or \"nothing was\", not for measuring
    // a line's width.
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ink += image.pixel(x, y) != QColor(Qt::white).rgb() ? 1 : 0;
        }
    }
    return ink;
}

// About 305 m long, with a left turn of some 36 degrees at the second point and a right turn of
// about the same size at the third. The legend has to follow a bend to either side, and the line
// stays inside the picture at both map scales used.
const Points kBend{{-120.0, -40.0}, {10.0, -20.0}, {90.0, 60.0}, {150.0, 70.0}};

TEST(LegendSymbolLayer, PaintsTheBuiltInHostsLegendAtTheMapsOrTheLegendsScale)
{
    const auto kinds = Kinds();
    // The cases index kinds[1] and kinds[size() - 1]; with fewer than two kinds the first would
    // read past the end and the last would repeat the first.
    ASSERT_GE(kinds.size(), 2u);
    struct Case {
        const char* name;
        std::size_t kind;
        int curve;
        int mag;
        double mapScale;
        double legendScale; // 0: the map's
    } const cases[] = {
        {"first kind at 1:5000", 0, 0, 100, 5000, 0},
        {"first kind at 1:2500", 0, 0, 100, 2500, 0},
        {"second kind, curve through, 150 %", 1, 2, 150, 2500, 0},
        {"last kind near the points", kinds.size() - 1, 1, 100, 5000, 0},
        {"legend scale 1:5000 on a map at 1:2500", 0, 0, 100, 2500, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Render render(c.mapScale);
        auto* layer = new LegendSymbolLayer();
        layer->kind = QString::fromStdString(kinds[c.kind]);
        layer->curveType = c.curve;
        layer->magnification = c.mag;
        layer->legendScale = c.legendScale;
        Draw(render, layer, kBend);
        EXPECT_TRUE(layer->LastFailure().isEmpty()) << layer->LastFailure().toStdString();
        // The legend's size on the ground follows the legend scale when one is set. In the last
        // case the map is at 1:2500 but the expected strokes are built for 1:5000, twice as large
        // on this map's paper. The tolerance is 0.002 mm of paper: 0.01 m at 1:5000, 0.005 m at
        // 1:2500.
        const auto builtin = BuiltinLegend(kBend, kinds[c.kind], c.curve, c.mag,
                                           c.legendScale > 0 ? c.legendScale : c.mapScale);
        // Points are composed to a thousandth of a paper millimetre.
        ExpectSameStrokes(render, layer->LastStrokes(), builtin, c.mapScale * 2e-6);
        delete layer;
    }
}

TEST(LegendSymbolLayer, AMovedLineDrawsTheSameLegendMovedAndAnEditedOneReflows)
{
    const auto kinds = Kinds();
    Render render(5000);
    // No symbol owns this layer, so it can live on the stack. The same object draws all three
    // lines, which is the point of the test: whatever it keeps from one line must not spoil the
    // next.
    LegendSymbolLayer layer;
    layer.kind = QString::fromStdString(kinds[0]);
    QgsSymbolRenderContext symbolContext(render.context, QgsUnitTypes::RenderMillimeters);
    layer.renderPolyline(render.ToPixels(kBend), symbolContext);
    // A copy, because the next renderPolyline() replaces the layer's strokes.
    const auto first = layer.LastStrokes();
    Points moved = kBend;
    for (auto& p : moved) {
        p[0] += 20.0;
    }
    layer.renderPolyline(render.ToPixels(moved), symbolContext);
    ASSERT_EQ(layer.LastStrokes().size(), first.size());
    // 20 m at about 1.323 m to the pixel is some 15.12 pixels, to the right only. The tolerance of
    // 1e-6 pixel is far below a thousandth of a paper millimetre (about 0.004 pixel), so the moved
    // legend must be the same composition shifted, not one that is merely close.
    const double shift = 20.0 / (5000 * 0.0254 / 96.0);
    for (std::size_t i = 0; i < first.size(); ++i) {
        for (std::size_t k = 0; k < first[i].points.size(); ++k) {
            EXPECT_NEAR(layer.LastStrokes()[i].points[k][0], first[i].points[k][0] + shift, 1e-6);
            EXPECT_NEAR(layer.LastStrokes()[i].points[k][1], first[i].points[k][1], 1e-6);
        }
    }
    Points edited = kBend;
    // The third point drops from y = 60 to y = -60, while the number of points and both ends stay
    // as they were. A legend remembered by those alone would come out in the old shape and fail
    // the comparison.
    edited[2] = {90.0, -60.0};
    layer.renderPolyline(render.ToPixels(edited), symbolContext);
    // Curve 0 and 100 % are what the layer holds when nobody sets them, so this comparison also
    // depends on those defaults.
    const auto builtin = BuiltinLegend(edited, kinds[0], 0, 100, 5000);
    ExpectSameStrokes(render, layer.LastStrokes(), builtin, 0.01);
}

TEST(LegendSymbolLayer, PolygonRingsHaveTheAreaOnTheChosenSideWhateverTheirOrder)
{
    const auto kinds = Kinds();
    // Counter-clockwise with y upwards, and closed: the first corner is repeated at the end, as in
    // a polygon's ring. The reversed copy below has the same corners and start, so only the
    // direction differs.
    const Points counterClockwise{{-100, -50}, {100, -50}, {100, 80}, {-100, 80}, {-100, -50}};
    const Points clockwise(counterClockwise.rbegin(), counterClockwise.rend());
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "inside" : "outside");
        // Both orders are checked against one expected legend, picked by `inside` alone. If the
        // layer followed the ring as stored, one of the two orders would put the legend on the
        // wrong side.
        for (const Points* ring : {&counterClockwise, &clockwise}) {
            Render render(5000);
            auto* layer = new LegendSymbolLayer();
            layer->kind = QString::fromStdString(kinds[0]);
            layer->inside = inside;
            Draw(render, layer, *ring, true);
            // Inside: the area on the legend's left, the ring walked
            // counter-clockwise on the map.
            const auto builtin = BuiltinLegend(inside ? counterClockwise : clockwise, kinds[0], 0, 100, 5000);
            ExpectSameStrokes(render, layer->LastStrokes(), builtin, 0.01);
            delete layer;
        }
    }
}

TEST(LegendSymbolLayer, TakesEachFeaturesKindFromItsFieldAndSaysWhichKindIsUnknown)
{
    const auto kinds = Kinds();
    QgsFields fields;
    fields.append(QgsField(QStringLiteral("kind"), QVariant::String));
    QgsFeature feature(fields);
    for (const std::string& value : {kinds[1], std::string("no such kind")}) {
        SCOPED_TRACE(value);
        feature.setAttribute(0, QString::fromStdString(value));
        Render render(5000);
        auto* layer = new LegendSymbolLayer();
        // The symbol's own kind is deliberately another than the field's. Should the layer ignore
        // the field, it would draw kinds[0], and both cases would fail: the known kind by its
        // strokes, the unknown one by having strokes at all.
        layer->kind = QString::fromStdString(kinds[0]);
        layer->kindField = QStringLiteral("kind");
        Draw(render, layer, kBend, false, &feature);
        if (value == kinds[1]) {
            ExpectSameStrokes(render, layer->LastStrokes(), BuiltinLegend(kBend, kinds[1], 0, 100, 5000), 0.01);
        } else {
            EXPECT_TRUE(layer->LastStrokes().empty());
            // Said in Japanese, as QGIS's log shows it to the user.
            EXPECT_TRUE(layer->LastFailure().startsWith(QStringLiteral("凡例の種類「no such kind」は ")))
                << layer->LastFailure().toStdString();
            // The line itself is still drawn.
            EXPECT_GT(Ink(render.image), 100);
        }
        delete layer;
    }
}

// A table of codes written into `folder`: its path, or empty when it
// could not be written.
QString WrittenKindMap(const QTemporaryDir& folder, const char* name, const std::string& text)
{
    const QString path = QDir(folder.path()).filePath(QString::fromUtf8(name));
    QFile table(path);
    // A short write counts as a failure as well as a file that does not open. The file is closed
    // when `table` goes out of scope, so the text is complete on disk before the caller uses the
    // path.
    if (!table.open(QIODevice::WriteOnly) || table.write(text.c_str()) != static_cast<qint64>(text.size())) {
        return {};
    }
    return path;
}

// A table of codes that cannot be used draws every line plain and says
// why in Japanese, naming the file and the line (QGIS's log shows it).
TEST(LegendSymbolLayer, AnUnusableKindMapIsSaidInJapanese)
{
    const auto kinds = Kinds();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = WrittenKindMap(folder, "twice.csv", "code,kind\n1," + kinds[1] + "\n1," + kinds[2] + "\n");
    ASSERT_FALSE(path.isEmpty());
    QgsFields fields;
    fields.append(QgsField(QStringLiteral("purpose"), QVariant::Int));
    QgsFeature feature(fields);
    feature.setAttribute(0, 1);
    auto* layer = new LegendSymbolLayer();
    layer->kind = QString::fromStdString(kinds[0]);
    layer->kindField = QStringLiteral("purpose");
    layer->kindMap = path;
    Render render(5000);
    Draw(render, layer, kBend, false, &feature);
    EXPECT_TRUE(layer->LastStrokes().empty());
    EXPECT_EQ(layer->LastFailure(),
              QStringLiteral("コードの表を使えません: %1 の 3 行目: コード 1 が二度書かれています").arg(path));
    EXPECT_GT(Ink(render.image), 100);
    delete layer;
}

// A field of codes (a register's purpose numbers) selects kinds through a
// table read once: a code in it draws that kind's legend, even after the
// file has gone; a code it lacks draws the plain line, said once.
TEST(LegendSymbolLayer, TakesEachFeaturesKindFromItsCodeThroughTheKindMap)
{
    const auto kinds = Kinds();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The second kind's name is in quotation marks in the file. It must match the bare name in the
    // definitions, so the quotes have to be taken off on reading.
    const QString path =
        WrittenKindMap(folder, "codes.csv", "code,kind\n2," + kinds[1] + "\n3,\"" + kinds[2] + "\"\n");
    ASSERT_FALSE(path.isEmpty());
    QStringList said;
    // Collects what reaches QGIS's message log during the draws. The lambda writes to the local
    // `said`, so the connection is cut before that list goes away.
    const auto connection = QObject::connect(
        QgsApplication::messageLog(), qOverload<const QString&, const QString&, Qgis::MessageLevel>(&QgsMessageLog::messageReceived),
        [&](const QString& message, const QString&, Qgis::MessageLevel) { said << message; });
    QgsFields fields;
    fields.append(QgsField(QStringLiteral("purpose"), QVariant::Int));
    QgsFeature feature(fields);
    // One layer serves all the cases, with a full start and stop of rendering for each. The table
    // it has read and the codes it has reported must both outlast a single rendering.
    auto* layer = new LegendSymbolLayer();
    layer->kind = QString::fromStdString(kinds[0]);
    layer->kindField = QStringLiteral("purpose");
    layer->kindMap = path;
    const struct {
        const char* name;
        QVariant code;
        int kind; // -1: no kind, the plain line
    } cases[] = {
        {"a code in the table", 2, 1},
        {"a code the table lacks", 99, -1},
        {"the same code again", 99, -1},
        {"another code in the table, the file gone", 3, 2},
        {"no code: the symbol's own kind", QVariant(QVariant::Int), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is deleted before the fourth case. Code 3 can then be found only in the table
        // kept from the first draw.
        if (c.kind == 2) {
            ASSERT_TRUE(QFile::remove(path));
        }
        feature.setAttribute(0, c.code);
        Render render(5000);
        Draw(render, layer, kBend, false, &feature);
        if (c.kind >= 0) {
            EXPECT_TRUE(layer->LastFailure().isEmpty()) << layer->LastFailure().toStdString();
            ExpectSameStrokes(render, layer->LastStrokes(),
                              BuiltinLegend(kBend, kinds[static_cast<std::size_t>(c.kind)], 0, 100, 5000), 0.01);
        } else {
            EXPECT_TRUE(layer->LastStrokes().empty());
            EXPECT_EQ(layer->LastFailure(),
                      QStringLiteral("コードの表 %1: 属性 purpose のコード「99」はどの行にもありません。"
                                     "この線は凡例なしで描きます")
                          .arg(path))
                << layer->LastFailure().toStdString();
            EXPECT_GT(Ink(render.image), 100);
        }
    }
    QObject::disconnect(connection);
    // Code 99 was drawn twice and LastFailure() gave the reason both times, but the log may hold
    // it once. A layer of many features with the same missing code would otherwise fill the log.
    EXPECT_EQ(said.filter(QStringLiteral("「99」")).size(), 1) << said.join('\n').toStdString();
    delete layer;
}

// A legend line drawn by the tool keeps its curve, magnification and legend
// scale in its attributes; the symbol's own values stand in where a
// feature has none.
TEST(LegendSymbolLayer, TakesEachFeaturesCurveMagnificationAndLegendScaleFromItsFields)
{
    const auto kinds = Kinds();
    QgsFields fields;
    for (const char* name : {"curve", "mag", "scale"}) {
        fields.append(QgsField(QString::fromLatin1(name), QVariant::Int));
    }
    struct Case {
        const char* name;
        QVariant curve, mag, scale;
        int wantCurve, wantMag;
        double wantScale;
    } const cases[] = {
        {"the feature's own", 2, 150, 5000, 2, 150, 5000},
        {"another legend scale", 0, 100, 1000, 0, 100, 1000},
        {"none: the symbol's", QVariant(), QVariant(), QVariant(), 1, 80, 2500},
        {"out of range: the symbol's", 7, -5, 0, 1, 80, 2500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QgsFeature feature(fields);
        // The order has to be that of the fields appended above: curve, mag, scale. An empty
        // QVariant leaves the attribute without a value.
        feature.setAttributes(QgsAttributes() << c.curve << c.mag << c.scale);
        Render render(2500);
        auto* layer = new LegendSymbolLayer();
        layer->kind = QString::fromStdString(kinds[0]);
        // The symbol's values, 1 and 80 %, differ from those of the features that have their own,
        // so a mix-up shows. Its legend scale is left unset, which is why the last two cases
        // expect the map's 2500.
        layer->curveType = 1;
        layer->magnification = 80;
        layer->curveField = QStringLiteral("curve");
        layer->magField = QStringLiteral("mag");
        layer->scaleField = QStringLiteral("scale");
        Draw(render, layer, kBend, false, &feature);
        EXPECT_TRUE(layer->LastFailure().isEmpty()) << layer->LastFailure().toStdString();
        ExpectSameStrokes(render, layer->LastStrokes(),
                          BuiltinLegend(kBend, kinds[0], c.wantCurve, c.wantMag, c.wantScale), 2500 * 2e-6);
        delete layer;
    }
}

TEST(LegendSymbolLayer, SavedPropertiesReadBackAndWithoutTheTypeTheSymbolKeepsItsOtherLayers)
{
    // The type has to be registered before the symbol is loaded: QGIS makes a layer from saved XML
    // through the registry entry of its type name.
    RegisterLegendSymbolLayer();
    auto* layer = new LegendSymbolLayer();
    layer->kind = QStringLiteral("水源かん養保安林");
    layer->kindField = QStringLiteral("kind");
    layer->kindMap = QStringLiteral("/data/目的コード.csv");
    layer->curveType = 2;
    layer->magnification = 150;
    layer->inside = false;
    layer->legendScale = 5000;
    layer->curveField = QStringLiteral("curve");
    layer->magField = QStringLiteral("mag");
    layer->scaleField = QStringLiteral("scale");
    layer->setColor(QColor(10, 20, 30));
    layer->setWidth(0.35);
    QDomDocument document;
    // The symbol owns both layers from here on. `layer` remains usable for the comparison below
    // because `saved` lives to the end of the test.
    QgsLineSymbol saved(QgsSymbolLayerList() << new QgsSimpleLineSymbolLayer() << layer);
    const QDomElement element =
        QgsSymbolLayerUtils::saveSymbol(QStringLiteral("0"), &saved, document, QgsReadWriteContext());
    std::unique_ptr<QgsSymbol> loaded(QgsSymbolLayerUtils::loadSymbol(element, QgsReadWriteContext()));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->symbolLayerCount(), 2);
    ASSERT_EQ(loaded->symbolLayer(1)->layerType(), QStringLiteral("QuillaneLegend"));
    // Compares the whole property map instead of single members, so a property that is written but
    // not read back shows up as well.
    EXPECT_EQ(loaded->symbolLayer(1)->properties(), layer->properties());

    // Without the plugin: QGIS passes over a symbol layer of a type it does
    // not know; the rest of the symbol draws, and a symbol with no other
    // layer is not made at all.
    UnregisterLegendSymbolLayer();
    std::unique_ptr<QgsSymbol> without(QgsSymbolLayerUtils::loadSymbol(element, QgsReadWriteContext()));
    ASSERT_TRUE(without);
    ASSERT_EQ(without->symbolLayerCount(), 1);
    EXPECT_EQ(without->symbolLayer(0)->layerType(), QStringLiteral("SimpleLine"));
    QgsLineSymbol alone(QgsSymbolLayerList() << new LegendSymbolLayer());
    const QDomElement aloneElement =
        QgsSymbolLayerUtils::saveSymbol(QStringLiteral("0"), &alone, document, QgsReadWriteContext());
    EXPECT_EQ(QgsSymbolLayerUtils::loadSymbol(aloneElement, QgsReadWriteContext()), nullptr);
    // The registry belongs to the whole process. Without this the type would stay unknown to the
    // tests that run afterwards.
    RegisterLegendSymbolLayer();
    EXPECT_NE(QgsApplication::symbolLayerRegistry()->symbolLayerMetadata(QStringLiteral("QuillaneLegend")), nullptr);
}

TEST(KindRenderer, ListsTheLayersKindsInListOrderEachDrawnByItsLegend)
{
    const auto kinds = Kinds();
    QgsVectorLayer layer(QStringLiteral("LineString?crs=EPSG:6677&field=kind:string&field=note:string"),
                         QStringLiteral("compartments"), QStringLiteral("memory"));
    ASSERT_TRUE(layer.isValid());
    EXPECT_EQ(KindFieldOf(layer), QStringLiteral("kind"));
    QgsFeatureList features;
    // The later kind first, a value that is no kind, the first kind.
    const QString values[] = {QString::fromStdString(kinds[2]), QStringLiteral("雑木"),
                              QString::fromStdString(kinds[0])};
    for (int n = 0; n < 3; ++n) {
        QgsFeature feature(layer.fields());
        feature.setAttribute(0, values[n]);
        // Three lines of 80 x 20 m, each 100 m right of and 40 m above the one before: (-150, -50)
        // to (-70, -30), then from (-50, -10), then from (50, 30). They lie far enough apart for
        // their ink to be counted separately.
        QVector<double> xs{-150.0 + n * 100.0, -70.0 + n * 100.0};
        QVector<double> ys{-50.0 + n * 40.0, -30.0 + n * 40.0};
        feature.setGeometry(QgsGeometry(new QgsLineString(xs, ys)));
        features << feature;
    }
    layer.dataProvider()->addFeatures(features);
    layer.updateExtents();

    auto renderer = KindRenderer(layer, QStringLiteral("kind"), kinds);
    ASSERT_EQ(renderer->categories().size(), 2);
    EXPECT_EQ(renderer->classAttribute(), QStringLiteral("kind"));
    for (int i = 0; i < 2; ++i) {
        const auto& category = renderer->categories()[i];
        const QString kind = QString::fromStdString(kinds[i == 0 ? 0 : 2]);
        EXPECT_EQ(category.label(), kind);
        EXPECT_EQ(category.value().toString(), kind);
        // The plain line for a QGIS without the plugin, then the legend.
        ASSERT_EQ(category.symbol()->symbolLayerCount(), 2);
        EXPECT_TRUE(IsPlainLineOfLegend(*category.symbol()->symbolLayer(0)));
        ASSERT_EQ(category.symbol()->symbolLayer(1)->layerType(), QStringLiteral("QuillaneLegend"));
        EXPECT_EQ(static_cast<LegendSymbolLayer*>(category.symbol()->symbolLayer(1))->kind, kind);
    }
    EXPECT_THROW(KindRenderer(layer, QStringLiteral("no field"), kinds), std::runtime_error);

    // Through QGIS's renderer, at 1:2500: the two kinds' legends are drawn,
    // the feature of no kind is not.
    layer.setRenderer(renderer.release());
    QgsMapSettings settings;
    settings.setDestinationCrs(layer.crs());
    settings.setLayers({&layer});
    settings.setOutputDpi(96);
    settings.setOutputSize(QSize(800, 500));
    // 400 x 250 m on 800 x 500 pixels is half a metre per pixel both ways. The proportions agree,
    // so QGIS has no need to widen the extent.
    settings.setExtent(QgsRectangle(-200, -100, 200, 150));
    QgsMapRendererSequentialJob job(settings);
    job.start();
    // The job renders in the background; its picture is complete only after this wait.
    job.waitForFinished();
    const QImage image = job.renderedImage();
    if (const char* picture = std::getenv("QUILLANE_TEST_PICTURE")) {
        image.save(QString::fromLocal8Bit(picture));
    }
    const QgsMapToPixel& toPixel = settings.mapToPixel();
    const auto inkNear = [&](int n) {
        const QPointF a = toPixel.transform(-150.0 + n * 100.0, -50.0 + n * 40.0).toQPointF();
        const QPointF b = toPixel.transform(-70.0 + n * 100.0, -30.0 + n * 40.0).toQPointF();
        return Ink(image.copy(QRectF(a, b).normalized().adjusted(-30, -30, 30, 30).toRect()));
    };
    EXPECT_GT(inkNear(0), 200);
    EXPECT_EQ(inkNear(1), 0);
    EXPECT_GT(inkNear(2), 200);
}

} // namespace
} // namespace quillane::qgis

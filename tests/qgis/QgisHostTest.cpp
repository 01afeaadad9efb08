// The legend tool driving QGIS: picking through the map tool's events, the
// legend layer's features against the built-in host's drawing of the same
// clicks, snapping by the project's settings, undo, and the failures that
// must leave the layer as it was.
#include "app/gui/ToolWindow.h"
#include "app/qgis/LegendLayer.h"
#include "app/qgis/PanelKeys.h"
#include "app/qgis/QgisHost.h"
#include "app/qgis/QgisTool.h"
#include "cad/BuiltinHost.h"
#include "cad/LegendFeatures.h"
#include "support/TestFolders.h"
#include "tool/F_Main.h"

#include <gtest/gtest.h>

#include <qgsapplication.h>
#include <qgscategorizedsymbolrenderer.h>
#include <qgsexpressioncontextutils.h>
#include <qgsfeatureiterator.h>
#include <qgsgeometry.h>
#include <qgslinestring.h>
#include <qgsmapcanvas.h>
#include <qgsmapcanvassnappingutils.h>
#include <qgsmapmouseevent.h>
#include <qgslinesymbollayer.h>
#include <qgsproject.h>
#include <qgsrenderer.h>
#include <qgssymbol.h>
#include <qgssnappingconfig.h>
#include <qgssnapindicator.h>
#include <qgsvectorlayer.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QUndoStack>

#include <filesystem>
#include <set>
#include <fstream>
#include <memory>
#include <cstdlib>
#include <ostream>

namespace quillane::qgis {
namespace {

namespace fs = std::filesystem;

} // namespace
} // namespace quillane::qgis

namespace quillane::host {
void PrintTo(const HostPoint& p, std::ostream* out)
{
    *out << '(' << p.X() << ", " << p.Y() << ')';
}
} // namespace quillane::host

namespace quillane::qgis {
namespace {

namespace fs = std::filesystem;

const QString kCrs = QStringLiteral("EPSG:6677");

// The shipped definitions, copied into a program folder of the test's own.
fs::path ShippedDefinitions(const std::string& name)
{
    const fs::path folder = testing::FreshFolder(name);
    for (const char* file : {"Pattern.ini", "Combination.ini", "ZudeVava.ini"}) {
        fs::copy_file(fs::path(QUILLANE_SOURCE_DIR) / "data" / file, folder / file);
    }
    return folder;
}

struct Click {
    double x;
    double y;
};

// Clicks in metres of the plane rectangular zone, a boundary a few hundred
// metres long with a bend.
const std::vector<Click> kBoundary{{-7000.0, -34000.0}, {-6800.0, -33950.0},
                                   {-6650.0, -33800.0}, {-6500.0, -33780.0}};

std::unique_ptr<QgsVectorLayer> MemoryLayer(const QString& geometry, const QString& name,
                                            const QString& crs = kCrs)
{
    auto layer = std::make_unique<QgsVectorLayer>(geometry + "?crs=" + crs, name, QStringLiteral("memory"));
    EXPECT_TRUE(layer->isValid());
    return layer;
}

struct Canvas {
    Canvas()
    {
        project.setCrs(QgsCoordinateReferenceSystem(kCrs));
        canvas.resize(800, 600);
        canvas.setDestinationCrs(project.crs());
        canvas.setExtent(QgsRectangle(-7200, -34200, -6300, -33600));
        canvas.setSnappingUtils(new QgsMapCanvasSnappingUtils(&canvas, &canvas));
    }

    // A memory layer named 保安林凡例 in the project.
    QgsVectorLayer* AddLegendLayer(const QString& geometry)
    {
        auto layer = MemoryLayer(geometry, kLegendLayerName);
        return static_cast<QgsVectorLayer*>(project.addMapLayer(layer.release()));
    }

    QgsProject project;
    QgsMapCanvas canvas;
};

// The tool window's model over the QGIS host, started on a kind.
struct QgisRun {
    QgisRun(Canvas& c, const fs::path& definitions) : host(c.canvas, c.project)
    {
        model = std::make_unique<tool::F_Main>(host, services, definitions.string());
        host.SetKindSource([this] { return model->CombinationEntries().at(model->CombinationIndex()); });
        EXPECT_TRUE(model->Load());
    }

    void Start(int kind, int curve, const std::string& mag = "100")
    {
        model->SelectCombination(kind);
        model->SelectCurveType(curve);
        model->ClearMag();
        for (const char ch : mag) {
            model->TypeMag(std::string(1, ch));
        }
        model->ClickStart();
        ASSERT_NE(host.Tool(), nullptr);
        ASSERT_TRUE(host.Tool()->Started());
    }

    QgisTool& Tool() { return *host.Tool(); }
    LegendMapTool& MapTool() { return host.Tool()->MapTool(); }

    void Mouse(QEvent::Type type, Click at)
    {
        QgsMapCanvas& canvas = host.Canvas();
        const QgsPointXY map(at.x, at.y);
        const QPointF pixel = canvas.getCoordinateTransform()->transform(map).toQPointF();
        QgsMapMouseEvent event(&canvas, type, pixel.toPoint(),
                               type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                               type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton);
        event.setMapPoint(map);
        if (type == QEvent::MouseButtonPress) {
            MapTool().canvasPressEvent(&event);
        } else if (type == QEvent::MouseButtonDblClick) {
            MapTool().canvasDoubleClickEvent(&event);
        } else {
            MapTool().canvasMoveEvent(&event);
        }
    }
    void Press(Click at) { Mouse(QEvent::MouseButtonPress, at); }
    // Clicks each point, then Enter.
    void Pick(const std::vector<Click>& clicks)
    {
        for (const Click& c : clicks) {
            Press(c);
        }
        Key(Qt::Key_Return);
    }
    void Move(Click at) { Mouse(QEvent::MouseMove, at); }
    void Key(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        MapTool().keyPressEvent(&event);
    }

    tool::HeadlessServices services;
    QgisHost host;
    std::unique_ptr<tool::F_Main> model;
};

// The built-in host's drawing of the same clicks: a metre drawing at the
// same scale.
std::vector<cad::LegendFeature> BuiltinLegend(const fs::path& definitions, int kind, int curve,
                                              const std::string& mag, cad::ScaleRatio scale,
                                              const std::vector<Click>& clicks, const std::string& kindName)
{
    cad::BuiltinHost host;
    auto document = host.AddDocument("reference", scale.numerator, scale.denominator, cad::DrawingUnit::Metre);
    tool::HeadlessServices services;
    tool::F_Main model(host, services, definitions.string());
    EXPECT_TRUE(model.Load());
    model.SelectCombination(kind);
    model.SelectCurveType(curve);
    model.ClearMag();
    for (const char ch : mag) {
        model.TypeMag(std::string(1, ch));
    }
    model.ClickStart();
    for (const Click& c : clicks) {
        host.Tool()->RaiseLButtonDown(document->View(), c.x, c.y);
    }
    host.Tool()->RaiseKeyDown(document->View(), 13);
    EXPECT_EQ(document->Primitives().Count(), 1) << model.LastDrawError();
    if (document->Primitives().Count() != 1) {
        return {};
    }
    cad::LegendFeatureOptions options;
    options.legend = 1;
    options.kind = kindName;
    options.layerName = [&](std::int32_t n) { return document->Layers().LayerName(n); };
    options.arcTolerance = 0.01 / cad::PaperMillimetresPerUnit(scale, cad::DrawingUnit::Metre);
    return cad::LegendFeatures(*document->Primitives().Item(0), options);
}

std::vector<QgsFeature> Features(QgsVectorLayer& layer)
{
    std::vector<QgsFeature> features;
    QgsFeatureIterator it = layer.getFeatures();
    QgsFeature f;
    while (it.nextFeature(f)) {
        features.push_back(f);
    }
    std::sort(features.begin(), features.end(),
              [](const QgsFeature& a, const QgsFeature& b) { return std::llabs(a.id()) < std::llabs(b.id()); });
    // Features still in the edit buffer have ids -1, -2, ... in the order added.
    return features;
}

std::vector<host::HostPoint> Vertices(const QgsFeature& feature)
{
    std::vector<host::HostPoint> points;
    for (auto v = feature.geometry().vertices_begin(); v != feature.geometry().vertices_end(); ++v) {
        points.emplace_back((*v).x(), (*v).y());
    }
    return points;
}

// ---------------------------------------------------------------- same legend

struct SameLegendCase {
    const char* label;
    int kind;
    int curve;
    const char* mag;
    int denominator;
    bool doubleClick;
};

std::ostream& operator<<(std::ostream& out, const SameLegendCase& c)
{
    return out << c.label;
}

class SameLegend : public ::testing::TestWithParam<SameLegendCase> {};

TEST_P(SameLegend, FeaturesAreTheBuiltinHostsPrimitives)
{
    const SameLegendCase& c = GetParam();
    const fs::path definitions = ShippedDefinitions(std::string("same-") + c.label);
    Canvas canvas;
    QgsVectorLayer* layer = canvas.AddLegendLayer("LineString");


    QgisRun run(canvas, definitions);
    run.host.SetLegendScale({1, c.denominator});
    run.Start(c.kind, c.curve, c.mag);
    const std::string kindName = run.model->CombinationEntries().at(c.kind);
    for (std::size_t i = 0; i < kBoundary.size(); ++i) {
        if (c.doubleClick && i + 1 == kBoundary.size()) {
            run.Press(kBoundary[i]);
            run.Mouse(QEvent::MouseButtonDblClick, kBoundary[i]);
        } else {
            run.Press(kBoundary[i]);
            run.Move({kBoundary[i].x + 5.0, kBoundary[i].y + 5.0});
        }
    }
    if (!c.doubleClick) {
        EXPECT_EQ(run.Tool().Marks().size(), kBoundary.size());
        EXPECT_GE(run.Tool().RubberPoints().size(), kBoundary.size());
        run.Key(Qt::Key_Return);
    }
    ASSERT_EQ(run.model->LastDrawError(), "");
    EXPECT_TRUE(run.Tool().Marks().empty()) << "the pick ends with the legend line";

    // The built-in host's fresh copy of the definitions: its settings file
    // as it was before this run wrote to it.
    const auto expected = BuiltinLegend(ShippedDefinitions(std::string("same-builtin-") + c.label), c.kind,
                                        c.curve, c.mag, {1, c.denominator}, kBoundary, kindName);
    const auto got = Features(*layer);
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_FALSE(got.empty());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("feature " + std::to_string(i));
        EXPECT_EQ(Vertices(got[i]), expected[i].points);
        EXPECT_EQ(got[i].attribute("legend").toInt(), 1);
        EXPECT_EQ(got[i].attribute("kind").toString().toStdString(), kindName);
        EXPECT_EQ(got[i].attribute("style1").toInt(), expected[i].style1);
        EXPECT_EQ(got[i].attribute("style2").toInt(), expected[i].style2);
        EXPECT_EQ(got[i].attribute("layer").toInt(), expected[i].layer);
        EXPECT_EQ(got[i].attribute("layer_name").toString().toStdString(), expected[i].layerName);
        EXPECT_EQ(got[i].attribute("curve").toInt(), c.curve);
        // The source, once per legend line, as the built-in host keeps it.
        EXPECT_EQ(got[i].attribute("source").isNull(), i > 0);
        EXPECT_EQ(got[i].attribute("source").toString().toStdString(), expected[i].source);
    }
    EXPECT_NE(expected.front().source.find("\"kind\": \"" + kindName + "\""), std::string::npos);
    EXPECT_EQ(expected.front().layer, 300);
    EXPECT_EQ(expected.front().layerName, "保安林凡例");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameLegend,
    ::testing::Values(SameLegendCase{"chevrons_polyline_enter", 0, 0, "100", 5000, false},
                      SameLegendCase{"circles_near_curve_enter", 1, 1, "150", 5000, false},
                      SameLegendCase{"squares_through_curve_dblclick", 2, 2, "100", 2500, true},
                      SameLegendCase{"trees_through_curve_10000", 4, 2, "80", 10000, false}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- picking

TEST(QgisPicking, BackspaceStepsBackAndEscapeEndsWithNothingWritten)
{
    const fs::path definitions = ShippedDefinitions("picking");
    Canvas canvas;
    QgsVectorLayer* layer = canvas.AddLegendLayer("LineString");

    QgisRun run(canvas, definitions);
    run.Start(0, 0);
    EXPECT_EQ(canvas.canvas.mapTool(), &run.MapTool());

    run.Press(kBoundary[0]);
    run.Press(kBoundary[1]);
    run.Press(kBoundary[2]);
    run.Move(kBoundary[3]);
    EXPECT_EQ(run.model->PointCount(), 3);
    EXPECT_EQ(run.Tool().RubberPoints().size(), 4u);
    run.Key(Qt::Key_Backspace);
    EXPECT_EQ(run.model->PointCount(), 2);
    ASSERT_EQ(run.Tool().Marks().size(), 2u);
    EXPECT_EQ(run.Tool().Marks().back(), host::HostPoint(kBoundary[1].x, kBoundary[1].y));
    EXPECT_FALSE(run.Tool().Prompt().empty());
    EXPECT_EQ(run.host.LastMessage().toStdString(), run.Tool().Prompt()) << "the prompt goes to the status bar";

    run.Key(Qt::Key_Escape);
    EXPECT_TRUE(run.model->Closed()) << "Escape ends the tool and closes its window, as in the desktop program";
    EXPECT_FALSE(run.Tool().Started());
    EXPECT_EQ(canvas.canvas.mapTool(), nullptr);
    EXPECT_TRUE(run.Tool().Marks().empty());
    EXPECT_EQ(layer->featureCount(), 0);
    EXPECT_FALSE(layer->isEditable());
}

TEST(QgisPicking, AnotherMapToolPausesThePickUntilResumed)
{
    const fs::path definitions = ShippedDefinitions("other-tool");
    Canvas canvas;
    QgisRun run(canvas, definitions);
    run.Start(0, 0);
    run.Press(kBoundary[0]);
    canvas.canvas.unsetMapTool(&run.MapTool());
    EXPECT_TRUE(run.Tool().Started());
    EXPECT_FALSE(run.model->Closed());
    EXPECT_EQ(run.Tool().Marks().size(), 1u);
    run.Tool().Resume();
    EXPECT_EQ(canvas.canvas.mapTool(), &run.MapTool());
    run.Press(kBoundary[1]);
    EXPECT_EQ(run.model->PointCount(), 2);
}

TEST(QgisPicking, SnapsToALayerVertexByTheProjectsSnapping)
{
    const fs::path definitions = ShippedDefinitions("snap");
    Canvas canvas;
    canvas.AddLegendLayer("LineString");
    auto compartments = MemoryLayer("LineString", QStringLiteral("compartments"));
    QgsFeature boundary;
    boundary.setGeometry(QgsGeometry::fromPolylineXY({QgsPointXY(-7000.25, -34000.75), QgsPointXY(-6700.5, -33900.5)}));
    compartments->dataProvider()->addFeature(boundary);
    QgsVectorLayer* compartmentLayer = compartments.get();
    canvas.project.addMapLayer(compartments.release());
    canvas.canvas.setLayers({compartmentLayer});

    QgsSnappingConfig config = canvas.project.snappingConfig();
    config.setEnabled(true);
    config.setMode(QgsSnappingConfig::AllLayers);
    config.setTypeFlag(QgsSnappingConfig::VertexFlag);
    config.setTolerance(15);
    config.setUnits(QgsTolerance::Pixels);
    canvas.project.setSnappingConfig(config);
    canvas.canvas.snappingUtils()->setConfig(config);

    QgisRun run(canvas, definitions);
    run.Start(0, 0);
    // QGIS's snapping cue shows where the pick would go before the click.
    run.Move({-7002.0, -33999.0});
    ASSERT_TRUE(run.MapTool().SnapIndicator().match().isValid()) << "cue near a vertex";
    EXPECT_EQ(run.MapTool().SnapIndicator().match().point(), QgsPointXY(-7000.25, -34000.75));
    run.Move({-6800.0, -33700.0});
    EXPECT_FALSE(run.MapTool().SnapIndicator().match().isValid()) << "no cue far from any vertex";
    run.Move({-7002.0, -33999.0});
    run.Press({-7002.0, -33999.0}); // a few metres (about two pixels) off the vertex
    run.Press({-6800.0, -33700.0}); // far from any vertex: used as it is
    ASSERT_EQ(run.Tool().Marks().size(), 2u);
    EXPECT_EQ(run.Tool().Marks()[0], host::HostPoint(-7000.25, -34000.75));
    EXPECT_EQ(run.Tool().Marks()[1], host::HostPoint(-6800.0, -33700.0));

    config.setEnabled(false);
    canvas.canvas.snappingUtils()->setConfig(config);
    run.Press({-6702.0, -33901.0});
    ASSERT_EQ(run.Tool().Marks().size(), 3u);
    EXPECT_EQ(run.Tool().Marks()[2], host::HostPoint(-6702.0, -33901.0)) << "snapping off: as clicked";
    run.Move({-6702.0, -33901.0});
    EXPECT_FALSE(run.MapTool().SnapIndicator().match().isValid()) << "snapping off: no cue";
}

// ---------------------------------------------------------------- style

// How QGIS draws a feature of a line layer: its symbols, and the first
// one's line width and dash pattern (empty for a solid line).
struct Drawn {
    int symbols = 0;
    double width = 0.0;
    QgsUnitTypes::RenderUnit widthUnit = QgsUnitTypes::RenderUnknownUnit;
    std::vector<double> dash;
    QgsUnitTypes::RenderUnit dashUnit = QgsUnitTypes::RenderUnknownUnit;
};

Drawn DrawnWith(QgsVectorLayer& layer, const QgsFeature& feature)
{
    QgsRenderContext context;
    context.expressionContext().appendScopes(QgsExpressionContextUtils::globalProjectLayerScopes(&layer));
    std::unique_ptr<QgsFeatureRenderer> renderer(layer.renderer()->clone());
    renderer->startRender(context, layer.fields());
    Drawn drawn;
    const QgsSymbolList symbols = renderer->symbolsForFeature(feature, context);
    drawn.symbols = static_cast<int>(symbols.size());
    if (!symbols.empty()) {
        if (const auto* line = dynamic_cast<const QgsSimpleLineSymbolLayer*>(symbols.front()->symbolLayer(0))) {
            drawn.width = line->width();
            drawn.widthUnit = line->widthUnit();
            if (line->useCustomDashPattern()) {
                for (const qreal d : line->customDashVector()) {
                    drawn.dash.push_back(d);
                }
                drawn.dashUnit = line->customDashPatternUnit();
            }
        }
    }
    renderer->stopRender(context);
    return drawn;
}

// Draws the features of `layer` as the legend at 1:`denominator` is to be
// drawn: the legend's own lines 0.25 mm and the rest 0.13 mm on paper, the
// first offset line dash-dot-dot (8, 2, dot, 2, dot, 2 mm), in map units
// of a metre system.
void ExpectLegendStyle(QgsVectorLayer& layer, int denominator, std::set<std::string>* parts = nullptr)
{
    ASSERT_NE(layer.renderer(), nullptr);
    ASSERT_EQ(layer.renderer()->type(), QStringLiteral("RuleRenderer"));
    const double metres = denominator / 1000.0; // of a paper millimetre
    const auto features = Features(layer);
    ASSERT_FALSE(features.empty());
    for (const QgsFeature& f : features) {
        const std::string part = f.attribute("part").toString().toStdString();
        SCOPED_TRACE(part);
        const Drawn drawn = DrawnWith(layer, f);
        ASSERT_EQ(drawn.symbols, 1);
        EXPECT_EQ(drawn.widthUnit, QgsUnitTypes::RenderMapUnits);
        EXPECT_NEAR(drawn.width, (part == "pattern" ? 0.13 : 0.25) * metres, 1e-9);
        if (part == "offset line 1") {
            const std::vector<double> divide{8.0, 2.0, 0.01, 2.0, 0.01, 2.0};
            ASSERT_EQ(drawn.dash.size(), divide.size());
            for (std::size_t i = 0; i < divide.size(); ++i) {
                EXPECT_NEAR(drawn.dash[i], divide[i] * metres, 1e-9) << i;
            }
            EXPECT_EQ(drawn.dashUnit, QgsUnitTypes::RenderMapUnits);
        } else {
            EXPECT_TRUE(drawn.dash.empty());
        }
        if (parts != nullptr) {
            parts->insert(part);
        }
    }
}

TEST(QgisLegendScale, IsTheProjectsSettingSavedWithItAndNotCarriedIntoTheNext)
{
    const fs::path folder = testing::FreshFolder("scale-project");
    const QString file = QString::fromStdString((folder / "a.qgz").string());
    {
        Canvas canvas;
        QgisHost host(canvas.canvas, canvas.project);
        EXPECT_EQ(host.LegendScale().denominator, 5000) << "a project without a setting";
        host.SetLegendScale({1, 2500});
        EXPECT_EQ(host.LegendScale().denominator, 2500);
        EXPECT_THROW(host.SetLegendScale({1, 0}), host::HostError);
        EXPECT_THROW(host.SetLegendScale({2, 5000}), host::HostError);
        EXPECT_EQ(host.LegendScale().denominator, 2500) << "a refused scale changes nothing";
        ASSERT_TRUE(canvas.project.write(file));
        canvas.project.clear(); // File > New on the same QGIS
        EXPECT_EQ(host.LegendScale().denominator, 5000) << "the next project starts at 1:5000";
        ASSERT_TRUE(canvas.project.read(file));
        EXPECT_EQ(host.LegendScale().denominator, 2500) << "reopened, the project's own scale";
    }
}

class LegendStyle : public ::testing::TestWithParam<int> {};

TEST_P(LegendStyle, AnUnstyledLayerIsDrawnAsTheGeoPackageOutputAtTheLegendScale)
{
    const int denominator = GetParam();
    const fs::path definitions = ShippedDefinitions("style-" + std::to_string(denominator));
    Canvas canvas;
    QgsVectorLayer* layer = canvas.AddLegendLayer("LineString");
    ASSERT_EQ(layer->renderer()->type(), QStringLiteral("singleSymbol"));

    QgisRun run(canvas, definitions);
    run.host.SetLegendScale({1, denominator});
    run.Start(2, 0); // squares with a centre line and a dashed first offset line
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    std::set<std::string> parts;
    ExpectLegendStyle(*layer, denominator, &parts);
    EXPECT_EQ(parts, (std::set<std::string>{"pattern", "centre line", "offset line 1"}));
}

INSTANTIATE_TEST_SUITE_P(Scales, LegendStyle, ::testing::Values(5000, 500),
                         [](const auto& info) { return "at_1_" + std::to_string(info.param); });

TEST(QgisLegendLayer, ItsStyleFollowsANewLegendScaleAndAUsersOwnStyleIsKept)
{
    const fs::path definitions = ShippedDefinitions("restyle");
    Canvas canvas;
    QgsVectorLayer* legend = canvas.AddLegendLayer("LineString");
    QgisRun run(canvas, definitions);
    run.Start(2, 0);
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    run.host.SetLegendScale({1, 2500});
    run.Start(2, 0);
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    ExpectLegendStyle(*legend, 2500);

    auto own = MemoryLayer(QStringLiteral("LineString"), QStringLiteral("own"));
    QgsVectorLayer* chosen = static_cast<QgsVectorLayer*>(canvas.project.addMapLayer(own.release()));
    chosen->setRenderer(new QgsCategorizedSymbolRenderer(QStringLiteral("part")));
    run.host.SetTargetLayer(chosen);
    run.Start(2, 0);
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    EXPECT_GT(chosen->featureCount(), 0);
    EXPECT_EQ(chosen->renderer()->type(), QStringLiteral("categorizedSymbol"));
}

// ---------------------------------------------------------------- the layer

TEST(QgisLegendLayer, EachLegendLineIsOneUndoStepWithItsOwnNumber)
{
    const fs::path definitions = ShippedDefinitions("undo");
    Canvas canvas;
    QgsVectorLayer* layer = canvas.AddLegendLayer("LineString");

    QgisRun run(canvas, definitions);
    run.Start(0, 0);
    for (int line = 0; line < 2; ++line) {
        for (const Click& c : kBoundary) {
            run.Press({c.x, c.y + 100.0 * line});
        }
        run.Key(Qt::Key_Return);
        ASSERT_EQ(run.model->LastDrawError(), "");
    }
    ASSERT_TRUE(layer->isEditable());
    const auto features = Features(*layer);
    ASSERT_FALSE(features.empty());
    const int first = features.front().attribute("legend").toInt();
    const int last = features.back().attribute("legend").toInt();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    const long long total = layer->featureCount();
    ASSERT_EQ(layer->undoStack()->count(), 2);

    layer->undoStack()->undo();
    EXPECT_LT(layer->featureCount(), total);
    for (const QgsFeature& f : Features(*layer)) {
        EXPECT_EQ(f.attribute("legend").toInt(), 1);
    }
    layer->undoStack()->undo();
    EXPECT_EQ(layer->featureCount(), 0);
    layer->undoStack()->redo();
    EXPECT_GT(layer->featureCount(), 0);
}

// Two QGIS on one project: the second draws after the first has saved a
// legend line, and takes the next number, not the one it saw at start.
TEST(QgisLegendLayer, TheNumberIsTakenWhenTheLineIsAddedCountingLinesSavedMeanwhile)
{
    const fs::path definitions = ShippedDefinitions("numbers");
    const fs::path folder = testing::FreshFolder("numbers-project");
    Canvas canvas;
    canvas.project.setFileName(QString::fromStdString((folder / "forest.qgz").string()));
    QgisRun run(canvas, definitions);
    run.Start(0, 0);
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    auto* layer = qobject_cast<QgsVectorLayer*>(canvas.project.mapLayersByName(kLegendLayerName).front());
    ASSERT_TRUE(layer->commitChanges());

    // The other QGIS adds legend line 7 to the same file and saves it.
    const QString source = QString::fromStdString((folder / "保安林凡例.gpkg").string()) + "|layername=保安林凡例";
    {
        QgsVectorLayer other(source, QStringLiteral("other"), QStringLiteral("ogr"));
        ASSERT_TRUE(other.isValid());
        ASSERT_TRUE(other.startEditing());
        QgsFeature feature(other.fields());
        feature.setAttribute(QStringLiteral("legend"), 7);
        feature.setGeometry(QgsGeometry::fromWkt(QStringLiteral("LineString (-7000 -34000, -6990 -34000)")));
        ASSERT_TRUE(other.addFeature(feature));
        ASSERT_TRUE(other.commitChanges());
    }
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    std::set<int> numbers;
    for (const QgsFeature& f : Features(*layer)) {
        numbers.insert(f.attribute("legend").toInt());
    }
    EXPECT_EQ(numbers, (std::set<int>{1, 7, 8}));
}

TEST(QgisLegendLayer, MadeAsAGeoPackageNextToTheProject)
{
    const fs::path definitions = ShippedDefinitions("gpkg");
    const fs::path folder = testing::FreshFolder("gpkg-project");
    Canvas canvas;
    canvas.project.setFileName(QString::fromStdString((folder / "forest.qgz").string()));
    QgisRun run(canvas, definitions);
    run.Start(0, 0);
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    const auto layers = canvas.project.mapLayersByName(kLegendLayerName);
    ASSERT_EQ(layers.size(), 1);
    auto* layer = qobject_cast<QgsVectorLayer*>(layers.front());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->crs(), canvas.project.crs());
    const long long count = layer->featureCount();
    ASSERT_GT(count, 0);
    ASSERT_TRUE(layer->commitChanges());

    // Read back from the file as another program would.
    const QString source = QString::fromStdString((folder / "保安林凡例.gpkg").string()) + "|layername=保安林凡例";
    QgsVectorLayer reread(source, QStringLiteral("reread"), QStringLiteral("ogr"));
    ASSERT_TRUE(reread.isValid());
    EXPECT_EQ(reread.featureCount(), count);
    for (const cad::LegendField& field : cad::kLegendFields) {
        EXPECT_GE(reread.fields().indexFromName(QString::fromUtf8(field.name.data(), int(field.name.size()))), 0)
            << field.name;
    }
    EXPECT_EQ(reread.crs().authid(), kCrs);
    // Opened again, the file brings its style along (its layer_styles table).
    ExpectLegendStyle(reread, 5000);

    // At another legend scale, drawn while the layer is in editing, the
    // file's default style follows.
    run.host.SetLegendScale({1, 1000});
    run.Start(0, 0);
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    ASSERT_TRUE(layer->commitChanges());
    QgsVectorLayer again(source, QStringLiteral("again"), QStringLiteral("ogr"));
    ASSERT_TRUE(again.isValid());
    EXPECT_GT(again.featureCount(), count);
    ExpectLegendStyle(again, 1000);
}

// ---------------------------------------------------------------- failures

TEST(QgisLegendLayer, ABadDefinitionLeavesTheLayerAndThePromptSaysWhy)
{
    const fs::path definitions = testing::FreshFolder("bad-definition");
    std::ofstream(definitions / "Pattern.ini") << "[Tri]\r\nW1=400\r\nP1=100 -150 x 0 300 -150\r\n";
    std::ofstream(definitions / "Combination.ini") << "[Bad]\r\nC1=Tri\r\nB1=100\r\nL1=\r\n";
    Canvas canvas;
    QgsVectorLayer* layer = canvas.AddLegendLayer("LineString");

    QgisRun run(canvas, definitions);
    run.Start(0, 0);
    run.Pick(kBoundary);
    EXPECT_FALSE(run.model->LastDrawError().empty());
    EXPECT_TRUE(run.model->LastDrawErrorIsInDefinitions());
    EXPECT_NE(run.Tool().Prompt().find("凡例を描けませんでした"), std::string::npos) << run.Tool().Prompt();
    EXPECT_NE(run.Tool().Prompt().find("Pattern.ini"), std::string::npos) << run.Tool().Prompt();
    EXPECT_EQ(layer->featureCount(), 0);
    EXPECT_FALSE(layer->isEditable());
    EXPECT_EQ(run.Tool().Marks().size(), kBoundary.size()) << "the pick stays for another try";
}

struct BadInputCase {
    const char* label;
    const char* geometry; // of the layer named 保安林凡例
    bool readOnly;
    bool noCrs;
    const char* says;
};

std::ostream& operator<<(std::ostream& out, const BadInputCase& c)
{
    return out << c.label;
}

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, AJapaneseMessageAndNothingWritten)
{
    const BadInputCase& c = GetParam();
    const fs::path definitions = ShippedDefinitions(std::string("bad-") + c.label);
    Canvas canvas;
    QgsVectorLayer* layer = canvas.AddLegendLayer(c.geometry);
    layer->setReadOnly(c.readOnly);

    if (c.noCrs) {
        canvas.project.setCrs(QgsCoordinateReferenceSystem());
        canvas.canvas.setDestinationCrs(QgsCoordinateReferenceSystem());
    }
    QgisRun run(canvas, definitions);
    run.Start(0, 0);
    run.Pick(kBoundary);
    EXPECT_FALSE(run.model->LastDrawError().empty());
    EXPECT_NE(run.Tool().Prompt().find(c.says), std::string::npos) << run.Tool().Prompt();
    EXPECT_EQ(layer->featureCount(), 0);
    EXPECT_FALSE(layer->isEditable());
    EXPECT_EQ(layer->undoStack()->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(BadInputCase{"no_project_crs", "LineString", false, true, "座標系が設定されていません"},
                      BadInputCase{"read_only_layer", "LineString", true, false, "書き込めません"},
                      BadInputCase{"point_layer", "Point", false, false, "線のレイヤではありません"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(QgisLegendLayer, ALayerInAnotherSystemIsRefused)
{
    Canvas canvas;
    auto layer = MemoryLayer("LineString", kLegendLayerName, QStringLiteral("EPSG:4326"));
    try {
        CheckLegendLayer(canvas.project, *layer);
        FAIL() << "accepted";
    } catch (const host::HostError& e) {
        EXPECT_NE(std::string(e.what()).find("EPSG:4326"), std::string::npos) << e.what();
    }
}

// Drawn into it, the prompt gives the host's own reason, not an unexpected
// failure.
TEST(QgisLegendLayer, ARefusalOfTheLayerIsSaidInThePromptAsTheHostSaysIt)
{
    const fs::path definitions = ShippedDefinitions("refused");
    Canvas canvas;
    auto* layer = static_cast<QgsVectorLayer*>(canvas.project.addMapLayer(
        MemoryLayer("LineString", kLegendLayerName, QStringLiteral("EPSG:4326")).release()));
    QgisRun run(canvas, definitions);
    run.Start(0, 0);
    run.Pick(kBoundary);
    const std::string prompt = run.Tool().Prompt();
    EXPECT_EQ(prompt.rfind("凡例を描けませんでした: 凡例レイヤ「保安林凡例」の座標系 (EPSG:4326)", 0), 0u) << prompt;
    EXPECT_EQ(prompt.find("予期しないエラー"), std::string::npos) << prompt;
    EXPECT_EQ(prompt.find("。。"), std::string::npos) << prompt;
    EXPECT_EQ(layer->featureCount(), 0);
}

// ---------------------------------------------------------------- the window

// Mid-pick the user clicks the panel's list: Backspace and Enter pressed
// there go to the pick; Backspace in the magnification box edits it.
TEST(QgisToolWindow, KeysInThePanelReachThePick)
{
    const fs::path definitions = ShippedDefinitions("panel-keys");
    Canvas canvas;
    QgsVectorLayer* layer = canvas.AddLegendLayer("LineString");
    QgisHost host(canvas.canvas, canvas.project);
    gui::ToolWindow window(host, tool::ProgramFiles::InFolder(definitions.string()), [] { return false; });
    ASSERT_TRUE(window.Load());
    PassPickKeysToTool(window, host);
    qobject_cast<QAbstractButton*>(window.ControlWidget("cmdStart"))->click();
    ASSERT_TRUE(host.Tool() && host.Tool()->Started());
    for (const Click& c : kBoundary) {
        host.Tool()->RaiseLButtonDown(c.x, c.y);
    }
    host.Tool()->RaiseLButtonDown(-6400.0, -33700.0);
    QWidget* list = window.ControlWidget("lstCombination");
    ASSERT_NE(list, nullptr);
    const auto press = [](QWidget* target, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &down);
    };
    press(list, Qt::Key_Backspace);
    EXPECT_EQ(host.Tool()->Marks().size(), kBoundary.size()) << "the last point is taken back";
    if (QWidget* mag = window.ControlWidget("txtMag")) {
        press(mag, Qt::Key_Backspace);
        EXPECT_EQ(host.Tool()->Marks().size(), kBoundary.size()) << "the box keeps its Backspace";
    }
    press(list, Qt::Key_Return);
    EXPECT_GT(layer->featureCount(), 0);
    window.close();
}

TEST(QgisToolWindow, TheDesktopWindowRunsOverTheQgisHost)
{
    const fs::path definitions = ShippedDefinitions("window");
    Canvas canvas;
    QgsVectorLayer* layer = canvas.AddLegendLayer("LineString");

    QgisHost host(canvas.canvas, canvas.project);
    gui::ToolWindow window(host, tool::ProgramFiles::InFolder(definitions.string()), [] { return false; });
    ASSERT_TRUE(window.Load());
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    auto* start = qobject_cast<QAbstractButton*>(window.ControlWidget("cmdStart"));
    ASSERT_NE(start, nullptr);
    start->click();
    ASSERT_NE(host.Tool(), nullptr);
    ASSERT_TRUE(host.Tool()->Started());
    for (const Click& c : kBoundary) {
        host.Tool()->RaiseLButtonDown(c.x, c.y);
    }
    host.Tool()->RaiseKeyDown(13);
    EXPECT_GT(layer->featureCount(), 0);

    // Closing the window while the tool picks gives the canvas back.
    host.Tool()->RaiseLButtonDown(kBoundary[0].x, kBoundary[0].y);
    window.close();
    EXPECT_FALSE(host.Tool()->Started());
    EXPECT_EQ(canvas.canvas.mapTool(), nullptr);
    EXPECT_TRUE(host.Tool()->Marks().empty());
}

} // namespace
} // namespace quillane::qgis

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QgsApplication app(argc, argv, true);
    QgsApplication::setPrefixPath(QStringLiteral("/usr"), true);
    QgsApplication::initQgis();
    const int result = RUN_ALL_TESTS();
    QgsApplication::exitQgis();
    return result;
}

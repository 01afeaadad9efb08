// The legend tool driving QGIS: picking through the map tool's events, the
// legend layer's features against the built-in host's drawing of the same
// clicks, snapping by the project's settings, undo, and the failures that
// must leave the layer as it was.
#include "app/gui/ToolWindow.h"
#include "app/qgis/LegendFallback.h"
#include "app/qgis/LegendLayer.h"
#include "app/qgis/LegendRule.h"
#include "app/qgis/LegendShapes.h"
#include "app/qgis/LegendSymbolLayer.h"
#include "app/qgis/PanelKeys.h"
#include "app/qgis/QgisHost.h"
#include "app/qgis/QgisTool.h"
#include "cad/legend/LegendFeatures.h"
#include "cad/model/BuiltinHost.h"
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
#include <qgslinesymbol.h>
#include <qgslinesymbollayer.h>
#include <qgssinglesymbolrenderer.h>
#include <qgsvectordataprovider.h>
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
// GoogleTest finds this by the argument's namespace, so it has to stand in quillane::host beside
// HostPoint and not in the tests' own namespace. A failed comparison of points then shows
// coordinates.
void PrintTo(const HostPoint& p, std::ostream* out)
{
    *out << '(' << p.X() << ", " << p.Y() << ')';
}
} // namespace quillane::host

namespace quillane::qgis {
namespace {

namespace fs = std::filesystem;

// Project and layers share this system unless a test says otherwise, so picked coordinates go into
// the layer unchanged and can be compared exactly. A layer in another system is refused, which has
// tests of its own below.
const QString kCrs = QStringLiteral("EPSG:6677");

// The shipped definitions, copied into a program folder of the test's own.
fs::path ShippedDefinitions(const std::string& name)
{
    // `name` picks the folder, so each test, and each case of a parameterised one, passes a
    // different name and gets definitions that no other test touches.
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

// The provider reads geometry type and system from one string, such as LineString?crs=EPSG:6677.
// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
std::unique_ptr<QgsVectorLayer> MemoryLayer(const QString& geometry, const QString& name,
                                            const QString& crs = kCrs)
{
    auto layer = std::make_unique<QgsVectorLayer>(geometry + "?crs=" + crs, name, QStringLiteral("memory"));
    EXPECT_TRUE(layer->isValid());
    return layer;
}

// `project` is declared before `canvas`, so the canvas is destroyed first, while the project's
// layers that it shows still exist.
struct Canvas {
    Canvas()
    {
        project.setCrs(QgsCoordinateReferenceSystem(kCrs));
        canvas.resize(800, 600);
        canvas.setDestinationCrs(project.crs());
        canvas.setExtent(QgsRectangle(-7200, -34200, -6300, -33600));
        // The canvas is also the parent of the snapping object and deletes it.
        canvas.setSnappingUtils(new QgsMapCanvasSnappingUtils(&canvas, &canvas));
    }

    // A memory layer named 保安林凡例 in the project.
    QgsVectorLayer* AddLegendLayer(const QString& geometry)
    {
        auto layer = MemoryLayer(geometry, kLegendLayerName);
        // The project takes over the layer, and the pointer returned stays good for as long as the
        // project holds it. Tests may keep it but must not delete it.
        return static_cast<QgsVectorLayer*>(project.addMapLayer(layer.release()));
    }

    QgsProject project;
    QgsMapCanvas canvas;
};

// The tool window's model over the QGIS host, started on a kind.
struct QgisRun {
    // The model uses both the host and the services, so it is declared last and destroyed first.
    // It is also made here in the body, once the two exist.
    QgisRun(Canvas& c, const fs::path& definitions) : host(c.canvas, c.project)
    {
        model = std::make_unique<tool::F_Main>(host, services, definitions.string());
        // The kind is asked for when it is needed, not fixed here, so a later Start() with another
        // kind takes effect. The lambda keeps `this`; a QgisRun must therefore stay where it was
        // made.
        host.SetKindSource([this] { return model->CombinationEntries().at(model->CombinationIndex()); });
        EXPECT_TRUE(model->Load());
    }

    // Goes through the window's model in the order a user would: kind, curve, magnification, then
    // the start button. The magnification is cleared and typed one character at a time, so \"150\"
    // passes through \"1\" and \"15\". A failed ASSERT here leaves only this method.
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

    // Tool() and MapTool() may be used only after Start(), which checks that the host has a tool.
    QgisTool& Tool() { return *host.Tool(); }
    LegendMapTool& MapTool() { return host.Tool()->MapTool(); }

    // Builds the event QGIS would send and hands it straight to the map tool's own handler,
    // without a visible window. Press, double-click and move are the kinds it knows; any other
    // type is treated as a move.
    void Mouse(QEvent::Type type, Click at)
    {
        QgsMapCanvas& canvas = host.Canvas();
        const QgsPointXY map(at.x, at.y);
        const QPointF pixel = canvas.getCoordinateTransform()->transform(map).toQPointF();
        QgsMapMouseEvent event(&canvas, type, pixel.toPoint(),
                               type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                               type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton);
        // The pixel above is rounded to whole numbers and would shift the pick by part of a pixel.
        // Setting the map point restores the exact coordinates, and that lets the tests compare
        // picked points for equality.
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

std::vector<QgsFeature> Features(QgsVectorLayer& layer)
{
    std::vector<QgsFeature> features;
    QgsFeatureIterator it = layer.getFeatures();
    QgsFeature f;
    while (it.nextFeature(f)) {
        features.push_back(f);
    }
    // Ordering by the size of the id gives the order of adding for unsaved features: -2 comes
    // before -3. A plain ascending sort would put the newest first, and the tests that read
    // features[0] as the first line would get the wrong one.
    std::sort(features.begin(), features.end(),
              [](const QgsFeature& a, const QgsFeature& b) { return std::llabs(a.id()) < std::llabs(b.id()); });
    // Features still in the edit buffer have ids -1, -2, ... in the order added.
    return features;
}

// Lists x and y in the order stored and drops nothing, so a point stored twice appears twice and a
// comparison with the clicks fails.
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
    // The label becomes part of the test's name and of its folder's name. It must be unique among
    // the cases and, for GoogleTest, made of letters, digits and underscores.
    const char* label;
    int kind;
    int curve;
    const char* mag;
    int denominator;
    // How the pick ends: with a double-click on the last point, or with Enter after it.
    bool doubleClick;
};

// Lets GoogleTest print the label in its reports in place of the structure's raw bytes.
std::ostream& operator<<(std::ostream& out, const SameLegendCase& c)
{
    return out << c.label;
}

class SameLegend : public ::testing::TestWithParam<SameLegendCase> {};

TEST_P(SameLegend, TheLegendLineIsThePickedBoundaryWithWhatItWasDrawnWith)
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
        // A double-click reaches the tool as an ordinary press followed by the double-click event.
        // The press already adds the point, so the second event must end the line without adding
        // it again; the comparison of vertices below would show five points in place of four.
        if (c.doubleClick && i + 1 == kBoundary.size()) {
            run.Press(kBoundary[i]);
            run.Mouse(QEvent::MouseButtonDblClick, kBoundary[i]);
        } else {
            run.Press(kBoundary[i]);
            // The cursor moves 5 m off after the click. That moves the rubber line's loose end,
            // and none of these positions may turn up in the finished line.
            run.Move({kBoundary[i].x + 5.0, kBoundary[i].y + 5.0});
        }
    }
    if (!c.doubleClick) {
        // Checked before Enter, because finishing the line clears the marks. There is one mark for
        // each click, while the rubber line may have a further point at the cursor.
        EXPECT_EQ(run.Tool().Marks().size(), kBoundary.size());
        EXPECT_GE(run.Tool().RubberPoints().size(), kBoundary.size());
        run.Key(Qt::Key_Return);
    }
    ASSERT_EQ(run.model->LastDrawError(), "");
    EXPECT_TRUE(run.Tool().Marks().empty()) << "the pick ends with the legend line";

    // The legend line is the boundary as picked, with what it was drawn
    // with; the symbol layer draws its legend from those attributes.
    const auto got = Features(*layer);
    ASSERT_EQ(got.size(), 1u) << "one feature per legend line, not one per stamp";
    std::vector<host::HostPoint> picked;
    for (const Click& click : kBoundary) {
        picked.emplace_back(click.x, click.y);
    }
    // The same four points are expected for every curve type. A curve is stored as a number in the
    // attributes and worked out when the legend is drawn; the geometry remains what the user
    // clicked.
    EXPECT_EQ(Vertices(got[0]), picked);
    EXPECT_EQ(got[0].attribute("legend").toInt(), 1);
    EXPECT_EQ(got[0].attribute("kind").toString().toStdString(), kindName);
    EXPECT_EQ(got[0].attribute("curve").toInt(), c.curve);
    EXPECT_EQ(got[0].attribute("mag").toString().toStdString(), c.mag);
    EXPECT_EQ(got[0].attribute("scale").toInt(), c.denominator);

    QgsRenderContext context;
    // Gives expressions in the layer's style the same surroundings they have on a real map:
    // global, project and layer variables.
    context.expressionContext().appendScopes(QgsExpressionContextUtils::globalProjectLayerScopes(layer));
    // Works on a copy, so that starting and stopping a rendering leaves the layer's own renderer
    // alone. The symbols for a feature can be asked for only between the two.
    std::unique_ptr<QgsFeatureRenderer> renderer(layer->renderer()->clone());
    renderer->startRender(context, layer->fields());
    const QgsSymbolList symbols = renderer->symbolsForFeature(got[0], context);
    ASSERT_EQ(symbols.size(), 1);
    ASSERT_EQ(symbols.front()->symbolLayerCount(), 2) << "the plain line for a QGIS without the plugin, the legend";
    const auto* legend = dynamic_cast<const LegendSymbolLayer*>(symbols.front()->symbolLayer(1));
    ASSERT_NE(legend, nullptr) << "drawn by the QuillaneLegend symbol layer";
    // The symbol must be bound to the attributes checked above, by these field names. With a field
    // unset it would use its own single value for all lines, whatever they were drawn with.
    EXPECT_EQ(legend->kindField, QStringLiteral("kind"));
    EXPECT_EQ(legend->curveField, QStringLiteral("curve"));
    EXPECT_EQ(legend->magField, QStringLiteral("mag"));
    EXPECT_EQ(legend->scaleField, QStringLiteral("scale"));
    renderer->stopRender(context);
}

// Between them the cases take the three curve types, three magnifications, three legend scales and
// both ways of ending a pick. The function at the end names each case by its label instead of a
// number.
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
    // Three clicked points and the cursor's position as the loose end make four.
    EXPECT_EQ(run.Tool().RubberPoints().size(), 4u);
    run.Key(Qt::Key_Backspace);
    EXPECT_EQ(run.model->PointCount(), 2);
    ASSERT_EQ(run.Tool().Marks().size(), 2u);
    // Backspace took back the third click, so the second is now the last mark. The count alone
    // would not show that the right point went.
    EXPECT_EQ(run.Tool().Marks().back(), host::HostPoint(kBoundary[1].x, kBoundary[1].y));
    EXPECT_FALSE(run.Tool().Prompt().empty());
    EXPECT_EQ(run.host.LastMessage().toStdString(), run.Tool().Prompt()) << "the prompt goes to the status bar";

    // Two points are still picked at this moment. Escape must drop them, not finish them as a
    // line, and the layer must not even have been put into editing.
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
    // What QGIS does when the user chooses another map tool, for instance to pan. The canvas no
    // longer has the tool, but the pick must survive: it is still started, its window is open and
    // the first point is kept.
    canvas.canvas.unsetMapTool(&run.MapTool());
    EXPECT_TRUE(run.Tool().Started());
    EXPECT_FALSE(run.model->Closed());
    EXPECT_EQ(run.Tool().Marks().size(), 1u);
    run.Tool().Resume();
    EXPECT_EQ(canvas.canvas.mapTool(), &run.MapTool());
    run.Press(kBoundary[1]);
    // Two points, not one: the click after resuming continues the line begun before the pause.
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
    // The canvas shows only the compartments, so they are what its snapping works on. The empty
    // legend layer is in the project but not on the canvas.
    canvas.canvas.setLayers({compartmentLayer});

    QgsSnappingConfig config = canvas.project.snappingConfig();
    config.setEnabled(true);
    config.setMode(QgsSnappingConfig::AllLayers);
    config.setTypeFlag(QgsSnappingConfig::VertexFlag);
    config.setTolerance(15);
    config.setUnits(QgsTolerance::Pixels);
    // The project gets the settings, as from the user's snapping toolbar, and the canvas's
    // snapping object gets them as well, since that is what finds the matches.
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
    // Back near the vertex after the cue has gone out, so the press that follows starts from a cue
    // that is lit again.
    run.Move({-7002.0, -33999.0});
    run.Press({-7002.0, -33999.0}); // a few metres (about two pixels) off the vertex
    run.Press({-6800.0, -33700.0}); // far from any vertex: used as it is
    ASSERT_EQ(run.Tool().Marks().size(), 2u);
    EXPECT_EQ(run.Tool().Marks()[0], host::HostPoint(-7000.25, -34000.75));
    EXPECT_EQ(run.Tool().Marks()[1], host::HostPoint(-6800.0, -33700.0));

    config.setEnabled(false);
    canvas.canvas.snappingUtils()->setConfig(config);
    // About 1.6 m from the other vertex, near enough to have been pulled onto it a moment ago.
    // Keeping the clicked coordinates therefore shows that turning snapping off took effect in the
    // middle of a pick.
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

// Asks a copy of the layer's renderer which symbols it would use for this one feature, without
// painting. A feature no rule applies to gives symbols = 0, and the other members keep their
// starting values.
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
        // The user's simple line, not the plain line under a legend.
        const QgsSymbolLayer* first = symbols.front()->symbolLayer(0);
        // A legend's symbol also starts with a simple line, so the class alone does not tell the
        // user's style from the tool's. Leaving that line out makes width 0 mean that the feature
        // is not drawn by the user's own line.
        if (const auto* line = dynamic_cast<const QgsSimpleLineSymbolLayer*>(first);
            line != nullptr && !IsPlainLineOfLegend(*first)) {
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
        // Refused are a denominator of 0 and a numerator other than 1. The check afterwards makes
        // sure that the refusal comes before anything is stored.
        EXPECT_THROW(host.SetLegendScale({1, 0}), host::HostError);
        EXPECT_THROW(host.SetLegendScale({2, 5000}), host::HostError);
        EXPECT_EQ(host.LegendScale().denominator, 2500) << "a refused scale changes nothing";
        ASSERT_TRUE(canvas.project.write(file));
        canvas.project.clear(); // File > New on the same QGIS
        // The host object is the same one as before. A scale kept in the host instead of the
        // project would still be 2500 here.
        EXPECT_EQ(host.LegendScale().denominator, 5000) << "the next project starts at 1:5000";
        ASSERT_TRUE(canvas.project.read(file));
        EXPECT_EQ(host.LegendScale().denominator, 2500) << "reopened, the project's own scale";
    }
}

// The legend scale applies to the legend lines drawn from then on: each
// line keeps the scale it was drawn at, and its symbol reads it.
TEST(QgisLegendScale, ANewScaleChangesNoLegendAlreadyDrawn)
{
    const fs::path definitions = ShippedDefinitions("rescale");
    Canvas canvas;
    QgsVectorLayer* legend = canvas.AddLegendLayer("LineString");
    QgisRun run(canvas, definitions);
    run.Start(2, 0);
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    ASSERT_TRUE(HasLegendRule(legend->renderer()));
    // The renderer's description as text, taken once the first line has given the layer its style.
    // It is compared twice below: after the change of scale and after the second line.
    const QString styled = legend->renderer()->dump();
    run.host.SetLegendScale({1, 2500});
    EXPECT_EQ(legend->renderer()->dump(), styled) << "the scale restyles nothing";
    run.Start(2, 0);
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    const auto features = Features(*legend);
    ASSERT_EQ(features.size(), 2u);
    // The first line was drawn before any scale was set, so it carries the default of 5000. The
    // second has 2500, and the first must not have been rewritten by it.
    EXPECT_EQ(features[0].attribute("scale").toInt(), 5000);
    EXPECT_EQ(features[1].attribute("scale").toInt(), 2500);
    EXPECT_EQ(legend->renderer()->dump(), styled);
    EXPECT_EQ(legend->undoStack()->count(), 2) << "the style was given with the first line only";
}

// 選択中のレイヤを凡例レイヤにする on a styled layer: its own features keep
// their style (an else-rule), the legend's get a rule of their own, and
// undoing the legend line takes the rule back.
TEST(QgisLegendLayer, AdoptingAUsersLayerAddsARuleAndUndoTakesItBack)
{
    const fs::path definitions = ShippedDefinitions("adopt");
    Canvas canvas;
    // The project also holds a layer with the legend layer's usual name. The line must go into the
    // layer chosen below all the same, so the choice has to outrank the name.
    canvas.AddLegendLayer("LineString");
    auto own = MemoryLayer(QStringLiteral("LineString"), QStringLiteral("compartments"));
    QgsFeature boundary;
    boundary.setGeometry(QgsGeometry::fromPolylineXY({QgsPointXY(-7000, -34000), QgsPointXY(-6700, -33900)}));
    own->dataProvider()->addFeature(boundary);
    QgsVectorLayer* chosen = static_cast<QgsVectorLayer*>(canvas.project.addMapLayer(own.release()));
    // A width of 0.7 marks the user's style; DrawnWith() recognises it below.
    auto* line = new QgsSimpleLineSymbolLayer(QColor(200, 0, 0), 0.7);
    chosen->setRenderer(new QgsSingleSymbolRenderer(new QgsLineSymbol(QgsSymbolLayerList() << line)));
    // Kept as text because drawing the legend line replaces the renderer; undo and discard must
    // both lead back to exactly this.
    const QString users = chosen->renderer()->dump();

    QgisRun run(canvas, definitions);
    run.host.SetTargetLayer(chosen);
    run.Start(2, 0);
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    ASSERT_EQ(chosen->renderer()->type(), QStringLiteral("RuleRenderer"));
    EXPECT_TRUE(HasLegendRule(chosen->renderer()));
    const auto features = Features(*chosen);
    // The compartment boundary comes first and the legend line second. Each is then expected to
    // get one symbol: two would mean it is drawn in both styles, none that it has vanished from
    // the map.
    ASSERT_EQ(features.size(), 2u);
    const Drawn ownDrawn = DrawnWith(*chosen, features[0]);
    EXPECT_EQ(ownDrawn.symbols, 1) << "the compartment line is still drawn";
    EXPECT_DOUBLE_EQ(ownDrawn.width, 0.7) << "with the user's own symbol";
    const Drawn legendDrawn = DrawnWith(*chosen, features[1]);
    EXPECT_EQ(legendDrawn.symbols, 1) << "the legend line by its rule only";
    EXPECT_EQ(legendDrawn.width, 0.0) << "not by the user's line";

    // A single undo has to take back both the line and the rule. In two steps, the first would
    // leave a rule without a line or a line without its legend.
    chosen->undoStack()->undo();
    EXPECT_EQ(chosen->featureCount(), 1);
    EXPECT_EQ(chosen->renderer()->dump(), users) << "undo gives the user's style back";
    chosen->undoStack()->redo();
    EXPECT_TRUE(HasLegendRule(chosen->renderer()));
    EXPECT_EQ(chosen->featureCount(), 2);
    // Discarding goes another way than undo: it drops the whole edit session with its uncommitted
    // features. The style must follow it there too, after a redo has just put the rule back.
    chosen->rollBack();
    EXPECT_EQ(chosen->renderer()->dump(), users) << "discarding the edits too";
}

// 形状に変換: the legend lines drawn by the tool become their legends'
// geometry, every stamp and line a feature, the selected lines only when
// asked.
TEST(QgisLegendShapes, TheSelectedOrAllLegendLinesBecomeTheirLegendsGeometry)
{
    const fs::path definitions = ShippedDefinitions("shapes");
    Canvas canvas;
    QgsVectorLayer* legend = canvas.AddLegendLayer("LineString");
    QgisRun run(canvas, definitions);
    run.Start(2, 0); // squares with a centre line
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    // The two lines differ in kind and in legend scale, and the second lies 100 m north of the
    // first, so each must be converted by its own attributes.
    run.host.SetLegendScale({1, 2500});
    run.Start(0, 0);
    std::vector<Click> moved;
    for (const Click& c : kBoundary) {
        moved.push_back({c.x, c.y + 100.0});
    }
    run.Pick(moved);
    ASSERT_EQ(run.model->LastDrawError(), "");
    const auto lines = Features(*legend);
    ASSERT_EQ(lines.size(), 2u);
    const tool::ProgramFiles files = tool::ProgramFiles::InFolder(definitions.string());

    legend->selectByIds({lines[0].id()});
    // The fourth argument limits the conversion to the selected lines, here just the first.
    QgsVectorLayer& first = ConvertLegendLines(canvas.project, *legend, true, files, cad::DrawingUnit::Metre);
    std::set<std::string> parts;
    std::vector<host::HostPoint> centre;
    for (const QgsFeature& f : Features(first)) {
        EXPECT_EQ(f.attribute("kind").toString(), lines[0].attribute("kind").toString());
        parts.insert(f.attribute("part").toString().toStdString());
        if (f.attribute("part").toString() == QStringLiteral("centre line")) {
            for (const host::HostPoint& p : Vertices(f)) {
                // The centre line can come as several features that meet end to start, and each
                // joint then appears twice in the list. Dropping a point equal to the one before
                // leaves the boundary's own points, to be compared with the line drawn.
                if (centre.empty() || !(centre.back() == p)) {
                    centre.push_back(p);
                }
            }
        }
    }
    EXPECT_TRUE(parts.count("pattern") == 1 && parts.count("centre line") == 1) << ::testing::PrintToString(parts);
    EXPECT_EQ(centre, Vertices(lines[0])) << "the centre line runs along the boundary drawn";
    EXPECT_GT(first.featureCount(), 10) << "every stamp a feature";
    // The new layer's name belongs to no other layer in the project.
    EXPECT_EQ(canvas.project.mapLayersByName(first.name()).size(), 1);

    QgsVectorLayer& all = ConvertLegendLines(canvas.project, *legend, false, files, cad::DrawingUnit::Metre);
    std::set<int> numbers;
    for (const QgsFeature& f : Features(all)) {
        numbers.insert(f.attribute("legend").toInt());
    }
    // Each piece keeps the number of the legend line it came from, so both 1 and 2 must occur once
    // all lines are converted.
    EXPECT_EQ(numbers, (std::set<int>{1, 2}));
    EXPECT_GT(all.featureCount(), first.featureCount());

    legend->removeSelection();
    // With nothing selected, converting the selection is an error. It must not quietly turn into
    // converting every line.
    EXPECT_THROW(ConvertLegendLines(canvas.project, *legend, true, files, cad::DrawingUnit::Metre), host::HostError);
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
            // The second line is drawn 100 m above the first, in the same started tool: Enter ends
            // a line but not the tool.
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
    // One step for each legend line, whatever goes on inside it: adding the feature, and with the
    // first line giving the layer its style.
    ASSERT_EQ(layer->undoStack()->count(), 2);

    layer->undoStack()->undo();
    EXPECT_LT(layer->featureCount(), total);
    // The step undone must be the second line's, so whatever remains has number 1.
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
    // The project is only given a file name, not written. The name alone tells the tool which
    // folder its GeoPackage belongs in.
    canvas.project.setFileName(QString::fromStdString((folder / "forest.qgz").string()));
    QgisRun run(canvas, definitions);
    run.Start(0, 0);
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    auto* layer = qobject_cast<QgsVectorLayer*>(canvas.project.mapLayersByName(kLegendLayerName).front());
    // Saved, not just added: the second connection below reads the file and could not see a line
    // still in this layer's edit buffer.
    ASSERT_TRUE(layer->commitChanges());

    // The other QGIS adds legend line 7 to the same file and saves it.
    const QString source = QString::fromStdString((folder / "保安林凡例.gpkg").string()) + "|layername=保安林凡例";
    {
        // Opens the same table through a connection of its own, as a second QGIS would. The block
        // closes it again before the tool draws on.
        QgsVectorLayer other(source, QStringLiteral("other"), QStringLiteral("ogr"));
        ASSERT_TRUE(other.isValid());
        ASSERT_TRUE(other.startEditing());
        QgsFeature feature(other.fields());
        feature.setAttribute(QStringLiteral("legend"), 7);
        feature.setGeometry(QgsGeometry::fromWkt(QStringLiteral("LineString (-7000 -34000, -6990 -34000)")));
        ASSERT_TRUE(other.addFeature(feature));
        ASSERT_TRUE(other.commitChanges());
    }
    // Drawn without another Start(), so the tool has had no occasion to look at the file since its
    // first line. Counting on from what it knew would give 2; the highest number in the file is 7,
    // so the line must become 8.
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
    // Counted before saving, then compared with what a second layer object reads from the file:
    // saving may neither lose nor double the line.
    const long long count = layer->featureCount();
    ASSERT_EQ(count, 1) << "the boundary as one line";
    ASSERT_TRUE(layer->commitChanges());

    // Read back from the file as another program would.
    const QString source = QString::fromStdString((folder / "保安林凡例.gpkg").string()) + "|layername=保安林凡例";
    QgsVectorLayer reread(source, QStringLiteral("reread"), QStringLiteral("ogr"));
    ASSERT_TRUE(reread.isValid());
    EXPECT_EQ(reread.featureCount(), count);
    for (const char* field : {"legend", "kind", "curve", "mag", "scale"}) {
        EXPECT_GE(reread.fields().indexFromName(QString::fromLatin1(field)), 0) << field;
    }
    EXPECT_EQ(reread.crs().authid(), kCrs);
    // Opened again, the file brings its style along (its layer_styles table).
    EXPECT_TRUE(HasLegendRule(reread.renderer()));

    // At another legend scale, drawn while the layer is in editing: the
    // new line keeps its own scale.
    run.host.SetLegendScale({1, 1000});
    run.Start(0, 0);
    run.Pick(kBoundary);
    ASSERT_EQ(run.model->LastDrawError(), "");
    ASSERT_TRUE(layer->commitChanges());
    // A fresh layer object reads the file again, so the scales compared below are those on disk
    // and not values held by the layer that was edited.
    QgsVectorLayer again(source, QStringLiteral("again"), QStringLiteral("ogr"));
    ASSERT_TRUE(again.isValid());
    std::set<int> scales;
    for (const QgsFeature& f : Features(again)) {
        scales.insert(f.attribute("scale").toInt());
    }
    EXPECT_EQ(scales, (std::set<int>{5000, 1000}));
    EXPECT_TRUE(HasLegendRule(again.renderer()));
}

// ---------------------------------------------------------------- failures

TEST(QgisLegendLayer, ABadDefinitionLeavesTheLayerAndThePromptSaysWhy)
{
    const fs::path definitions = testing::FreshFolder("bad-definition");
    // The point list has an x where a number belongs. The kind can still be listed and started, so
    // the mistake comes to light only when the legend is drawn, after the user has picked the
    // whole line.
    std::ofstream(definitions / "Pattern.ini") << "[Tri]\r\nW1=400\r\nP1=100 -150 x 0 300 -150\r\n";
    std::ofstream(definitions / "Combination.ini") << "[Bad]\r\nC1=Tri\r\nB1=100\r\nL1=\r\n";
    Canvas canvas;
    QgsVectorLayer* layer = canvas.AddLegendLayer("LineString");

    QgisRun run(canvas, definitions);
    run.Start(0, 0);
    run.Pick(kBoundary);
    EXPECT_FALSE(run.model->LastDrawError().empty());
    // Keeps a mistake in the definition files apart from other failures; the prompt must then name
    // the file to correct, here Pattern.ini.
    EXPECT_TRUE(run.model->LastDrawErrorIsInDefinitions());
    EXPECT_NE(run.Tool().Prompt().find("凡例を描けませんでした"), std::string::npos) << run.Tool().Prompt();
    EXPECT_NE(run.Tool().Prompt().find("Pattern.ini"), std::string::npos) << run.Tool().Prompt();
    EXPECT_EQ(layer->featureCount(), 0);
    // A failed drawing must not leave the layer in editing, or QGIS would ask the user about
    // saving changes that do not exist.
    EXPECT_FALSE(layer->isEditable());
    EXPECT_EQ(run.Tool().Marks().size(), kBoundary.size()) << "the pick stays for another try";
}

// `label` names the test and its folder. `says` is the part of the Japanese prompt that gives the
// reason, so each case must fail for its own cause and not for just any.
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
        // The system is taken from the project and from the canvas. One of them left in place
        // could hide that the other is missing.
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
    // No undo step may remain either; otherwise the user's next undo would seem to do nothing.
    EXPECT_EQ(layer->undoStack()->count(), 0);
}

// One reason for each case: no system in the project, a layer that cannot be written, and a layer
// of points. The other conditions are in order each time, so they cannot be what stops the
// drawing.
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
        // Reached only if the layer was accepted. FAIL() records the failure and returns without
        // throwing, so the handler below does not catch it.
        FAIL() << "accepted";
    } catch (const host::HostError& e) {
        // The message has to name the layer's own system, so that the user can tell what to
        // change.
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
    // A search that may match only at position 0: the prompt must begin with this text, not merely
    // contain it.
    EXPECT_EQ(prompt.rfind("凡例を描けませんでした: 凡例レイヤ「保安林凡例」の座標系 (EPSG:4326)", 0), 0u) << prompt;
    EXPECT_EQ(prompt.find("予期しないエラー"), std::string::npos) << prompt;
    // The host's reason is set into the prompt's own sentence; a full stop from each would give
    // two in a row.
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
    // Without this call a key pressed in the panel stays with the widget that has the focus and
    // the pick never hears of it.
    PassPickKeysToTool(window, host);
    qobject_cast<QAbstractButton*>(window.ControlWidget("cmdStart"))->click();
    ASSERT_TRUE(host.Tool() && host.Tool()->Started());
    for (const Click& c : kBoundary) {
        host.Tool()->RaiseLButtonDown(c.x, c.y);
    }
    // A fifth point beyond the boundary's four, there to be taken back by the Backspace below.
    host.Tool()->RaiseLButtonDown(-6400.0, -33700.0);
    QWidget* list = window.ControlWidget("lstCombination");
    ASSERT_NE(list, nullptr);
    // sendEvent() delivers at once and through the event filters, so the effect can be checked on
    // the next line. Calling the widget's handler directly would pass the filters by.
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
    // Enter in the list ends the pick. It must not be used up by the list, so the proof is a
    // feature in the layer.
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
    // 13 is the Enter key's code. The line ends here, but the tool remains started, so the next
    // click begins a new pick.
    host.Tool()->RaiseKeyDown(13);
    EXPECT_GT(layer->featureCount(), 0);

    // Closing the window while the tool picks gives the canvas back.
    host.Tool()->RaiseLButtonDown(kBoundary[0].x, kBoundary[0].y);
    // A point is already picked at this moment. Closing the window must drop it, stop the tool and
    // take the tool off the canvas, since there is no window left to end it from.
    window.close();
    EXPECT_FALSE(host.Tool()->Started());
    EXPECT_EQ(canvas.canvas.mapTool(), nullptr);
    EXPECT_TRUE(host.Tool()->Marks().empty());
}

} // namespace
} // namespace quillane::qgis

int main(int argc, char** argv)
{
    // Lets the tests run without a display, while a platform set by the user still wins. It has to
    // happen before the application object is made, because Qt reads the variable then.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    // The third argument turns the graphical interface on; the canvas and the tool window are
    // widgets and need it.
    QgsApplication app(argc, argv, true);
    // Must come before initQgis(), which looks for the data providers under this path. Without
    // them the memory and GeoPackage layers would not be valid.
    QgsApplication::setPrefixPath(QStringLiteral("/usr"), true);
    QgsApplication::initQgis();
    const int result = RUN_ALL_TESTS();
    // After the last test, whose projects, layers and canvases are locals and gone by now, and
    // while `app` still exists.
    QgsApplication::exitQgis();
    return result;
}

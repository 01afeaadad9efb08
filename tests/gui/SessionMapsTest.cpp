// The desktop program with maps from its command line, used as a mapmaker
// does: the map opened with the program, 1:500 set, a legend line picked
// along a compartment boundary with vertex snapping, a layer hidden, saved.
#include "GuiFixture.h"
#include "MapFixtures.h"
#include "WindowTests.h"

#include "../support/LoopbackListener.h"
#include "app/gui/GuiSession.h"
#include "app/gui/LayersPanel.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTreeWidgetItem>
#include <QUndoGroup>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

class SessionMapsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void badMapOnTheCommandLineEndsWithOneLine_data();
    void badMapOnTheCommandLineEndsWithOneLine();
    void legendAlongACompartmentBoundary();
    void ctrlClickTakesAWholeFeatureAsThePick();
    void aLayersKindFieldGivesThePickedFeaturesKind();
    void codesSideAndKindFieldAreKeptWithTheDrawing();
    void drawingWithAMissingMapOpensAndNamesIt();
    void mapsReachNoNetwork_data();
    void mapsReachNoNetwork();
    void secondStartHandsItsFilesToTheRunningCopy_data();
    void mapInMetresAsksTheNewDrawingsScale_data();
    void mapInMetresAsksTheNewDrawingsScale();
    void typedPointsAreTakenAsClicks();
    void secondStartHandsItsFilesToTheRunningCopy();

private:
    GuiSession& Session();
    // Opens the session and presses Start: the canvas of the drawing.
    // With `compartments` (a file of the fixtures' two compartments at
    // -12000, -38000), that map is opened with the program and shown.
    void StartTool(DrawingCanvas*& canvas, const QString& compartments = {});
    QString File(const QString& name) const { return home_.File(name); }

    SessionHome home_;
    std::unique_ptr<GuiSession> session_;
};

void SessionMapsTest::init()
{
    QVERIFY(home_.Reset());
}

void SessionMapsTest::cleanup()
{
    session_.reset();
    QVERIFY2(home_.failures.isEmpty(), qPrintable(home_.failures.join('\n')));
}

void SessionMapsTest::StartTool(DrawingCanvas*& canvas, const QString& compartments)
{
    if (!compartments.isEmpty()) {
        home_.options.mapPaths = {compartments};
    }
    GuiSession& session = Session();
    QVERIFY(session.Open());
    auto* start = qobject_cast<QPushButton*>(session.Tool().ControlWidget("cmdStart"));
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(&session.Drawing()));
    canvas = session.Drawing().CurrentCanvas();
    if (!compartments.isEmpty() && canvas != nullptr) {
        canvas->SetView(-11900, -37950, 2.5);
    }
}

GuiSession& SessionMapsTest::Session()
{
    if (!session_) {
        session_ = std::make_unique<GuiSession>(home_.options);
        session_->Drawing().SetFailureReport([this](const QString& m) { home_.failures << m; });
        session_->Drawing().SetSetupQuestion(
            [](DrawingSetupDialog::Purpose, const DrawingSetup& proposal) { return proposal; });
    }
    return *session_;
}

void SessionMapsTest::badMapOnTheCommandLineEndsWithOneLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // No file of this name is written by the test, while the other two rows name files that exist
    // but cannot serve as maps.
    QTest::newRow("missing") << "gone.gpkg"
                             << "no such file";
    QTest::newRow("no layers") << "empty.geojson"
                               << "holds no layer with anything to draw";
    QTest::newRow("not placed") << "bare.png"
                                << "without georeferencing";
}

void SessionMapsTest::badMapOnTheCommandLineEndsWithOneLine()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(0, 0));
    WriteGeoJson(File("empty.geojson"), {});
    WritePlacedPicture(File("bare.png"), 0, 0, false);
    // The good map before it changes nothing: the program does not start.
    home_.options.mapPaths = {File("compartments.geojson"), File(name)};
    QVERIFY(!Session().Open());
    const QString failure = Session().Failure();
    QVERIFY2(failure.contains(File(name)) && failure.contains(reason), qPrintable(failure));
    QVERIFY(!failure.contains('\n'));
    QVERIFY(!Session().Tool().isVisible());
    // Said once, on the command line, not in a window as well.
    QVERIFY(home_.failures.isEmpty());
}

void SessionMapsTest::legendAlongACompartmentBoundary()
{
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(-12000, -38000));
    WriteDxf(File("roads.dxf"), -12000, -37850);
    home_.options.drawingPath = File("legend.json");
    home_.options.mapPaths = {File("compartments.geojson"), File("roads.dxf")};
    GuiSession& session = Session();
    DrawingCanvas* started = nullptr;
    StartTool(started);
    QVERIFY(started != nullptr);
    DrawingCanvas& canvas = *started;
    DrawingWindow& drawing = session.Drawing();
    QCOMPARE(drawing.TabCount(), 1);
    QCOMPARE(std::as_const(*canvas.Document()).Maps().Count(), std::size_t{2});
    QCOMPARE(drawing.CrsShown(), QStringLiteral("座標系 EPSG:6677"));

    QVERIFY(drawing.ChangeScale({1, 500}));
    QVERIFY(drawing.ScaleShown().startsWith(QStringLiteral("縮尺 1:500")));
    drawing.SetSnapping(cad::SnapMode::Vertex, 1.0);
    canvas.SetView(-11900, -37950, 2.5);

    // Along the top edge of both compartments, each pick a few pixels off
    // the vertex.
    const host::HostPoint vertices[] = {
        {-12000, -37900}, {-11950, -37900}, {-11900, -37900}, {-11850, -37900}};
    for (const host::HostPoint& vertex : vertices) {
        const QPoint pixel = PixelOf(canvas, vertex.X(), vertex.Y()) + QPoint(3, -2);
        MoveTo(canvas, canvas.ToDrawing(pixel).X(), canvas.ToDrawing(pixel).Y());
        QVERIFY(canvas.SnapMarker());
        QCOMPARE(*canvas.SnapMarker(), vertex);
        QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, pixel);
    }
    const host::HostPointList* picked = session.Tool().Model().PickedPoints();
    QVERIFY(picked != nullptr);
    QCOMPARE(picked->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(picked->Item(i), vertices[i]);
    }
    QTest::keyClick(&canvas, Qt::Key_Return);
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);

    // The roads' layer hidden, the drawing saved.
    QCoreApplication::processEvents();
    QTreeWidgetItem* roads = drawing.Layers().MapLayerItem(1, QStringLiteral("道路"));
    QVERIFY(roads != nullptr);
    roads->setCheckState(0, Qt::Unchecked);
    QVERIFY(!std::as_const(*canvas.Document()).Maps().At(1).LayerShown("道路"));
    QVERIFY(drawing.SaveCurrent());
    QVERIFY(QFile::exists(File("legend.json")));
    QVERIFY(!drawing.IsModified(&canvas));

    // Opened again: the maps are back beneath the legend, as they were left.
    session_.reset();
    home_.options.mapPaths.clear();
    GuiSession& again = Session();
    QVERIFY(again.Open());
    QCOMPARE(again.Drawing().TabCount(), 1);
    const cad::BuiltinDocument& reopened = *again.Drawing().CurrentCanvas()->Document();
    QCOMPARE(reopened.Maps().Count(), std::size_t{2});
    QVERIFY(reopened.Maps().At(0).data != nullptr);
    QVERIFY(!reopened.Maps().At(1).LayerShown("道路"));
    QVERIFY(reopened.Maps().At(1).LayerShown("区画"));
    QCOMPARE(reopened.Primitives().Count(), 1);
    QCOMPARE(reopened.MapScale().denominator, 500);
    QCOMPARE(reopened.Units(), cad::DrawingUnit::Metre);
    QCOMPARE(again.Drawing().CrsShown(), QStringLiteral("座標系 EPSG:6677"));
}

// Ctrl+click on a compartment's edge: its whole ring is the pick, walked
// counter-clockwise (the area on the legend's left) although the file
// holds it clockwise, and Enter draws it; far from any line nothing is
// picked and the window says so.
void SessionMapsTest::ctrlClickTakesAWholeFeatureAsThePick()
{
    auto rings = TwoCompartments(-12000, -38000);
    std::reverse(rings[0].begin(), rings[0].end());
    WriteGeoJson(File("compartments.geojson"), rings);
    DrawingCanvas* started = nullptr;
    StartTool(started, File("compartments.geojson"));
    GuiSession& session = Session();
    QVERIFY(started != nullptr);
    DrawingCanvas& canvas = *started;

    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::ControlModifier,
                      PixelOf(canvas, -11700, -37700));
    QCOMPARE(home_.failures.size(), 1);
    home_.failures.clear();
    QCOMPARE(session.Tool().Model().PointCount(), 0);

    // Near the left edge, which only the first compartment has.
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::ControlModifier,
                      PixelOf(canvas, -12000, -37950) + QPoint(2, 1));
    const host::HostPointList* picked = session.Tool().Model().PickedPoints();
    QVERIFY(picked != nullptr);
    const host::HostPoint expected[] = {{-12000, -38000}, {-11900, -38000}, {-11900, -37900},
                                        {-11950, -37900}, {-12000, -37900}, {-12000, -38000}};
    QCOMPARE(picked->Count(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(picked->Item(i), expected[i]);
    }
    QTest::keyClick(&canvas, Qt::Key_Return);
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);

    // ツール → 地物に沿って: a plain click does the same.
    auto* along = session.Drawing().findChild<QAction*>("alongFeature");
    QVERIFY(along != nullptr);
    along->setChecked(true);
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier,
                      PixelOf(canvas, -11800, -37950) + QPoint(-2, 1));
    QCOMPARE(session.Tool().Model().PointCount(), 6);
    along->setChecked(false);
}

// With a kind attribute set for the map's layer (the layers panel's menu),
// a feature picked whole is drawn in the kind its value names, selected
// in the tool window; a value that names no kind picks nothing and says so.
void SessionMapsTest::aLayersKindFieldGivesThePickedFeaturesKind()
{
    QFile file(File("compartments.geojson"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"type": "FeatureCollection",
 "crs": {"type": "name", "properties": {"name": "EPSG:6677"}}, "features": [
 {"type": "Feature", "properties": {"kind": "土砂流出防備保安林"}, "geometry": {"type": "Polygon",
  "coordinates": [[[-12000, -38000], [-11900, -38000], [-11900, -37900], [-12000, -37900],
  [-12000, -38000]]]}},
 {"type": "Feature", "properties": {"kind": "松林"}, "geometry": {"type": "Polygon",
  "coordinates": [[[-11900, -38000], [-11800, -38000], [-11800, -37900], [-11900, -37900],
  [-11900, -38000]]]}}]})");
    file.close();
    DrawingCanvas* started = nullptr;
    StartTool(started, File("compartments.geojson"));
    GuiSession& session = Session();
    QVERIFY(started != nullptr);
    DrawingCanvas& canvas = *started;
    // The layers panel offers it in the menu of the map's layer.
    QCoreApplication::processEvents();
    const auto menu = session.Drawing().Layers().MenuFor(
        session.Drawing().Layers().MapLayerItem(0, QStringLiteral("compartments")));
    QVERIFY(menu != nullptr);
    // Beside the side of its areas and its colour and width.
    QCOMPARE(menu->actions().size(), 3);
    QVERIFY(menu->actions().at(0)->text().startsWith(QStringLiteral("凡例の種類の属性")));
    QVERIFY(menu->actions().at(1)->text().startsWith(QStringLiteral("面の凡例の側")));
    QVERIFY(menu->actions().at(2)->text().startsWith(QStringLiteral("色と太さ")));
    QVERIFY(session.Drawing().SetMapLayerKindField(0, QStringLiteral("compartments"),
                                                   QStringLiteral("kind")));
    QCOMPARE(QString::fromStdString(
                 std::as_const(*canvas.Document()).Maps().At(0).layers.at(0).kindField),
             QStringLiteral("kind"));
    session.Tool().Model().SelectCombination(0);

    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::ControlModifier,
                      PixelOf(canvas, -12000, -37950) + QPoint(2, 1));
    QCOMPARE(session.Tool().Model().CombinationIndex(), 1);
    QCOMPARE(session.Tool().Model().PointCount(), 5);
    QTest::keyClick(&canvas, Qt::Key_Return);
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);
    const auto& legend =
        static_cast<const host::HostGroup&>(*canvas.Document()->Primitives().Item(0));
    QCOMPARE(QString::fromStdString(legend.Name()), QStringLiteral("土砂流出防備保安林"));

    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::ControlModifier,
                      PixelOf(canvas, -11800, -37950) + QPoint(-2, 1));
    QCOMPARE(home_.failures.size(), 1);
    QVERIFY2(home_.failures.front().contains(QStringLiteral("松林")),
             qPrintable(home_.failures.front()));
    home_.failures.clear();
    QCOMPARE(session.Tool().Model().PointCount(), 0);
}

// A register's codes: the layer's kind attribute read through a table of
// codes (CP932, as an office keeps it) selects the code's kind; a code the
// table lacks picks nothing and says so; a table naming a kind not in the
// list is refused. The side set to outside walks the ring the other way.
// Saved and opened again, the layer reads its features as before.
void SessionMapsTest::codesSideAndKindFieldAreKeptWithTheDrawing()
{
    QFile file(File("compartments.geojson"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"type": "FeatureCollection",
 "crs": {"type": "name", "properties": {"name": "EPSG:6677"}}, "features": [
 {"type": "Feature", "properties": {"code": "12"}, "geometry": {"type": "Polygon",
  "coordinates": [[[-12000, -38000], [-11900, -38000], [-11900, -37900], [-12000, -37900],
  [-12000, -38000]]]}},
 {"type": "Feature", "properties": {"code": "99"}, "geometry": {"type": "Polygon",
  "coordinates": [[[-11900, -38000], [-11800, -38000], [-11800, -37900], [-11900, -37900],
  [-11900, -38000]]]}}]})");
    file.close();
    WriteCp932(File("codes.csv"), "code,kind\r\n12,土砂流出防備保安林\r\n");
    WriteCp932(File("bad.csv"), "code,kind\n12,松林\n");
    home_.options.drawingPath = File("legend.json");
    DrawingCanvas* started = nullptr;
    StartTool(started, File("compartments.geojson"));
    QVERIFY(started != nullptr);
    DrawingWindow& drawing = Session().Drawing();
    const QString layer = QStringLiteral("compartments");
    QVERIFY(drawing.SetMapLayerKindField(0, layer, QStringLiteral("code")));
    QVERIFY(!drawing.SetMapLayerKindMap(0, layer, File("bad.csv")));
    QCOMPARE(home_.failures.size(), 1);
    // The table's own reason in Japanese, naming the file and the line.
    QCOMPARE(home_.failures.front(),
             QStringLiteral("コードの表を使えません: %1 の 2 行目: 「松林」という凡例の種類は"
                            "ありません (Combination.ini にありません)")
                 .arg(File("bad.csv")));
    home_.failures.clear();
    QVERIFY(drawing.SetMapLayerKindMap(0, layer, File("codes.csv")));

    // The signed area of the pick: positive when it runs counter-clockwise.
    const auto pickedArea = [this] {
        const host::HostPointList* picked = Session().Tool().Model().PickedPoints();
        double area = 0;
        for (std::int32_t i = 0; picked != nullptr && i + 1 < picked->Count(); ++i) {
            area += picked->Item(i).X() * picked->Item(i + 1).Y() -
                    picked->Item(i + 1).X() * picked->Item(i).Y();
        }
        return area / 2;
    };
    const auto pickBoth = [&](DrawingCanvas& canvas, double expectedArea) {
        Session().Tool().Model().SelectCombination(0);
        QTest::mouseClick(&canvas, Qt::LeftButton, Qt::ControlModifier,
                          PixelOf(canvas, -12000, -37950) + QPoint(2, 1));
        QCOMPARE(Session().Tool().Model().CombinationIndex(), 1);
        QCOMPARE(Session().Tool().Model().PointCount(), 5);
        QCOMPARE(pickedArea(), expectedArea);
        QTest::keyClick(&canvas, Qt::Key_Return);
        QCOMPARE(Session().Tool().Model().PointCount(), 0);
        QTest::mouseClick(&canvas, Qt::LeftButton, Qt::ControlModifier,
                          PixelOf(canvas, -11800, -37950) + QPoint(-2, 1));
        QCOMPARE(home_.failures.size(), 1);
        QVERIFY2(home_.failures.front().contains(QStringLiteral("「99」")) &&
                     home_.failures.front().contains(QStringLiteral("codes.csv")),
                 qPrintable(home_.failures.front()));
        home_.failures.clear();
        QCOMPARE(Session().Tool().Model().PointCount(), 0);
    };
    pickBoth(*started, 10000);
    QVERIFY(drawing.SetMapLayerOutside(0, layer, true));
    pickBoth(*started, -10000);
    QVERIFY(drawing.SaveCurrent());

    session_.reset();
    home_.options.mapPaths.clear();
    QVERIFY(Session().Open());
    auto* start = qobject_cast<QPushButton*>(Session().Tool().ControlWidget("cmdStart"));
    QTest::mouseClick(start, Qt::LeftButton);
    DrawingCanvas* reopened = Session().Drawing().CurrentCanvas();
    QVERIFY(reopened != nullptr);
    const cad::ReferenceMapLayer& kept =
        std::as_const(*reopened->Document()).Maps().At(0).layers.at(0);
    QCOMPARE(QString::fromStdString(kept.kindField), QStringLiteral("code"));
    QCOMPARE(QFileInfo(QString::fromStdString(kept.kindMap)).canonicalFilePath(),
             QFileInfo(File("codes.csv")).canonicalFilePath());
    QVERIFY(kept.outside);
    reopened->SetView(-11900, -37950, 2.5);
    pickBoth(*reopened, -10000);

    // The table spoilt after it was chosen: a feature picked whole says why
    // the codes cannot be read, and picks nothing.
    WriteCp932(File("codes.csv"), "code,kind\r\n12,土砂流出防備保安林\r\n12,土砂流出防備保安林\r\n");
    QTest::mouseClick(reopened, Qt::LeftButton, Qt::ControlModifier,
                      PixelOf(*reopened, -12000, -37950) + QPoint(2, 1));
    QCOMPARE(home_.failures.size(), 1);
    QCOMPARE(home_.failures.front(),
             QStringLiteral("コードの表を使えません: %1 の 3 行目: コード 12 が二度書かれています")
                 .arg(QString::fromStdString(kept.kindMap)));
    home_.failures.clear();
    QCOMPARE(Session().Tool().Model().PointCount(), 0);
}

void SessionMapsTest::drawingWithAMissingMapOpensAndNamesIt()
{
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(0, 0));
    WriteDxf(File("roads.dxf"), 0, 0);
    home_.options.drawingPath = File("legend.json");
    home_.options.mapPaths = {File("compartments.geojson"), File("roads.dxf")};
    QVERIFY(Session().Open());
    QVERIFY(Session().Drawing().SaveCurrent());
    session_.reset();

    QVERIFY(QFile::remove(File("roads.dxf")));
    home_.options.mapPaths.clear();
    QVERIFY(Session().Open());
    QCOMPARE(home_.failures.size(), 1);
    QVERIFY2(home_.failures.front().contains("roads.dxf") &&
                 home_.failures.front().contains(QStringLiteral("見つかりません")),
             qPrintable(home_.failures.front()));
    home_.failures.clear();
    const cad::BuiltinDocument& opened = *Session().Drawing().CurrentCanvas()->Document();
    // The missing map is kept, so that saving again does not drop it.
    QCOMPARE(opened.Maps().Count(), std::size_t{2});
    QVERIFY(opened.Maps().At(0).data != nullptr);
    QVERIFY(opened.Maps().At(1).problem.has_value());
    QCoreApplication::processEvents();
    QTreeWidgetItem* missing = Session().Drawing().Layers().MapItem(1);
    QVERIFY(missing != nullptr);
    QVERIFY(missing->text(4).contains(QStringLiteral("開けません")));
    // It can be chosen (greyed, not disabled) and taken away; undone, it is
    // kept again as it was.
    QVERIFY(missing->flags() & Qt::ItemIsEnabled);
    QVERIFY(missing->flags() & Qt::ItemIsSelectable);
    LayersPanel& panel = Session().Drawing().Layers();
    panel.SetCurrentMap(1);
    QCOMPARE(panel.CurrentMap(), std::optional<std::size_t>(1));
    QVERIFY(panel.RemoveAction().isEnabled());
    panel.RemoveAction().trigger();
    QCOMPARE(opened.Maps().Count(), std::size_t{1});
    Session().Drawing().UndoGroup().activeStack()->undo();
    QCOMPARE(opened.Maps().Count(), std::size_t{2});
    QCOMPARE(opened.Maps().At(1).given, std::string("roads.dxf"));
    QVERIFY(opened.Maps().At(1).problem.has_value());
}

void SessionMapsTest::mapsReachNoNetwork_data()
{
    QTest::addColumn<QString>("note"); // a member GDAL reads, the streaming reader does not
    QTest::newRow("GeoJSON") << QString();
    QTest::newRow("GeoJSON with a member of its own") << QStringLiteral(R"("note": 1, )");
}

void SessionMapsTest::mapsReachNoNetwork()
{
    QFETCH(QString, note);
    // A map whose reference system is a link to a web address, which GDAL
    // would fetch as it opens the map.
    quillane::testing::LoopbackListener listener;
    QVERIFY(listener.Port() != 0);
    {
        QFile map(File("linked.geojson"));
        QVERIFY(map.open(QIODevice::WriteOnly));
        QTextStream(&map) << R"({"type": "FeatureCollection", "crs": {"type": "link", )"
                          << R"("properties": {"href": ")"
                          << QString::fromStdString(listener.Url("crs.wkt"))
                          << R"(", "type": "ogcwkt"}}, )" << note
                          << R"("features": [{"type": "Feature", "properties": {}, "geometry": )"
                          << R"({"type": "LineString", "coordinates": [[0, 0], [100, 0]]}}]})";
    }
    // gui --map, then the drawing that keeps it as its reference map.
    home_.options.drawingPath = File("legend.json");
    home_.options.mapPaths = {File("linked.geojson")};
    QVERIFY2(Session().Open(), qPrintable(Session().Failure()));
    QCOMPARE(Session().Drawing().CurrentCanvas()->Document()->Maps().Count(), std::size_t{1});
    QVERIFY(Session().Drawing().SaveCurrent());
    session_.reset();
    home_.options.mapPaths.clear();
    QVERIFY2(Session().Open(), qPrintable(Session().Failure()));
    const auto& maps = Session().Drawing().CurrentCanvas()->Document()->Maps();
    QCOMPARE(maps.Count(), std::size_t{1});
    QVERIFY(maps.At(0).data != nullptr);
    QCOMPARE(listener.Connections(), 0);
}

void SessionMapsTest::secondStartHandsItsFilesToTheRunningCopy_data()
{
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("missing");
    QTest::newRow("a drawing and a map") << "other.json" << "roads.dxf" << QString();
    QTest::newRow("a map alone, beneath a new drawing") << QString() << "roads.dxf" << QString();
    QTest::newRow("a drawing that does not exist") << "gone.json" << "roads.dxf" << "gone.json";
    QTest::newRow("a map that does not exist") << "other.json" << "gone.dxf" << "gone.dxf";
}

void SessionMapsTest::secondStartHandsItsFilesToTheRunningCopy()
{
    QFETCH(QString, drawing);
    QFETCH(QString, map);
    QFETCH(QString, missing);
    WriteDxf(File("roads.dxf"), 0, 0);
    // The running copy: the tool window open, a drawing saved and closed.
    GuiSession& running = Session();
    QVERIFY(running.Open());
    DrawingWindow& window = running.Drawing();
    window.NewDrawing(DrawingSetup{QStringLiteral("other"), {1, 500}, cad::DrawingUnit::Metre});
    QVERIFY(window.SaveCurrentAs(File("other.json")));
    QVERIFY(window.CloseTab(0));
    QCOMPARE(window.TabCount(), 0);
    QVERIFY(!window.isVisible());

    // The second start, from another folder, with relative paths.
    GuiOptions second = home_.options;
    const QString before = QDir::currentPath();
    QDir::setCurrent(home_.folder->path());
    second.drawingPath = drawing;
    second.mapPaths = {map};
    QString failure;
    {
        GuiSession copy(second);
        QVERIFY(!copy.Open());
        QVERIFY(copy.Tool().Model().Closed());
        failure = copy.Instance().HandOverFailure();
    }
    QDir::setCurrent(before);
    QTest::qWait(50);
    QCoreApplication::processEvents();

    if (!missing.isEmpty()) {
        // One line naming the file, and the same in Japanese in the running
        // copy, which opened nothing.
        QVERIFY2(failure.contains(File(missing)) && failure.contains("no such file") &&
                     !failure.contains('\n'),
                 qPrintable(failure));
        QTRY_COMPARE(home_.failures.size(), 1);
        QVERIFY2(home_.failures.front().contains(File(missing)) &&
                     home_.failures.front().contains(QStringLiteral("ファイルがありません")),
                 qPrintable(home_.failures.front()));
        home_.failures.clear();
        QCOMPARE(window.TabCount(), 0);
        return;
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QTRY_COMPARE(window.TabCount(), 1);
    QTRY_VERIFY(window.isVisible());
    const cad::BuiltinDocument& shown = *window.CurrentCanvas()->Document();
    QCOMPARE(window.PathOf(window.CurrentCanvas()).isEmpty(), drawing.isEmpty());
    if (!drawing.isEmpty()) {
        QCOMPARE(window.PathOf(window.CurrentCanvas()), File(drawing));
    }
    QCOMPARE(shown.Maps().Count(), std::size_t{1});
    QVERIFY(shown.Maps().At(0).data != nullptr);
    // The tool window is as it was.
    QVERIFY(running.Tool().isVisible());
    QVERIFY(!running.Tool().Model().Closed());
}

void SessionMapsTest::mapInMetresAsksTheNewDrawingsScale_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("denominator");
    QTest::newRow("the proposal taken") << "compartments.geojson" << "1:5000" << true << 5000;
    QTest::newRow("another from the list") << "compartments.geojson" << "1:25000" << true << 25000;
    QTest::newRow("a typed one") << "compartments.geojson" << "1:2000" << true << 2000;
    QTest::newRow("cancelled: left as it was") << "compartments.geojson" << "" << true << 1;
    QTest::newRow("a CAD sheet without a system: not asked") << "roads.dxf" << "" << false << 1;
}

void SessionMapsTest::mapInMetresAsksTheNewDrawingsScale()
{
    QFETCH(QString, map);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(int, denominator);
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(-12000, -38000));
    WriteDxf(File("roads.dxf"), 0, 0);
    // As `quillane gui --map FILE` starts it.
    home_.options.mapPaths = {File(map)};
    GuiSession& session = Session();
    QStringList questions;
    session.Drawing().SetSetupQuestion(
        [&](DrawingSetupDialog::Purpose purpose,
            const DrawingSetup& proposal) -> std::optional<DrawingSetup> {
            // The dialog the user sees offers the map scales, the proposal
            // first.
            DrawingSetupDialog dialog(purpose, proposal);
            QStringList offered;
            for (int i = 0; i < dialog.ScaleBox().count(); ++i) {
                offered << dialog.ScaleBox().itemText(i);
            }
            questions << QStringLiteral("%1 %2 [%3]")
                             .arg(purpose == DrawingSetupDialog::Purpose::MapScale ? "map" : "other")
                             .arg(dialog.ScaleBox().currentText(), offered.join(' '));
            if (answer.isEmpty()) {
                return std::nullopt;
            }
            dialog.ScaleBox().setCurrentText(answer);
            return dialog.Setup();
        });
    QVERIFY(session.Open());
    const cad::BuiltinDocument& document = *session.Drawing().CurrentCanvas()->Document();
    if (asked) {
        QCOMPARE(questions, QStringList{"map 1:5000 [1:5000 1:10000 1:20000 1:25000]"});
        QCOMPARE(document.Units(), cad::DrawingUnit::Metre);
    } else {
        QCOMPARE(questions, QStringList{});
    }
    QCOMPARE(document.MapScale().denominator, denominator);
}

void SessionMapsTest::typedPointsAreTakenAsClicks()
{
    // A plane rectangular zone: X is the northing, Y the easting.
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(-12000, -38000));
    home_.options.mapPaths = {File("compartments.geojson")};
    GuiSession& session = Session();
    QVERIFY(session.Open());
    QTest::mouseClick(qobject_cast<QPushButton*>(session.Tool().ControlWidget("cmdStart")),
                      Qt::LeftButton);
    DrawingWindow& drawing = session.Drawing();
    QVERIFY(QTest::qWaitForWindowExposed(&drawing));
    DrawingCanvas& canvas = *drawing.CurrentCanvas();
    // Vertex snapping on, with a vertex 1 unit from the first typed point:
    // typed points are taken as they are.
    drawing.SetSnapping(cad::SnapMode::Vertex, 1.0);
    canvas.SetView(-11950, -37950, 2.0);
    CoordinateBox& box = drawing.Coordinates();
    QCOMPARE(box.Order(), cad::AxisOrder::NorthEast);
    MoveTo(canvas, -11950, -37900);
    QCOMPARE(drawing.findChild<QLabel*>("position")->text(),
             QStringLiteral("X(北) -37900.000  Y(東) -11950.000"));

    // Typing on the drawing goes into the box; Enter takes the point.
    drawing.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&drawing));
    canvas.setFocus();
    QTest::keyClick(&canvas, '-');
    QVERIFY(box.Edit().hasFocus());
    QTest::keyClicks(&box.Edit(), QStringLiteral("37901,-11999"));
    QTest::keyClick(&box.Edit(), Qt::Key_Return);
    QVERIFY(box.Edit().text().isEmpty());
    // Relative and polar (the direction angle, clockwise from north), in
    // full-width digits as an input method types them.
    for (const QString& text :
         {QStringLiteral("@0,49"), QStringLiteral("＠５０＜９０"), QStringLiteral("@-99<0")}) {
        box.Edit().insert(text);
        QTest::keyClick(&box.Edit(), Qt::Key_Return);
        QVERIFY2(box.Edit().text().isEmpty(), qPrintable(text + drawing.StatusMessage()));
    }
    // Not a point: said, and nothing picked.
    QTest::keyClicks(&box.Edit(), QStringLiteral("12;34"));
    QTest::keyClick(&box.Edit(), Qt::Key_Return);
    QVERIFY2(drawing.StatusMessage().contains(QStringLiteral("座標ではありません")),
             qPrintable(drawing.StatusMessage()));
    box.Edit().clear();

    const host::HostPointList* picked = session.Tool().Model().PickedPoints();
    QVERIFY(picked != nullptr);
    const host::HostPoint expected[] = {
        {-11999, -37901}, {-11950, -37901}, {-11900, -37901}, {-11900, -38000}};
    QCOMPARE(picked->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(picked->Item(i).X(), expected[i].X());
        QVERIFY(std::abs(picked->Item(i).Y() - expected[i].Y()) < 1e-9);
    }
    // Enter in the empty box finishes the line, as on the drawing.
    QTest::keyClick(&box.Edit(), Qt::Key_Return);
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);
}

namespace {
const RegisterWindowTest<SessionMapsTest> registered;
}

#include "SessionMapsTest.moc"

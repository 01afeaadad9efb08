// Reference maps in the drawing window: added beneath the drawing, drawn
// from a picture kept until the view changes, refused with the drawing
// unchanged, and snapped to with a marker before the click.
#include "GuiFixture.h"
#include "MapFixtures.h"
#include "WindowTests.h"

#include "app/gui/DrawingWindow.h"
#include "app/gui/SnapBar.h"
#include "cad/model/BuiltinHost.h"
#include "cad/model/DrawingSnap.h"
#include "cad/refmaps/ReferenceMaps.h"
#include "maps/MapError.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>

#include <algorithm>
#include <memory>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

namespace {

// Darker than the grid and its axes.
bool IsInk(QRgb pixel)
{
    return std::min(qRed(pixel), qGreen(pixel)) < 150;
}

// The pixels of `image` within `radius` of `at` that are ink.
int InkNear(const QImage& image, QPoint at, int radius = 1)
{
    int ink = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (image.rect().contains(p) && IsInk(image.pixel(p))) {
                ++ink;
            }
        }
    }
    return ink;
}

} // namespace

class MapsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addedMapLiesBeneathTheDrawing();
    void badMapLeavesTheDrawingUnchanged_data();
    void badMapLeavesTheDrawingUnchanged();
    void goodMapsAreAddedBesideABadOne();
    void dxfDrawsInItsColoursWithItsTexts();
    void rasterIsDrawnWithItsOpacity();
    void pictureIsPaintedAgainOnlyWhenTheViewSettles();
    void markerShowsWhereAClickSnaps();
    void apertureIsSetInPixelsAndF3TurnsSnappingOff();
    void combinedSnapsShowWhichSnapItIs();

private:
    DrawingCanvas& NewDrawing();
    QString File(const QString& name) const { return under_.File(name); }
    QImage Grab(DrawingCanvas& canvas) { return canvas.grab().toImage(); }

    WindowUnderTest under_;
    std::unique_ptr<cad::BuiltinHost>& host_ = under_.host;
    std::unique_ptr<DrawingWindow>& window_ = under_.window;
    QStringList& failures_ = under_.failures;
};

void MapsTest::init()
{
    // Room for the canvas beside the layers panel.
    QVERIFY(under_.Open(1100, 600));
}

void MapsTest::cleanup()
{
    under_.Close();
}

DrawingCanvas& MapsTest::NewDrawing()
{
    window_->NewDrawing(DrawingSetup{"区域図", {1, 500}});
    return *window_->CurrentCanvas();
}

void MapsTest::addedMapLiesBeneathTheDrawing()
{
    DrawingCanvas& canvas = NewDrawing();
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(-12000, -38000));
    QVERIFY(window_->AddMaps({File("compartments.geojson")}));
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
    const cad::ReferenceMaps& maps = std::as_const(*canvas.Document()).Maps();
    QCOMPARE(maps.Count(), std::size_t{1});
    QCOMPARE(window_->CrsShown(), QStringLiteral("座標系 EPSG:6677"));
    QVERIFY(window_->IsModified(&canvas));
    // The empty drawing is drawn in the map's metres from now on.
    QCOMPARE(canvas.Document()->Units(), cad::DrawingUnit::Metre);
    // Its scale asked, the proposal taken.
    QCOMPARE(window_->ScaleShown(), QStringLiteral("縮尺 1:5000  m"));

    // The view goes to the map, and its lines are on screen.
    const QImage shown = Grab(canvas);
    for (const auto& corner : {std::pair{-12000.0, -38000.0}, {-11800.0, -37900.0}}) {
        const QPointF at = canvas.ToScreen(corner.first, corner.second);
        QVERIFY2(canvas.rect().contains(at.toPoint()), "the map is out of view");
        QVERIFY(InkNear(shown, at.toPoint(), 2) > 0);
    }
    // Nothing inside a compartment.
    QCOMPARE(InkNear(shown, canvas.ToScreen(-11950, -37950).toPoint(), 3), 0);

    QUndoStack* stack = window_->UndoGroup().activeStack();
    QCOMPARE(stack->count(), 1);
    stack->undo();
    QCOMPARE(maps.Count(), std::size_t{0});
    QCOMPARE(canvas.Document()->Units(), cad::DrawingUnit::Millimetre);
    // The scale asked goes with the map.
    QCOMPARE(canvas.Document()->MapScale().denominator, 500);
    QVERIFY(!window_->IsModified(&canvas));
    QCOMPARE(InkNear(Grab(canvas), canvas.ToScreen(-12000, -38000).toPoint(), 2), 0);
    stack->redo();
    QCOMPARE(maps.Count(), std::size_t{1});
    QVERIFY(maps.At(0).data != nullptr);
    QCOMPARE(canvas.Document()->Units(), cad::DrawingUnit::Metre);
    QCOMPARE(canvas.Document()->MapScale().denominator, 5000);

    // A map without a system leaves the unit; the first one with a system
    // brings its own.
    window_->NewDrawing(DrawingSetup{"単位", {1, 500}});
    WriteDxf(File("sheet.dxf"), 0, 0);
    QVERIFY(window_->AddMaps({File("sheet.dxf")}));
    QCOMPARE(window_->CurrentCanvas()->Document()->Units(), cad::DrawingUnit::Millimetre);
    QVERIFY(window_->AddMaps({File("compartments.geojson")}));
    QCOMPARE(window_->CurrentCanvas()->Document()->Units(), cad::DrawingUnit::Metre);

    // A drawing that has lines keeps its unit; the user is told.
    window_->NewDrawing(DrawingSetup{"線あり", {1, 500}});
    auto line = host_->NewLine();
    window_->CurrentCanvas()->Document()->Primitives().Add(line);
    QVERIFY(window_->AddMaps({File("compartments.geojson")}));
    QCOMPARE(window_->CurrentCanvas()->Document()->Units(), cad::DrawingUnit::Millimetre);
    QVERIFY2(window_->StatusMessage().contains(QStringLiteral("単位")),
             qPrintable(window_->StatusMessage()));
}

void MapsTest::badMapLeavesTheDrawingUnchanged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("problem");
    QTest::newRow("missing") << "missing.geojson" << int(maps::MapProblem::NotFound);
    QTest::newRow("unknown") << "notes.txt" << int(maps::MapProblem::Unreadable);
    QTest::newRow("no layers") << "empty.geojson" << int(maps::MapProblem::NoLayers);
    QTest::newRow("not georeferenced") << "bare.png" << int(maps::MapProblem::NotGeoreferenced);
    QTest::newRow("folder") << "folder" << int(maps::MapProblem::Folder);
    QTest::newRow("device") << "/dev/zero" << int(maps::MapProblem::Device);
    QTest::newRow("url") << "https://example.org/map.tif" << int(maps::MapProblem::Url);
}

void MapsTest::badMapLeavesTheDrawingUnchanged()
{
    QFETCH(QString, name);
    QFETCH(int, problem);
    DrawingCanvas& canvas = NewDrawing();
    WriteGeoJson(File("empty.geojson"), {});
    WritePlacedPicture(File("bare.png"), 0, 0, false);
    {
        QFile notes(File("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("区画の覚え書き\n");
    }
    QVERIFY(QDir(under_.folder->path()).mkdir("folder"));
    const QString path = name.contains('/') ? name : File(name);

    QVERIFY(!window_->AddMaps({path}));
    QCOMPARE(failures_.size(), 1);
    const QString reason =
        QString::fromStdString(maps::JapaneseReason(static_cast<maps::MapProblem>(problem)));
    QVERIFY2(failures_.front().contains(path) && failures_.front().contains(reason),
             qPrintable(failures_.front()));
    QVERIFY(failures_.front().contains(QStringLiteral("図面は変わっていません")));
    QCOMPARE(std::as_const(*canvas.Document()).Maps().Count(), std::size_t{0});
    QCOMPARE(window_->UndoGroup().activeStack()->count(), 0);
    QVERIFY(!window_->IsModified(&canvas));
    QVERIFY(window_->CrsShown().isEmpty());
}

void MapsTest::goodMapsAreAddedBesideABadOne()
{
    DrawingCanvas& canvas = NewDrawing();
    WriteGeoJson(File("a.geojson"), TwoCompartments(0, 0));
    WriteDxf(File("b.dxf"), 0, 0);
    QVERIFY(!window_->AddMaps({File("a.geojson"), File("gone.dxf"), File("b.dxf")}));
    QCOMPARE(failures_.size(), 1);
    QVERIFY(failures_.front().contains("gone.dxf"));
    QVERIFY2(failures_.front().contains(QStringLiteral("ほかの 2 件は追加しました")),
             qPrintable(failures_.front()));
    const auto& maps = std::as_const(*canvas.Document()).Maps();
    QCOMPARE(maps.Count(), std::size_t{2});
    // The maps chosen together are one step, undone and redone together.
    QUndoStack& steps = *window_->UndoGroup().activeStack();
    QCOMPARE(steps.count(), 1);
    QCOMPARE(steps.undoText(), QStringLiteral("参照図の追加 (2 件)"));
    steps.undo();
    QCOMPARE(maps.Count(), std::size_t{0});
    steps.redo();
    QCOMPARE(maps.Count(), std::size_t{2});
    QCOMPARE(QFileInfo(QString::fromStdString(maps.At(0).path)).fileName(), QString("a.geojson"));
    QCOMPARE(QFileInfo(QString::fromStdString(maps.At(1).path)).fileName(), QString("b.dxf"));
    QVERIFY(maps.At(1).data != nullptr);
}

void MapsTest::dxfDrawsInItsColoursWithItsTexts()
{
    DrawingCanvas& canvas = NewDrawing();
    WriteDxf(File("sheet.dxf"), 1000, 2000);
    QVERIFY(window_->AddMaps({File("sheet.dxf")}));
    const auto& map = std::as_const(*canvas.Document()).Maps().At(0);
    QCOMPARE(map.layers.size(), std::size_t{2});
    canvas.SetView(1030, 2010, 8.0);
    const QImage shown = Grab(canvas);
    // The red polyline: its middle along the first piece.
    const QPoint onRed = canvas.ToScreen(1025, 2000).toPoint();
    bool red = false;
    for (int dy = -1; dy <= 1; ++dy) {
        const QRgb p = shown.pixel(onRed + QPoint(0, dy));
        red = red || (qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80);
    }
    QVERIFY(red);
    // The text "1林班", 8 units high, from (1005, 2005): ink above its base line.
    int ink = 0;
    const QPointF base = canvas.ToScreen(1005, 2005);
    for (int x = 0; x < 60; ++x) {
        for (int y = 2; y < 60; ++y) {
            ink += IsInk(shown.pixel(QPoint(int(base.x()) + x, int(base.y()) - y))) ? 1 : 0;
        }
    }
    QVERIFY2(ink > 30, qPrintable(QString::number(ink)));
}

void MapsTest::rasterIsDrawnWithItsOpacity()
{
    DrawingCanvas& canvas = NewDrawing();
    // A line map first, then the picture: the picture still lies beneath.
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(110, 150));
    WritePlacedPicture(File("photo.png"), 100, 200);
    QVERIFY(window_->AddMaps({File("compartments.geojson"), File("photo.png")}));
    canvas.SetView(120, 210, 10.0);
    const QPoint middle = canvas.ToScreen(120, 210).toPoint();
    const QRgb opaque = Grab(canvas).pixel(middle);
    QVERIFY2(qBlue(opaque) > 200 && qRed(opaque) < 40, qPrintable(QString::number(opaque, 16)));
    // Outside the picture: the canvas.
    QVERIFY(!IsInk(Grab(canvas).pixel(canvas.ToScreen(95, 210).toPoint())));
    // The compartment's edge over the picture (on whichever pixel column
    // the line falls).
    const QImage shown = Grab(canvas);
    const QPoint onEdge = canvas.ToScreen(110, 210).toPoint();
    QRgb edge = shown.pixel(onEdge);
    for (int dx = -1; dx <= 1; ++dx) {
        const QRgb near = shown.pixel(onEdge + QPoint(dx, 0));
        if (qBlue(near) < qBlue(edge)) {
            edge = near;
        }
    }
    QVERIFY2(qBlue(edge) < 200, qPrintable(QString::number(edge, 16)));

    // The picture was put in beneath the line map.
    const cad::ReferenceMaps& maps = std::as_const(*canvas.Document()).Maps();
    QCOMPARE(QFileInfo(QString::fromStdString(maps.At(0).path)).fileName(), QString("photo.png"));
    canvas.Document()->Maps().SetOpacity(0, 0.5);
    canvas.MapsChanged();
    const QRgb half = Grab(canvas).pixel(middle);
    QVERIFY2(qRed(half) > 100 && qRed(half) < 155 && qBlue(half) > 200,
             qPrintable(QString::number(half, 16)));

    // Moved to the top, opaque, it covers the compartment's edge like any
    // map would.
    canvas.Document()->Maps().SetOpacity(0, 1.0);
    QVERIFY(window_->MoveMap(0, 1));
    const QImage covered = Grab(canvas);
    for (int dx = -1; dx <= 1; ++dx) {
        const QRgb near = covered.pixel(onEdge + QPoint(dx, 0));
        QVERIFY2(qBlue(near) > 200 && qRed(near) < 40, qPrintable(QString::number(near, 16)));
    }
}

void MapsTest::pictureIsPaintedAgainOnlyWhenTheViewSettles()
{
    DrawingCanvas& canvas = NewDrawing();
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(500, 500));
    QVERIFY(window_->AddMaps({File("compartments.geojson")}));
    Grab(canvas);
    const int first = canvas.MapRenders();
    QVERIFY(first >= 1);
    // Painting again at the same view: from the picture.
    Grab(canvas);
    canvas.update();
    Grab(canvas);
    QCOMPARE(canvas.MapRenders(), first);

    // A pan with the middle button: the picture moves along, painted anew
    // once the button is let go.
    const QPoint from = canvas.rect().center();
    QTest::mousePress(&canvas, Qt::MiddleButton, Qt::NoModifier, from);
    for (int step = 1; step <= 5; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(10 * step, 0)),
                         canvas.mapToGlobal(QPointF(from + QPoint(10 * step, 0))), Qt::NoButton,
                         Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &move);
        QVERIFY(canvas.MapsMoving());
        Grab(canvas);
    }
    QCOMPARE(canvas.MapRenders(), first);
    // The moved picture shows the map where it now lies.
    QVERIFY(InkNear(Grab(canvas), canvas.ToScreen(500, 500).toPoint(), 2) > 0);
    QTest::mouseRelease(&canvas, Qt::MiddleButton, Qt::NoModifier, from + QPoint(50, 0));
    Grab(canvas);
    QCOMPARE(canvas.MapRenders(), first + 1);

    // A hidden map is painted anew at once.
    canvas.Document()->Maps().SetVisible(0, false);
    canvas.MapsChanged();
    QCOMPARE(InkNear(Grab(canvas), canvas.ToScreen(500, 500).toPoint(), 2), 0);
    QCOMPARE(canvas.MapRenders(), first + 2);
}

void MapsTest::apertureIsSetInPixelsAndF3TurnsSnappingOff()
{
    DrawingCanvas& canvas = NewDrawing();
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(-12000, -38000));
    QVERIFY(window_->AddMaps({File("compartments.geojson")}));
    canvas.SetView(-11900, -37950, 2.0);
    window_->SetSnapping(cad::SnapMode::Vertex, 1.0);
    auto* bar = window_->findChild<SnapBar*>("snapBar");
    QVERIFY(bar != nullptr);
    QCOMPARE(bar->AperturePixels(), SnapBar::kDefaultAperturePixels);
    // 8 pixels (4 units) from the middle vertex of the top edge.
    const auto markerAt = [&] {
        MoveTo(canvas, -11954, -37900);
        return canvas.SnapMarker().has_value();
    };
    QVERIFY(!markerAt());
    bar->SetAperturePixels(10);
    QVERIFY(markerAt());
    QCOMPARE(*canvas.SnapMarker(), host::HostPoint(-11950, -37900));
    bar->SetAperturePixels(7);
    QVERIFY(!markerAt());

    // F3: off, then back to 頂点.
    bar->SetAperturePixels(10);
    // F3 is a key of the window: it works once the window is active.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    canvas.setFocus();
    QTest::keyClick(&canvas, Qt::Key_F3);
    QCOMPARE(bar->Mode(), cad::SnapMode::Free);
    QVERIFY(!markerAt());
    QTest::keyClick(&canvas, Qt::Key_F3);
    QCOMPARE(bar->Mode(), cad::SnapMode::Vertex);
    QVERIFY(markerAt());
}

void MapsTest::combinedSnapsShowWhichSnapItIs()
{
    DrawingCanvas& canvas = NewDrawing();
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(-12000, -38000));
    QVERIFY(window_->AddMaps({File("compartments.geojson")}));
    canvas.SetView(-11900, -37950, 2.0);
    window_->SetSnapping(cad::SnapMode::Objects, 1.0);
    auto* bar = window_->findChild<SnapBar*>("snapBar");
    const unsigned all = cad::kSnapEnd | cad::kSnapIntersection | cad::kSnapMidpoint |
                         cad::kSnapVertex | cad::kSnapNearest;
    QCOMPARE(bar->Objects(), all);
    // The top edge at y -37900 has vertices at -12000, -11950 and -11900.
    struct Case {
        double x, y;
        host::HostPoint snapped;
        unsigned kind;
    };
    const auto check = [&](const Case& c) {
        MoveTo(canvas, c.x, c.y);
        QVERIFY(canvas.SnapMarker());
        QCOMPARE(*canvas.SnapMarker(), c.snapped);
        QCOMPARE(canvas.SnapMarkerKind(), c.kind);
    };
    check({-11974.5, -37900.5, {-11975, -37900}, cad::kSnapMidpoint});
    check({-11950.5, -37900.5, {-11950, -37900}, cad::kSnapVertex});
    check({-11965, -37901, {-11965, -37900}, cad::kSnapNearest});
    // 中点 off: the same place is on the line.
    bar->SetObjects(all & ~cad::kSnapMidpoint);
    check({-11974.5, -37900.5, {-11974.5, -37900}, cad::kSnapNearest});
}

void MapsTest::markerShowsWhereAClickSnaps()
{
    DrawingCanvas& canvas = NewDrawing();
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(-12000, -38000));
    QVERIFY(window_->AddMaps({File("compartments.geojson")}));
    canvas.SetView(-11900, -37950, 2.0);
    auto* position = window_->findChild<QLabel*>("position");
    QVERIFY(position != nullptr);

    // Free: no marker, the raw pointer.
    window_->SetSnapping(cad::SnapMode::Free, 1.0);
    MoveTo(canvas, -11952, -37902);
    QVERIFY(!canvas.SnapMarker());

    // Vertex: 2 units (4 pixels) from the middle vertex of the top edge.
    window_->SetSnapping(cad::SnapMode::Vertex, 1.0);
    MoveTo(canvas, -11952, -37902);
    QVERIFY(canvas.SnapMarker());
    QCOMPARE(*canvas.SnapMarker(), host::HostPoint(-11950, -37900));
    QCOMPARE(position->text(), QStringLiteral("X(北) -37900.000  Y(東) -11950.000"));
    // Far from every vertex: nothing to snap to, no marker.
    MoveTo(canvas, -11925, -37950);
    QVERIFY(!canvas.SnapMarker());

    // Line: the nearest point on the top edge.
    window_->SetSnapping(cad::SnapMode::Line, 1.0);
    MoveTo(canvas, -11925, -37902);
    QVERIFY(canvas.SnapMarker());
    QCOMPARE(*canvas.SnapMarker(), host::HostPoint(-11925, -37900));

    // A hidden map is no snap target.
    canvas.Document()->Maps().SetVisible(0, false);
    MoveTo(canvas, -11925, -37902);
    QVERIFY(!canvas.SnapMarker());
}

namespace {
const RegisterWindowTest<MapsTest> registered;
}

#include "MapsTest.moc"

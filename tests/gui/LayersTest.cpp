// The layers panel: the drawing's layers and the reference maps with their
// layers as the model holds them; hiding hides on screen and from snapping,
// never from the saved drawing.
#include "GuiFixture.h"
#include "MapFixtures.h"
#include "WindowTests.h"

#include "app/gui/DrawingWindow.h"
#include "app/gui/LayersPanel.h"
#include "cad/BuiltinHost.h"
#include "cad/ReferenceMaps.h"

#include <QCoreApplication>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUndoGroup>
#include <QUndoStack>

#include <algorithm>
#include <memory>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

class LayersTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void panelListsTheDrawingsLayersAndItsMaps();
    void hiddenMapLayerIsNeitherDrawnNorSnappedTo();
    void hiddenDrawingLayerIsStillSaved();
    void opacityStepsInARowAreOneStepToUndo();

private:
    DrawingCanvas& Prepare();
    QString File(const QString& name) const { return under_.File(name); }
    LayersPanel& Panel()
    {
        // Changes reach the panel once the event that made them is over.
        QCoreApplication::processEvents();
        return window_->Layers();
    }

    WindowUnderTest under_;
    std::unique_ptr<cad::BuiltinHost>& host_ = under_.host;
    std::unique_ptr<DrawingWindow>& window_ = under_.window;
    QStringList& failures_ = under_.failures;
};

void LayersTest::init()
{
    QVERIFY(under_.Open(1000, 640));
}

void LayersTest::cleanup()
{
    const QStringList failures = under_.failures;
    under_.Close();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
}

// A drawing at 1:500 with a legend-like group on layer 300 and a line on
// layer 5 above the sample compartments, the DXF sheet and a picture.
DrawingCanvas& LayersTest::Prepare()
{
    window_->NewDrawing(DrawingSetup{"区域図", {1, 500}});
    const auto& document = window_->CurrentCanvas()->Document();
    document->Layers().SetLayerName(300, "保安林凡例", 0);
    auto group = host_->NewGroup();
    for (int i = 0; i < 2; ++i) {
        auto piece = host_->NewLine();
        piece->StartPoint() = {10.0 * i, 300};
        piece->EndPoint() = {10.0 * i + 5, 300};
        piece->SetLayer(300);
        group->Add(piece);
    }
    document->Primitives().Add(group);
    auto line = host_->NewLine();
    line->StartPoint() = {0, 150};
    line->EndPoint() = {60, 150};
    line->SetLayer(5);
    document->Primitives().Add(line);
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(0, 0));
    WriteDxf(File("sheet.dxf"), 0, 200);
    WritePlacedPicture(File("photo.png"), 250, 0);
    [&] {
        QVERIFY(
            window_->AddMaps({File("photo.png"), File("compartments.geojson"), File("sheet.dxf")}));
    }();
    return *window_->CurrentCanvas();
}

void LayersTest::panelListsTheDrawingsLayersAndItsMaps()
{
    Prepare();
    LayersPanel& panel = Panel();
    QTreeWidgetItem* legend = panel.DrawingLayerItem(300);
    QVERIFY(legend != nullptr);
    QCOMPARE(legend->text(0), QStringLiteral("保安林凡例"));
    // One group: one primitive.
    QCOMPARE(legend->text(2), QString("1"));
    QCOMPARE(legend->checkState(0), Qt::Checked);
    QTreeWidgetItem* unnamed = panel.DrawingLayerItem(5);
    QVERIFY(unnamed != nullptr);
    QCOMPARE(unnamed->text(0), QStringLiteral("(名前なし)"));

    QTreeWidgetItem* compartments = panel.MapItem(1);
    QVERIFY(compartments != nullptr);
    QCOMPARE(compartments->text(0), QString("compartments.geojson"));
    QCOMPARE(compartments->toolTip(0), File("compartments.geojson"));
    QVERIFY2(compartments->text(3).contains("GeoJSON") &&
                 compartments->text(3).contains("EPSG:6677"),
             qPrintable(compartments->text(3)));
    QCOMPARE(compartments->text(2), QString("2"));
    QVERIFY(panel.MapLayerItem(2, QStringLiteral("区画")) != nullptr);
    QVERIFY(panel.MapLayerItem(2, QStringLiteral("道路")) != nullptr);
    // The top map first.
    QCOMPARE(panel.Tree().topLevelItem(1)->child(0), panel.MapItem(2));
    // Only the raster has an opacity.
    QVERIFY(panel.OpacityBox(0) != nullptr);
    QCOMPARE(panel.OpacityBox(0)->value(), 100);
    QVERIFY(panel.OpacityBox(1) == nullptr);

    // A new legend line is counted.
    auto line = host_->NewLine();
    line->SetLayer(300);
    window_->CurrentCanvas()->Document()->Primitives().Add(line);
    QCOMPARE(Panel().DrawingLayerItem(300)->text(2), QString("2"));
}

void LayersTest::hiddenMapLayerIsNeitherDrawnNorSnappedTo()
{
    DrawingCanvas& canvas = Prepare();
    const auto& maps = std::as_const(*canvas.Document()).Maps();
    canvas.SetView(40, 180, 4.0);
    window_->SetSnapping(cad::SnapMode::Vertex, 1.0);
    // The road runs from (0, 180) to (80, 180).
    MoveTo(canvas, 80.5, 180.5);
    QVERIFY(canvas.SnapMarker());
    QCOMPARE(*canvas.SnapMarker(), host::HostPoint(80, 180));
    const QPoint onRoad = canvas.ToScreen(60, 180).toPoint();
    const auto ink = [&] {
        const QImage shown = canvas.grab().toImage();
        return std::min(qRed(shown.pixel(onRoad)), qGreen(shown.pixel(onRoad))) < 150;
    };
    QVERIFY(ink());

    Panel().MapLayerItem(2, QStringLiteral("道路"))->setCheckState(0, Qt::Unchecked);
    QVERIFY(!maps.At(2).LayerShown("道路"));
    QVERIFY(maps.At(2).LayerShown("区画"));
    QVERIFY(!ink());
    MoveTo(canvas, 80.5, 180.5);
    QVERIFY(!canvas.SnapMarker());
    QVERIFY(window_->IsModified(&canvas));
    QCOMPARE(Panel().MapLayerItem(2, QStringLiteral("道路"))->checkState(0), Qt::Unchecked);

    // Undone: shown and snapped to again.
    window_->UndoGroup().activeStack()->undo();
    QVERIFY(maps.At(2).LayerShown("道路"));
    QCOMPARE(Panel().MapLayerItem(2, QStringLiteral("道路"))->checkState(0), Qt::Checked);
    MoveTo(canvas, 80.5, 180.5);
    QVERIFY(canvas.SnapMarker());

    // A whole map hidden.
    Panel().MapItem(1)->setCheckState(0, Qt::Unchecked);
    QVERIFY(!maps.At(1).visible);
    MoveTo(canvas, 100.5, 100.5);
    QVERIFY(!canvas.SnapMarker());
}

void LayersTest::hiddenDrawingLayerIsStillSaved()
{
    DrawingCanvas& canvas = Prepare();
    canvas.SetView(30, 150, 4.0);
    window_->SetSnapping(cad::SnapMode::Vertex, 1.0);
    const QPoint onLine = canvas.ToScreen(30, 150).toPoint();
    const auto ink = [&] {
        const QImage shown = canvas.grab().toImage();
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy) {
            darkest = std::min(darkest, qRed(shown.pixel(onLine + QPoint(0, dy))));
        }
        return darkest < 150;
    };
    QVERIFY(ink());
    QVERIFY(window_->SaveCurrentAs(File("drawing.json")));

    Panel().DrawingLayerItem(5)->setCheckState(0, Qt::Unchecked);
    QVERIFY(!canvas.Document()->LayerShown(5));
    QVERIFY(!ink());
    MoveTo(canvas, 60.5, 150.5);
    QVERIFY(!canvas.SnapMarker());
    // Hiding is a view of the drawing, not a change to it.
    QVERIFY(!window_->IsModified(&canvas));
    QVERIFY(window_->SaveCurrentAs(File("hidden.json")));
    QFile saved(File("hidden.json"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QFile whole(File("drawing.json"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), whole.readAll());
    // Exported whole too: the line on the hidden layer 5 is in the DXF.
    QVERIFY(window_->ExportCurrent(File("hidden.dxf")));
    QFile dxf(File("hidden.dxf"));
    QVERIFY(dxf.open(QIODevice::ReadOnly));
    const QStringList codes = QString::fromLatin1(dxf.readAll()).split('\n');
    int lines = 0;
    for (int i = 0; i + 1 < codes.size(); ++i) {
        if (codes[i].trimmed() == "0" && codes[i + 1].trimmed() == "LINE") {
            ++lines;
        }
    }
    QCOMPARE(lines, 3);
}

void LayersTest::opacityStepsInARowAreOneStepToUndo()
{
    DrawingCanvas& canvas = Prepare();
    const auto& maps = std::as_const(*canvas.Document()).Maps();
    QUndoStack* stack = window_->UndoGroup().activeStack();
    const int steps = stack->count();
    QSpinBox* opacity = Panel().OpacityBox(0);
    QVERIFY(opacity != nullptr);
    opacity->setValue(60);
    QCOMPARE(maps.At(0).opacity, 0.6);
    Panel().OpacityBox(0)->setValue(40);
    QCOMPARE(maps.At(0).opacity, 0.4);
    QCOMPARE(stack->count(), steps + 1);
    stack->undo();
    QCOMPARE(maps.At(0).opacity, 1.0);
    QCOMPARE(Panel().OpacityBox(0)->value(), 100);
    QVERIFY(!window_->SetMapOpacity(7, 0.5));
    QVERIFY(!window_->SetMapOpacity(0, 1.5));
    QCOMPARE(stack->count(), steps + 1);
}

namespace {
const RegisterWindowTest<LayersTest> registered;
}

#include "LayersTest.moc"

// The layers panel: the drawing's layers and the reference maps with their
// layers as the model holds them; hiding hides on screen and from snapping,
// never from the saved drawing; maps moved in the drawing order and taken
// away, each a step to undo.
#include "GuiFixture.h"
#include "MapFixtures.h"
#include "WindowTests.h"

#include "app/gui/DrawingWindow.h"
#include "app/gui/LayersPanel.h"
#include "cad/model/BuiltinHost.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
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
    // Qt Test calls init() and cleanup() around each test function, and around each data row of a
    // data-driven one.
    void init();
    void cleanup();

    void panelListsTheDrawingsLayersAndItsMaps();
    void hiddenMapLayerIsNeitherDrawnNorSnappedTo();
    void hiddenDrawingLayerIsStillSaved();
    void opacityStepsInARowAreOneStepToUndo();
    void opacityIsTypedAsANumber();
    void mapsMoveUpAndDownAsStepsToUndo();
    void mapIsRemovedAsOneStepToUndo_data();
    void mapIsRemovedAsOneStepToUndo();
    void mapIsDraggedToAnotherPlaceInTheList();

private:
    // The maps' file names in the drawing order, bottom first.
    QStringList Order() const;
    // The maps' file names as the panel lists them, top first.
    QStringList Listed();
    // Gives the canvas of the new drawing. The tests rely on its map positions: photo.png is 0,
    // compartments.geojson is 1, sheet.dxf is 2.
    DrawingCanvas& Prepare();
    QString File(const QString& name) const { return under_.File(name); }
    // Call this again after a change instead of reading through a kept reference, which skips the
    // event pass and may show the rows as they were.
    LayersPanel& Panel()
    {
        // Changes reach the panel once the event that made them is over.
        QCoreApplication::processEvents();
        return window_->Layers();
    }

    // Declared before the references below, which bind to its members; members are initialised in
    // the order they are declared.
    WindowUnderTest under_;
    // Refers to the smart pointer and not to what it holds, so the tests see whatever it owns once
    // init() has run.
    std::unique_ptr<cad::BuiltinHost>& host_ = under_.host;
    std::unique_ptr<DrawingWindow>& window_ = under_.window;
    QStringList& failures_ = under_.failures;
};

void LayersTest::init()
{
    // A failure here makes Qt Test skip the test function, so the tests can use the window without
    // checking it again.
    QVERIFY(under_.Open(1000, 640));
}

void LayersTest::cleanup()
{
    // Copied and checked only after Close(): QVERIFY2 returns from the function when it fails, and
    // an earlier check would leave the window open for the next test.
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
    // Two separate pieces, from x = 0 to 5 and from x = 10 to 15, both at y = 300. They count as
    // one primitive in the panel but as two lines in an exported DXF.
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
    // This layer is given no name, unlike 300, so that the panel's text for unnamed layers can be
    // checked.
    line->SetLayer(5);
    document->Primitives().Add(line);
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(0, 0));
    WriteDxf(File("sheet.dxf"), 0, 200);
    WritePlacedPicture(File("photo.png"), 250, 0);
    // QVERIFY leaves by a plain return, which would not compile in a function returning a
    // reference, so it sits in a lambda returning void. A failure is recorded, but Prepare() still
    // goes on to its own return.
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
    // 出典 is the file; its format and system are in the tip.
    QCOMPARE(compartments->text(4), File("compartments.geojson"));
    QVERIFY2(compartments->toolTip(4).contains("GeoJSON") &&
                 compartments->toolTip(4).contains("EPSG:6677"),
             qPrintable(compartments->toolTip(4)));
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
    // Read through a const document, so no changing access to the maps is asked for. The reference
    // is kept and read again after each change, so it has to follow the document and not be a copy
    // of its earlier state.
    const auto& maps = std::as_const(*canvas.Document()).Maps();
    canvas.SetView(40, 180, 4.0);
    window_->SetSnapping(cad::SnapMode::Vertex, 1.0);
    // The road runs from (0, 180) to (80, 180).
    MoveTo(canvas, 80.5, 180.5);
    // The cursor is half a unit off the road's end in both directions, so a marker exactly on (80,
    // 180) comes from snapping and not from the cursor's own place.
    QVERIFY(canvas.SnapMarker());
    QCOMPARE(*canvas.SnapMarker(), host::HostPoint(80, 180));
    // Twenty units short of the road's end, to keep the probed pixel away from the snap marker
    // there.
    const QPoint onRoad = canvas.ToScreen(60, 180).toPoint();
    // Grabs the canvas afresh on each call. The lower of red and green is tested so that coloured
    // lines count too: pure red (255, 0, 0) gives 0 and is ink, white gives 255 and is not.
    const auto ink = [&] {
        const QImage shown = canvas.grab().toImage();
        return std::min(qRed(shown.pixel(onRoad)), qGreen(shown.pixel(onRoad))) < 150;
    };
    // Shows that the probe hits the road; without this, the later check that the ink is gone could
    // pass on a pixel that never had any.
    QVERIFY(ink());

    Panel().MapLayerItem(2, QStringLiteral("道路"))->setCheckState(0, Qt::Unchecked);
    QVERIFY(!maps.At(2).LayerShown("道路"));
    QVERIFY(maps.At(2).LayerShown("区画"));
    QVERIFY(!ink());
    // The cursor is moved again so that snapping is worked out with the layer hidden, not left
    // over from the earlier move.
    MoveTo(canvas, 80.5, 180.5);
    QVERIFY(!canvas.SnapMarker());
    // Hiding a map's layer counts as a change to the drawing and can be undone, unlike hiding one
    // of the drawing's own layers.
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
    // Takes the darkest red of three pixels, one above another, because rounding can put the
    // horizontal line a pixel off. Reds of 255, 40, 255 give 40, which is ink.
    const auto ink = [&] {
        const QImage shown = canvas.grab().toImage();
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy) {
            darkest = std::min(darkest, qRed(shown.pixel(onLine + QPoint(0, dy))));
        }
        return darkest < 150;
    };
    QVERIFY(ink());
    // Saved while every layer is shown, as the copy that the file saved after hiding must match.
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
    // Compared byte for byte, so even a mere note of the hidden layer in the saved file would fail
    // here.
    QCOMPARE(saved.readAll(), whole.readAll());
    // Exported whole too: the line on the hidden layer 5 is in the DXF.
    QVERIFY(window_->ExportCurrent(File("hidden.dxf")));
    QFile dxf(File("hidden.dxf"));
    QVERIFY(dxf.open(QIODevice::ReadOnly));
    // DXF text alternates a group code line with a value line, and code 0 with LINE begins a line
    // entity. Both are trimmed, as codes may be padded and lines may end in a carriage return.
    const QStringList codes = QString::fromLatin1(dxf.readAll()).split('\n');
    int lines = 0;
    // The bound keeps codes[i + 1] inside the list; an empty file splits into one empty string and
    // gives no lines.
    for (int i = 0; i + 1 < codes.size(); ++i) {
        if (codes[i].trimmed() == "0" && codes[i + 1].trimmed() == "LINE") {
            ++lines;
        }
    }
    // Two pieces of the group on layer 300 and one line on layer 5. If hiding reached the export,
    // the count would be 2.
    QCOMPARE(lines, 3);
}

void LayersTest::opacityStepsInARowAreOneStepToUndo()
{
    DrawingCanvas& canvas = Prepare();
    const auto& maps = std::as_const(*canvas.Document()).Maps();
    QUndoStack* stack = window_->UndoGroup().activeStack();
    // Later counts are taken relative to this, so the test does not depend on how many steps the
    // preparation left on the stack.
    const int steps = stack->count();
    QSpinBox* opacity = Panel().OpacityBox(0);
    QVERIFY(opacity != nullptr);
    // The box works in percent and the model in fractions: 60 becomes 0.6.
    opacity->setValue(60);
    QCOMPARE(maps.At(0).opacity, 0.6);
    Panel().OpacityBox(0)->setValue(40);
    QCOMPARE(maps.At(0).opacity, 0.4);
    QCOMPARE(stack->count(), steps + 1);
    stack->undo();
    // Back to 1.0 and not to 0.6, which shows that both settings were merged into one step.
    QCOMPARE(maps.At(0).opacity, 1.0);
    QCOMPARE(Panel().OpacityBox(0)->value(), 100);
    // Position 7 is beyond the three maps, and 1.5 is beyond full opacity; both calls must report
    // refusal.
    QVERIFY(!window_->SetMapOpacity(7, 0.5));
    QVERIFY(!window_->SetMapOpacity(0, 1.5));
    // count() includes undone steps that can still be redone, so it stays at steps + 1 after the
    // undo.
    QCOMPARE(stack->count(), steps + 1);

    // Delete while typing in the box edits the number; the map stays.
    QSpinBox* box = Panel().OpacityBox(0);
    Panel().SetCurrentMap(0);
    box->setFocus();
    box->selectAll();
    // The panel also removes the chosen map on Delete, so the focused box must use the key up
    // before it gets that far.
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(maps.Count(), std::size_t{3});
    // The number is gone; what may remain is the box's suffix.
    QVERIFY(box->text().isEmpty() || box->text() == QStringLiteral(" %"));
}

void LayersTest::opacityIsTypedAsANumber()
{
    DrawingCanvas& canvas = Prepare();
    const auto& maps = std::as_const(*canvas.Document()).Maps();
    QUndoStack* stack = window_->UndoGroup().activeStack();
    const int steps = stack->count();
    QSpinBox* box = Panel().OpacityBox(0);
    box->setFocus();
    box->selectAll();
    // Nothing changes while the number is typed; Enter takes all of it.
    QTest::keyClicks(box, QStringLiteral("40"));
    QCOMPARE(maps.At(0).opacity, 1.0);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(maps.At(0).opacity, 0.4);
    QCOMPARE(stack->count(), steps + 1);
    QCOMPARE(Panel().OpacityBox(0)->value(), 40);
}

// Reads the document directly, so it needs no event pass, unlike Listed().
QStringList LayersTest::Order() const
{
    QStringList names;
    for (const auto& map : std::as_const(*window_->CurrentCanvas()->Document()).Maps().Items()) {
        names << QFileInfo(QString::fromStdString(map.path)).fileName();
    }
    return names;
}

QStringList LayersTest::Listed()
{
    QStringList names;
    // The second top-level item is the heading of the maps. If it is absent the list comes back
    // empty and the comparison fails, without a null pointer being followed.
    QTreeWidgetItem* maps = Panel().Tree().topLevelItem(1);
    for (int i = 0; maps != nullptr && i < maps->childCount(); ++i) {
        names << maps->child(i)->text(0);
    }
    return names;
}

void LayersTest::mapsMoveUpAndDownAsStepsToUndo()
{
    DrawingCanvas& canvas = Prepare();
    const auto& maps = std::as_const(*canvas.Document()).Maps();
    // This layer and the opacity below are set before any move, to show that settings travel with
    // their map and do not stay at a position.
    Panel().MapLayerItem(2, QStringLiteral("道路"))->setCheckState(0, Qt::Unchecked);
    QVERIFY(window_->SetMapOpacity(0, 0.4));
    QUndoStack* stack = window_->UndoGroup().activeStack();
    // Taken after those settings, so that only the moves are counted.
    const int steps = stack->count();
    const QStringList before{"photo.png", "compartments.geojson", "sheet.dxf"};
    QCOMPARE(Order(), before);

    // The picture at the bottom: it cannot go further down.
    LayersPanel& panel = Panel();
    panel.SetCurrentMap(0);
    QVERIFY(panel.MoveUpAction().isEnabled());
    QVERIFY(!panel.MoveDownAction().isEnabled());
    panel.MoveUpAction().trigger();
    QCOMPARE(Order(), QStringList({"compartments.geojson", "photo.png", "sheet.dxf"}));
    // Still chosen in its new place, and up once more to the top.
    QCOMPARE(Panel().CurrentMap(), std::optional<std::size_t>(1));
    Panel().MoveUpAction().trigger();
    QCOMPARE(Order(), QStringList({"compartments.geojson", "sheet.dxf", "photo.png"}));
    QCOMPARE(Listed(), QStringList({"photo.png", "sheet.dxf", "compartments.geojson"}));
    QVERIFY(!Panel().MoveUpAction().isEnabled());
    QVERIFY(Panel().MoveDownAction().isEnabled());
    // Unlike opacity changes, two moves in a row stay two steps, each undone on its own.
    QCOMPARE(stack->count(), steps + 2);
    QCOMPARE(stack->undoText(), QStringLiteral("参照図を上へ"));
    // Each map keeps what was set for it.
    QCOMPARE(maps.At(2).opacity, 0.4);
    // The sheet went from position 2 to 1 when the picture passed it, and its hidden layer went
    // with it.
    QVERIFY(!maps.At(1).LayerShown("道路"));
    QVERIFY(maps.At(1).LayerShown("区画"));

    // Saved in the new order.
    QVERIFY(window_->SaveCurrentAs(File("moved.json")));
    QFile saved(File("moved.json"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // A missing key yields an empty array here, so a wrong structure shows up in the size check
    // that follows.
    const QJsonArray listed =
        QJsonDocument::fromJson(saved.readAll())["documents"][0]["maps"].toArray();
    QCOMPARE(listed.size(), 3);
    QCOMPARE(listed[0]["path"].toString(), QString("compartments.geojson"));
    QCOMPARE(listed[2]["path"].toString(), QString("photo.png"));
    QCOMPARE(listed[2]["opacity"].toDouble(), 0.4);

    // Undone step by step back to the order it had, settings and all.
    stack->undo();
    QCOMPARE(Order(), QStringList({"compartments.geojson", "photo.png", "sheet.dxf"}));
    stack->undo();
    QCOMPARE(Order(), before);
    QCOMPARE(maps.At(0).opacity, 0.4);
    QVERIFY(!maps.At(2).LayerShown("道路"));
    QCOMPARE(Panel().MapLayerItem(2, QStringLiteral("道路"))->checkState(0), Qt::Unchecked);
    QCOMPARE(Panel().OpacityBox(0)->value(), 40);
    stack->redo();
    stack->redo();
    QCOMPARE(Order(), QStringList({"compartments.geojson", "sheet.dxf", "photo.png"}));
    // Down from the top, by the window as the panel asks it.
    QVERIFY(window_->MoveMap(2, 0));
    // The second argument is the position the map ends at: moving 2 to 0 takes the picture past
    // both others in one step, which restores the first order.
    QCOMPARE(Order(), before);
    QCOMPARE(stack->undoText(), QStringLiteral("参照図を下へ"));
    // Three maps have positions 0 to 2, so 3 is one too far as a destination, and 5 in the next
    // call is no map to move.
    QVERIFY(!window_->MoveMap(0, 3));
    QVERIFY(!window_->MoveMap(5, 0));
    QCOMPARE(Order(), before);
}

void LayersTest::mapIsRemovedAsOneStepToUndo_data()
{
    // The column's name and type must match the QFETCH in the test.
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << "button";
    QTest::newRow("Delete key") << "key";
    QTest::newRow("context menu") << "menu";
}

void LayersTest::mapIsRemovedAsOneStepToUndo()
{
    QFETCH(QString, how);
    DrawingCanvas& canvas = Prepare();
    const auto& maps = std::as_const(*canvas.Document()).Maps();
    Panel().MapLayerItem(2, QStringLiteral("道路"))->setCheckState(0, Qt::Unchecked);
    const maps::MapFile* sheet = maps.At(2).data.get();
    canvas.SetView(40, 220, 4.0);
    window_->SetSnapping(cad::SnapMode::Vertex, 1.0);
    // A corner of the sheet's outline, (50, 200).
    MoveTo(canvas, 50.5, 200.5);
    QVERIFY(canvas.SnapMarker());
    QUndoStack* stack = window_->UndoGroup().activeStack();
    const int steps = stack->count();

    LayersPanel& panel = Panel();
    // Only maps have the commands; a drawing layer's menu has its look.
    const auto drawingLayerMenu = panel.MenuFor(panel.DrawingLayerItem(300));
    QVERIFY(drawingLayerMenu != nullptr);
    QVERIFY(!drawingLayerMenu->actions().contains(&panel.RemoveAction()));
    QCOMPARE(drawingLayerMenu->actions().size(), 1);
    // A map's layer has a menu of its own (its kind attribute), without them.
    const auto layerMenu = panel.MenuFor(panel.MapLayerItem(2, QStringLiteral("区画")));
    QVERIFY(layerMenu != nullptr);
    QVERIFY(!layerMenu->actions().contains(&panel.RemoveAction()));
    panel.Tree().setCurrentItem(panel.DrawingLayerItem(300));
    QVERIFY(!panel.RemoveAction().isEnabled());
    panel.SetCurrentMap(2);
    QVERIFY(panel.RemoveAction().isEnabled());
    if (how == "button") {
        panel.RemoveAction().trigger();
    } else if (how == "key") {
        panel.Tree().setFocus();
        QTest::keyClick(&panel.Tree(), Qt::Key_Delete);
    } else {
        const auto menu = panel.MenuFor(panel.MapItem(2));
        QVERIFY(menu != nullptr);
        QAction* remove = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("参照図を外す")) {
                remove = action;
            }
        }
        QVERIFY(remove != nullptr && remove->isEnabled());
        remove->trigger();
    }
    QCOMPARE(Order(), QStringList({"photo.png", "compartments.geojson"}));
    QCOMPARE(stack->count(), steps + 1);
    QCOMPARE(stack->undoText(), QStringLiteral("参照図を外す sheet.dxf"));
    QVERIFY(Panel().MapItem(2) == nullptr);
    // The map that came into its row is chosen.
    QCOMPARE(Panel().CurrentMap(), std::optional<std::size_t>(1));
    QVERIFY(window_->IsModified(&canvas));
    MoveTo(canvas, 50.5, 200.5);
    QVERIFY(!canvas.SnapMarker());

    // Back as it was: the same map read once, its hidden layer still hidden.
    stack->undo();
    QCOMPARE(Order(), QStringList({"photo.png", "compartments.geojson", "sheet.dxf"}));
    QCOMPARE(maps.At(2).data.get(), sheet);
    QVERIFY(!maps.At(2).LayerShown("道路"));
    QVERIFY(maps.At(2).LayerShown("区画"));
    QCOMPARE(Panel().MapLayerItem(2, QStringLiteral("道路"))->checkState(0), Qt::Unchecked);
    MoveTo(canvas, 50.5, 200.5);
    QVERIFY(canvas.SnapMarker());
    stack->redo();
    QCOMPARE(Order(), QStringList({"photo.png", "compartments.geojson"}));
    QVERIFY(!window_->RemoveMap(2));
}

void LayersTest::mapIsDraggedToAnotherPlaceInTheList()
{
    Prepare();
    LayersPanel& panel = Panel();
    // Where a map let go at a row goes in the drawing order (0 at the
    // bottom); the list shows sheet, compartments, photo.
    QCOMPARE(panel.DropPosition(0, panel.MapItem(2), false), std::optional<std::size_t>(2));
    // The result is the position after the dragged map has been taken out. Without the photo the
    // order is compartments, sheet; just under the sheet is then position 1.
    QCOMPARE(panel.DropPosition(0, panel.MapItem(2), true), std::optional<std::size_t>(1));
    QCOMPARE(panel.DropPosition(2, panel.MapItem(0), true), std::optional<std::size_t>(0));
    // Without the sheet the order is photo, compartments; just under the compartments is position
    // 1, between the two.
    QCOMPARE(panel.DropPosition(2, panel.MapItem(1), true), std::optional<std::size_t>(1));
    // Dropping on the heading means the top of the list. The sheet is already there, so there is
    // no move; the photo in the next check goes to position 2.
    QCOMPARE(panel.DropPosition(2, panel.Tree().topLevelItem(1), true),
             std::optional<std::size_t>());
    QCOMPARE(panel.DropPosition(0, panel.Tree().topLevelItem(1), true),
             std::optional<std::size_t>(2));
    // Under a map's own layers is below that map.
    QCOMPARE(panel.DropPosition(0, panel.MapLayerItem(2, QStringLiteral("区画")), false),
             std::optional<std::size_t>(1));
    // Where it is, or among the drawing's layers: nowhere to go.
    QCOMPARE(panel.DropPosition(1, panel.MapItem(1), false), std::optional<std::size_t>());
    // Just under the sheet is where the compartments already are.
    QCOMPARE(panel.DropPosition(1, panel.MapItem(2), true), std::optional<std::size_t>());
    QCOMPARE(panel.DropPosition(1, panel.DrawingLayerItem(5), true), std::optional<std::size_t>());

    // The picture dragged above the sheet, as the list receives it.
    QTreeWidget& tree = panel.Tree();
    QTreeWidgetItem* photo = panel.MapItem(0);
    // The model hands over ownership of the data it creates, while the drag events below only
    // borrow it. It must therefore outlive them all, including the later drop that is refused.
    std::unique_ptr<QMimeData> dragged(
        tree.model()->mimeData({tree.indexFromItem(photo)}));
    QVERIFY(dragged != nullptr);
    const QRect target = tree.visualItemRect(panel.MapItem(2));
    // Two pixels below the row's upper edge, so that the place counts as above the sheet and not
    // below it.
    const QPoint at(target.center().x(), target.top() + 2);
    QDragEnterEvent enter(at, Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    // Drag events go to the viewport, since that is the widget under the cursor in a scrolling
    // view. They are sent as in a real drag: enter, then move, then drop.
    QCoreApplication::sendEvent(tree.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(Order(), QStringList({"compartments.geojson", "sheet.dxf", "photo.png"}));
    QCOMPARE(Listed(), QStringList({"photo.png", "sheet.dxf", "compartments.geojson"}));
    QCOMPARE(Panel().CurrentMap(), std::optional<std::size_t>(2));
    window_->UndoGroup().activeStack()->undo();
    QCOMPARE(Order(), QStringList({"photo.png", "compartments.geojson", "sheet.dxf"}));

    // Let go among the drawing's layers: refused, nothing moves.
    const QRect layer = tree.visualItemRect(panel.DrawingLayerItem(5));
    QDragMoveEvent astray(layer.center(), Qt::MoveAction, dragged.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &astray);
    // A move left unaccepted tells the user that the map cannot be let go here.
    QVERIFY(!astray.isAccepted());
    QDropEvent lost(layer.center(), Qt::MoveAction, dragged.get(), Qt::LeftButton,
                    Qt::NoModifier);
    // The drop is sent although the move was refused, to check that the drop itself also leaves
    // the order alone.
    QCoreApplication::sendEvent(tree.viewport(), &lost);
    QCOMPARE(Order(), QStringList({"photo.png", "compartments.geojson", "sheet.dxf"}));
}

namespace {
// Nothing refers to this object by name; its constructor does the work during static
// initialisation. The .moc include after it is needed because a class with Q_OBJECT is defined in
// a source file and not in a header.
const RegisterWindowTest<LayersTest> registered;
}

#include "LayersTest.moc"

// Files dropped on the drawing window: map files become reference maps of
// the drawing shown (one step to undo, a file that cannot be read named),
// drawings open as ファイル → 開く opens them.
#include "GuiFixture.h"
#include "MapFixtures.h"
#include "WindowTests.h"

#include "app/gui/DrawingWindow.h"
#include "app/gui/LayersPanel.h"
#include "cad/model/BuiltinHost.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUrl>

#include <memory>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

class DropTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void droppedMapsAreAddedAsOneStep();
    void droppedDrawingOpensAndItsMapsGoBeneathIt();
    void drawingOpenAlreadyIsShownNotOpenedTwice();
    void onlyLocalFilesAreTaken();
    void filesThatGoWithAMapAreReadWithIt();
    void filesDroppedOnTheFloatingLayersPanelAreTakenToo();

private:
    QString File(const QString& name) const { return under_.File(name); }
    // Drags `paths` over the drawing (the canvas, or the window while it
    // has none) and lets go; whether the window took the drag.
    bool Drop(const QStringList& paths);
    QStringList MapNames() const;

    WindowUnderTest under_;
    std::unique_ptr<DrawingWindow>& window_ = under_.window;
    QStringList& failures_ = under_.failures;
};

void DropTest::init()
{
    QVERIFY(under_.Open(900, 600));
}

void DropTest::cleanup()
{
    under_.Close();
}

bool DropTest::Drop(const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << (path.contains("://") ? QUrl(path) : QUrl::fromLocalFile(path));
    }
    data.setUrls(urls);
    QWidget* over = window_->CurrentCanvas() != nullptr
                        ? static_cast<QWidget*>(window_->CurrentCanvas())
                        : static_cast<QWidget*>(window_.get());
    const QPoint at = over->rect().center();
    // Entered over the canvas, the drag reaches the window.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(over, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(window_->mapFromGlobal(over->mapToGlobal(at)), Qt::CopyAction, &data,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

QStringList DropTest::MapNames() const
{
    QStringList names;
    for (const auto& map : std::as_const(*window_->CurrentCanvas()->Document()).Maps().Items()) {
        names << QFileInfo(QString::fromStdString(map.path)).fileName();
    }
    return names;
}

void DropTest::droppedMapsAreAddedAsOneStep()
{
    window_->NewDrawing(DrawingSetup{"区域図", {1, 500}});
    WriteGeoJson(File("area.geojson"), TwoCompartments(0, 0));
    WriteDxf(File("sheet.dxf"), 0, 200);
    WritePlacedPicture(File("photo.png"), 250, 0);
    {
        QFile broken(File("broken.gpkg"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a GeoPackage");
    }
    QVERIFY(Drop({File("area.geojson"), File("broken.gpkg"), File("sheet.dxf"),
                  File("photo.png")}));
    // The others added in the order dropped (the picture beneath the line
    // maps), the one that cannot be read named in Japanese.
    QCOMPARE(MapNames(), QStringList({"photo.png", "area.geojson", "sheet.dxf"}));
    QCOMPARE(failures_.size(), 1);
    QVERIFY2(failures_.front().contains("broken.gpkg") &&
                 failures_.front().contains(QStringLiteral("開けませんでした")) &&
                 failures_.front().contains(QStringLiteral("ほかの 3 件は追加しました")),
             qPrintable(failures_.front()));
    QUndoStack& steps = *window_->UndoGroup().activeStack();
    QCOMPARE(steps.count(), 1);
    steps.undo();
    QCOMPARE(MapNames(), QStringList());
    steps.redo();
    QCOMPARE(MapNames(), QStringList({"photo.png", "area.geojson", "sheet.dxf"}));
    // The drawing took the system of the first map that has one.
    QCOMPARE(window_->CrsShown(), QStringLiteral("座標系 EPSG:6677"));

    // Only files that cannot be read: nothing changes, no step.
    failures_.clear();
    QVERIFY(Drop({File("broken.gpkg"), File("missing.tif")}));
    QCOMPARE(failures_.size(), 1);
    QVERIFY(failures_.front().contains(QStringLiteral("図面は変わっていません")));
    QVERIFY(failures_.front().contains("missing.tif"));
    QCOMPARE(steps.count(), 1);
    QCOMPARE(MapNames().size(), 3);
}

void DropTest::droppedDrawingOpensAndItsMapsGoBeneathIt()
{
    // A drawing saved elsewhere, and a GeoJSON map named .json.
    window_->NewDrawing(DrawingSetup{"保存済み", {1, 1000}});
    auto line = under_.host->NewLine();
    line->StartPoint() = {0, 0};
    line->EndPoint() = {30, 40};
    window_->CurrentCanvas()->Document()->Primitives().Add(line);
    QVERIFY(window_->SaveCurrentAs(File("saved.json")));
    QVERIFY(window_->CloseTab(0));
    QCOMPARE(window_->TabCount(), 0);
    WriteGeoJson(File("area.json"), TwoCompartments(0, 0));
    QVERIFY(DrawingWindow::IsDrawingFile(File("saved.json")));
    QVERIFY(!DrawingWindow::IsDrawingFile(File("area.json")));

    QVERIFY(Drop({File("area.json"), File("saved.json")}));
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
    QCOMPARE(window_->TabCount(), 1);
    DrawingCanvas* canvas = window_->CurrentCanvas();
    QCOMPARE(window_->PathOf(canvas), File("saved.json"));
    QCOMPARE(canvas->Document()->Primitives().Count(), 1);
    QCOMPARE(MapNames(), QStringList({"area.json"}));
    QVERIFY(window_->IsModified(canvas));

    // Dropped with no drawing open, maps get a new drawing.
    QVERIFY(window_->SaveCurrent());
    QVERIFY(window_->CloseTab(0));
    QVERIFY(Drop({File("area.json")}));
    QCOMPARE(window_->TabCount(), 1);
    QCOMPARE(MapNames(), QStringList({"area.json"}));

    // A .json that is neither is named as a drawing that cannot be read.
    {
        QFile other(File("notes.json"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("{\"title\": 1}");
    }
    QVERIFY(Drop({File("notes.json")}));
    QCOMPARE(failures_.size(), 1);
    QVERIFY2(failures_.front().contains("notes.json"), qPrintable(failures_.front()));
    QCOMPARE(window_->TabCount(), 1);
}

void DropTest::drawingOpenAlreadyIsShownNotOpenedTwice()
{
    window_->NewDrawing(DrawingSetup{"一枚", {1, 500}});
    QVERIFY(window_->SaveCurrentAs(File("one.json")));
    auto line = under_.host->NewLine();
    line->EndPoint() = {10, 10};
    window_->CurrentCanvas()->Document()->Primitives().Add(line);
    window_->NewDrawing(DrawingSetup{"別", {1, 500}});
    QCOMPARE(window_->TabCount(), 2);

    // Opened again (dropped, or by ファイル → 開く): its tab comes to the
    // front with its changes, and saving writes the drawing once.
    QVERIFY(Drop({File("one.json")}));
    QVERIFY(window_->OpenFile(File("one.json")));
    QCOMPARE(window_->TabCount(), 2);
    QCOMPARE(window_->PathOf(window_->CurrentCanvas()), File("one.json"));
    QCOMPARE(window_->CurrentCanvas()->Document()->Primitives().Count(), 1);
    QVERIFY(window_->SaveCurrent());
    QFile saved(File("one.json"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(saved.readAll())["documents"].toArray().size(), 1);
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
}

void DropTest::onlyLocalFilesAreTaken()
{
    window_->NewDrawing(DrawingSetup{"区域図", {1, 500}});
    QVERIFY(!Drop({"https://example.invalid/map.gpkg"}));
    QVERIFY(!Drop({File("a.geojson"), "https://example.invalid/map.gpkg"}));
    QCOMPARE(MapNames(), QStringList());
    QVERIFY(failures_.isEmpty());
}

void DropTest::filesThatGoWithAMapAreReadWithIt()
{
    window_->NewDrawing(DrawingSetup{"区域図", {1, 500}});
    // A whole Shapefile and a picture with its world file, as a file
    // manager drags them.
    WriteGeoJson(File("area.geojson"), TwoCompartments(0, 0));
    QProcess convert;
    convert.start("ogr2ogr", {"-f", "ESRI Shapefile", File("area.shp"), File("area.geojson")});
    QVERIFY(convert.waitForFinished(30000) && convert.exitCode() == 0);
    WritePlacedPicture(File("photo.png"), 250, 0);
    QStringList dropped;
    for (const char* name : {"area.shp", "area.shx", "area.dbf", "area.prj", "photo.pgw",
                             "photo.png"}) {
        QVERIFY2(QFileInfo::exists(File(name)), name);
        dropped << File(name);
    }
    QVERIFY(Drop(dropped));
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
    QCOMPARE(MapNames(), QStringList({"photo.png", "area.shp"}));
    // Alone, such a file is tried as a map and named when it is none.
    QVERIFY(Drop({File("photo.pgw")}));
    QCOMPARE(failures_.size(), 1);
    QVERIFY(failures_.front().contains("photo.pgw"));
    QCOMPARE(MapNames().size(), 2);
}

void DropTest::filesDroppedOnTheFloatingLayersPanelAreTakenToo()
{
    window_->NewDrawing(DrawingSetup{"区域図", {1, 500}});
    WriteDxf(File("sheet.dxf"), 0, 200);
    LayersPanel& panel = window_->Layers();
    panel.setFloating(true);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(File("sheet.dxf"))});
    // Over the list, which leaves files to the panel.
    QWidget* list = panel.Tree().viewport();
    const QPoint at = list->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(panel.mapFromGlobal(list->mapToGlobal(at)), Qt::CopyAction, &data,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &drop);
    QVERIFY(drop.isAccepted());
    QCoreApplication::processEvents();
    QCOMPARE(MapNames(), QStringList({"sheet.dxf"}));
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
}

namespace {
const RegisterWindowTest<DropTest> registered;
}

#include "DropTest.moc"

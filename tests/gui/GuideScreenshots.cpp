// The pictures of the Japanese guide: the desktop program driven as a user
// drives it, each scene grabbed from the program's own windows (taken without
// a window manager, so every window gets a plain title bar of its caption).
//
// quillane_guide_screenshots OUT_FOLDER SAMPLE_MAP_FOLDER
#include "GuiFixture.h"

#include "app/gui/CoordinateBox.h"
#include "app/gui/DrawingSetupDialog.h"
#include "app/gui/GuiSession.h"
#include "app/gui/LayersPanel.h"
#include "app/gui/PointsImportDialog.h"
#include "app/gui/QtTranslations.h"
#include "app/gui/SnapBar.h"
#include "cad/model/DrawingSnap.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <iostream>

using namespace quillane::gui;
using namespace quillane::gui::testing;

namespace {

constexpr int kGap = 16;

// The images side by side on a light background.
QImage SideBySide(const std::vector<QImage>& images)
{
    int width = kGap;
    int height = 0;
    for (const QImage& image : images) {
        width += image.width() + kGap;
        height = std::max(height, image.height());
    }
    QImage shot(width, height + 2 * kGap, QImage::Format_RGB32);
    shot.fill(QColor(196, 204, 214));
    QPainter painter(&shot);
    int x = kGap;
    for (const QImage& image : images) {
        painter.drawImage(x, kGap, image);
        x += image.width() + kGap;
    }
    return shot;
}

bool Save(const QImage& image, const QDir& out, const char* name)
{
    const QString path = out.filePath(QString::fromUtf8(name));
    if (!image.save(path)) {
        std::cerr << "cannot write " << path.toStdString() << "\n";
        return false;
    }
    std::cout << "wrote " << path.toStdString() << "\n";
    return true;
}

bool Exposed(QWidget& window, const char* what)
{
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::cerr << "the " << what << " was not shown\n";
        return false;
    }
    return true;
}

// The drawing window with the canvas's context menu open at drawing point
// (x, y): the menu runs its own loop, so it is grabbed from a timer.
QImage WithContextMenu(DrawingWindow& window, DrawingCanvas& canvas, double x, double y)
{
    QImage shot;
    QTimer::singleShot(300, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        shot = Framed(window);
        if (menu != nullptr) {
            QPainter painter(&shot);
            const QPoint at = window.mapFromGlobal(menu->pos());
            painter.drawPixmap(at + QPoint(1, kFrameTitleHeight), menu->grab());
            painter.setPen(QColor(120, 120, 120));
            painter.drawRect(QRect(at + QPoint(1, kFrameTitleHeight), menu->size()));
            menu->close();
        }
    });
    const QPoint pixel = PixelOf(canvas, x, y);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pixel, canvas.mapToGlobal(pixel));
    QApplication::sendEvent(&canvas, &event);
    return shot;
}

QAction* ActionNamed(QWidget& window, const char* name)
{
    auto* action = window.findChild<QAction*>(QString::fromUtf8(name));
    if (action == nullptr) {
        std::cerr << "the drawing window has no action " << name << "\n";
    }
    return action;
}

// On the sample map, a pick going on: a point typed into the coordinate
// box, the combined snap's marker, distance and area measured, a feature's
// attributes, the scale question of a drawing that took metres from its
// map, and a survey list read by ファイル → 点の読み込み.
bool MapScenes(DrawingWindow& drawing, DrawingCanvas& canvas, const QDir& maps, const QDir& out)
{
    // A failure is printed (a message box would wait for ever here).
    QStringList failures;
    drawing.SetFailureReport([&](const QString& message) {
        failures << message;
        std::cerr << message.toStdString() << "\n";
    });
    // Wide enough for the status bar's totals; no message left from the
    // scenes before.
    drawing.resize(1300, 700);
    QApplication::processEvents();
    canvas.SetView(-11815, -37857, 1.9);
    const auto shoot = [&](const char* name) {
        drawing.ShowMessage(QString(), 1);
        QApplication::processEvents();
        return Save(SideBySide({Framed(drawing)}), out, name);
    };
    // A polar point typed after the first pick, in the plane rectangular
    // system's X(北) Y(東): 80 m at a direction angle of 60°.
    canvas.setFocus();
    QTest::keyClick(&canvas, '@');
    CoordinateBox& box = drawing.Coordinates();
    QTest::keyClicks(&box.Edit(), QStringLiteral("80<60"));
    if (!shoot("map-typed-point.png")) {
        return false;
    }
    QTest::keyClick(&box.Edit(), Qt::Key_Return);
    QTest::keyClick(&canvas, Qt::Key_Return);

    // The combined snap with every object on, its marker (a triangle) on
    // the middle of the boundary of compartments 1 and 2.
    drawing.SetSnapping(quillane::cad::SnapMode::Objects, 1.0);
    if (auto* bar = drawing.findChild<SnapBar*>()) {
        bar->SetObjects(quillane::cad::kSnapEnd | quillane::cad::kSnapIntersection |
                        quillane::cad::kSnapMidpoint | quillane::cad::kSnapVertex |
                        quillane::cad::kSnapNearest);
    }
    MoveTo(canvas, -11814.0, -37929.0);
    QApplication::processEvents();
    if (!canvas.SnapMarker()) {
        std::cerr << "the combined snap showed no marker\n";
        return false;
    }
    {
        // The marker is a few pixels across: a magnified view of it in the
        // canvas's top right corner shows its shape.
        drawing.ShowMessage(QString(), 1);
        QApplication::processEvents();
        QImage shot = Framed(drawing);
        const QPoint marker =
            canvas.mapTo(&drawing, PixelOf(canvas, canvas.SnapMarker()->X(), canvas.SnapMarker()->Y())) +
            QPoint(0, kFrameTitleHeight);
        constexpr int kAround = 24;
        constexpr int kZoom = 5;
        const QImage near = shot.copy(QRect(marker - QPoint(kAround, kAround), QSize(2 * kAround, 2 * kAround)))
                                .scaled(2 * kAround * kZoom, 2 * kAround * kZoom);
        const QPoint corner = canvas.mapTo(&drawing, QPoint(canvas.width() - near.width() - 12, 12)) +
                              QPoint(0, kFrameTitleHeight);
        QPainter painter(&shot);
        painter.drawImage(corner, near);
        painter.setPen(QPen(QColor(60, 60, 60), 2));
        painter.drawRect(QRect(corner, near.size()));
        painter.drawRect(QRect(marker - QPoint(kAround, kAround), QSize(2 * kAround, 2 * kAround)));
        painter.end();
        if (!Save(SideBySide({shot}), out, "map-snap-combined.png")) {
            return false;
        }
    }

    // Distance along the south and east of compartment 1, then its area.
    QAction* distance = ActionNamed(drawing, "measureDistance");
    QAction* area = ActionNamed(drawing, "measureArea");
    QAction* identify = ActionNamed(drawing, "identifyFeature");
    if (distance == nullptr || area == nullptr || identify == nullptr) {
        return false;
    }
    distance->trigger();
    ClickAt(canvas, -12000, -38000);
    ClickAt(canvas, -11820.5, -38000);
    ClickAt(canvas, -11805.25, -37860.75);
    MoveTo(canvas, -11805.25, -37860.75);
    if (!shoot("map-measure-distance.png")) {
        return false;
    }
    area->trigger();
    for (const auto& corner : {std::pair{-12000.0, -38000.0}, {-11820.5, -38000.0},
                               {-11805.25, -37860.75}, {-11990.4, -37845.1}}) {
        ClickAt(canvas, corner.first, corner.second);
    }
    if (!shoot("map-measure-area.png")) {
        return false;
    }
    QTest::keyClick(&canvas, Qt::Key_Escape);
    QTest::keyClick(&canvas, Qt::Key_Escape);

    // The attributes of compartment 2, its east edge clicked.
    identify->trigger();
    ClickAt(canvas, -11635.5, -37940.4);
    QApplication::processEvents();
    if (!Save(SideBySide({Framed(drawing)}), out, "map-attributes.png")) {
        return false;
    }
    identify->trigger();

    // The scale asked of a new drawing that took metres from its map.
    {
        DrawingSetupDialog dialog(DrawingSetupDialog::Purpose::MapScale,
                                  DrawingSetup{QStringLiteral("林班図"), DrawingScale{1, 5000},
                                               quillane::cad::DrawingUnit::Metre});
        dialog.show();
        if (!Exposed(dialog, "scale question") ||
            !Save(SideBySide({Framed(dialog)}), out, "map-scale-question.png")) {
            return false;
        }
    }

    // The survey list of the sample map read as X(北) Y(東), named from the
    // sources' folder as the guide names it.
    QDir::setCurrent(maps.absoluteFilePath(QStringLiteral("../..")));
    bool shown = false;
    drawing.SetPointsImportQuestion([&](PointsImportDialog& dialog) {
        dialog.PathEdit().setText(QStringLiteral("examples/sample-map/survey-points.txt"));
        dialog.show();
        shown = Exposed(dialog, "import of points") &&
                Save(SideBySide({Framed(dialog)}), out, "map-import-points.png");
        return shown;
    });
    const auto before = canvas.Document()->Primitives().Count();
    drawing.AskPointsImport();
    if (!shown || canvas.Document()->Primitives().Count() != before + 1) {
        std::cerr << "the survey list was not drawn\n";
        return false;
    }
    return failures.isEmpty();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: quillane_guide_screenshots OUT_FOLDER SAMPLE_MAP_FOLDER\n";
        return 2;
    }
    QTemporaryDir config;
    InstallFontAliasesIn(config);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtTranslations(app);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QDir maps(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir folder;
    WriteDefinitions(folder.path());
    GuiOptions options;
    options.files = quillane::tool::ProgramFiles::InFolder(folder.path().toStdString());
    options.drawingPath = folder.filePath("保安林凡例.json");
    options.lockPath = folder.filePath("instance.lock");
    GuiSession session(options);
    // A question about a new drawing's setup is answered as proposed, as a
    // user pressing OK (a dialog would wait for ever here).
    session.Drawing().SetSetupQuestion(
        [](DrawingSetupDialog::Purpose, const DrawingSetup& proposal) -> std::optional<DrawingSetup> {
            return proposal;
        });
    if (!session.Open()) {
        std::cerr << "the tool window did not open\n";
        return 1;
    }
    ToolWindow& tool = session.Tool();
    if (!Exposed(tool, "tool window")) {
        return 1;
    }
    // The tool window as it opens, the first kind chosen.
    tool.Model().SelectCombination(0);
    QApplication::processEvents();
    if (!Save(SideBySide({Framed(tool)}), out, "first-line-tool.png")) {
        return 1;
    }

    // The first line a polyline, corner by corner.
    QTest::mouseClick(qobject_cast<QPushButton*>(tool.ControlWidget("optPolyLineType(0)")),
                      Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(tool.ControlWidget("cmdStart")), Qt::LeftButton);
    DrawingWindow& drawing = session.Drawing();
    drawing.resize(900, 520);
    if (!Exposed(drawing, "drawing window")) {
        return 1;
    }
    DrawingCanvas& canvas = *drawing.CurrentCanvas();
    drawing.SetSnapping(quillane::cad::SnapMode::Grid, 1.0);
    canvas.SetView(12, 6, 13);

    // Three points picked, the legend previewed up to the cursor.
    ClickAt(canvas, -8, -6);
    ClickAt(canvas, 4, 4);
    ClickAt(canvas, 18, 0);
    MoveTo(canvas, 30.4, 7.6);
    QApplication::processEvents();
    if (!Save(SideBySide({Framed(drawing)}), out, "first-line-picking.png")) {
        return 1;
    }
    // 一つ戻る on the canvas's context menu.
    const QImage menu = WithContextMenu(drawing, canvas, 22, 4);
    if (menu.isNull() || !Save(SideBySide({menu}), out, "first-line-menu.png")) {
        return 1;
    }
    // Finished with Enter; the next line picked in another kind, as a curve
    // through the points.
    ClickAt(canvas, 30, 8);
    QTest::keyClick(&canvas, Qt::Key_Return);
    tool.Model().SelectCombination(1);
    QTest::mouseClick(qobject_cast<QPushButton*>(tool.ControlWidget("optPolyLineType(2)")),
                      Qt::LeftButton);
    ClickAt(canvas, -6, 12);
    ClickAt(canvas, 10, 14);
    MoveTo(canvas, 24.6, 18.4);
    QApplication::processEvents();
    if (!Save(SideBySide({Framed(tool), Framed(drawing)}), out, "first-line-drawn.png")) {
        return 1;
    }
    QTest::keyClick(&canvas, Qt::Key_Escape);

    // The new drawing's dialog, set for a map in a plane rectangular zone.
    {
        DrawingSetupDialog dialog(DrawingSetupDialog::Purpose::NewDrawing,
                                  DrawingSetup{QStringLiteral("林班図"), DrawingScale{1, 5000},
                                               quillane::cad::DrawingUnit::Metre});
        dialog.show();
        if (!Exposed(dialog, "new drawing dialog")) {
            return 1;
        }
        if (!Save(SideBySide({Framed(dialog)}), out, "map-new-drawing.png")) {
            return 1;
        }
    }

    // A legend line picked with vertex snapping along a compartment boundary
    // of the sample map, over its orthophoto, with the layers panel open.
    drawing.NewDrawing(DrawingSetup{QStringLiteral("林班図"), DrawingScale{1, 5000},
                                    quillane::cad::DrawingUnit::Metre});
    drawing.resize(1100, 700);
    for (const char* name : {"orthophoto.tif", "compartments.gpkg"}) {
        if (const auto error = drawing.AddMap(maps.filePath(QString::fromUtf8(name)))) {
            std::cerr << "cannot open the sample map " << name << "\n";
            return 1;
        }
    }
    if (auto* layers = drawing.findChild<LayersPanel*>()) {
        layers->show();
        // The picture chosen: its commands (上へ, 参照図を外す) ready below.
        QApplication::processEvents();
        layers->SetCurrentMap(0);
    }
    QApplication::processEvents();
    DrawingCanvas& mapCanvas = *drawing.CurrentCanvas();
    mapCanvas.SetView(-11815, -37857, 1.9);
    drawing.SetMapOpacity(0, 0.6);
    // The tool ended with Escape above: ツール → 保安林凡例 opens it again.
    session.StartLegendTool();
    ToolWindow& mapTool = session.Tool();
    if (!Exposed(mapTool, "tool window opened again")) {
        return 1;
    }
    mapTool.Model().SelectCombination(5);
    QTest::mouseClick(qobject_cast<QPushButton*>(mapTool.ControlWidget("optPolyLineType(0)")),
                      Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(mapTool.ControlWidget("cmdStart")),
                      Qt::LeftButton);
    drawing.SetSnapping(quillane::cad::SnapMode::Vertex, 1.0);
    ClickAt(mapCanvas, -11989.1, -37846.3);
    ClickAt(mapCanvas, -11999.2, -37998.9);
    ClickAt(mapCanvas, -11821.7, -37999.1);
    ClickAt(mapCanvas, -11806.4, -37862.2);
    QTest::keyClick(&mapCanvas, Qt::Key_Return);
    ClickAt(mapCanvas, -11802, -37858);
    MoveTo(mapCanvas, -11700, -37800);
    QApplication::processEvents();
    if (!Save(SideBySide({Framed(drawing)}), out, "map-reference.png")) {
        return 1;
    }
    return MapScenes(drawing, mapCanvas, maps, out) ? 0 : 1;
}

// Drives the desktop program through one legend line as a user would and
// writes a picture of both windows side by side, each under a title bar of
// its own caption (the picture is taken without a window manager): the
// sample map of examples/sample-map opened with the program, 1:500 set, a
// legend line picked along a compartment boundary with vertex snapping and
// a second one being picked, previewed up to the cursor and the marker on
// the vertex it will land on.
//
// quillane_gui_screenshot OUT.png [DEFINITIONS]
#include "GuiFixture.h"

#include "app/gui/GuiSession.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>

using namespace quillane::gui;
using namespace quillane::gui::testing;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: quillane_gui_screenshot OUT.png [DEFINITIONS]\n";
        return 2;
    }
    QTemporaryDir config;
    InstallFontAliasesIn(config);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QTemporaryDir folder;
    GuiOptions options;
    if (argc > 2) {
        options.files = quillane::tool::ProgramFiles::InFolder(argv[2]);
    } else {
        WriteDefinitions(folder.path());
        options.files = quillane::tool::ProgramFiles::InFolder(folder.path().toStdString());
    }
    options.drawingPath = folder.filePath("保安林凡例.json");
    const QString sample = QStringLiteral(QUILLANE_SOURCE_DIR "/examples/sample-map/");
    options.mapPaths = {sample + "orthophoto.tif", sample + "compartments.dxf"};
    options.lockPath = folder.filePath("instance.lock");
    GuiSession session(options);
    // The new drawing takes metres from the maps and asks its scale: 1:500,
    // as the picture has always shown it.
    session.Drawing().SetSetupQuestion(
        [](DrawingSetupDialog::Purpose, const DrawingSetup& proposal) -> std::optional<DrawingSetup> {
            DrawingSetup setup = proposal;
            setup.scale = {1, 500};
            return setup;
        });
    if (!session.Open()) {
        std::cerr << "the tool window did not open\n";
        return 1;
    }
    ToolWindow& tool = session.Tool();
    if (!QTest::qWaitForWindowExposed(&tool)) {
        std::cerr << "the tool window was not shown\n";
        return 1;
    }
    // The first legend kind, as straight lines between the picks.
    tool.Model().SelectCombination(0);
    QTest::mouseClick(qobject_cast<QPushButton*>(tool.ControlWidget("optPolyLineType(0)")),
                      Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(tool.ControlWidget("cmdStart")), Qt::LeftButton);

    DrawingWindow& drawing = session.Drawing();
    drawing.resize(1000, 560);
    if (!QTest::qWaitForWindowExposed(&drawing)) {
        std::cerr << "the drawing window was not shown\n";
        return 1;
    }
    DrawingCanvas& canvas = *drawing.CurrentCanvas();
    drawing.ChangeScale({1, 500});
    drawing.SetMapOpacity(0, 0.45);
    drawing.SetSnapping(quillane::cad::SnapMode::Vertex, 1.0);
    canvas.SetView(-11893, -37922, 2.2);
    // Up the boundary of compartments 1 and 2 and along the top of 1, each
    // pick a few pixels beside the vertex it snaps to.
    const auto pointerAt = [&](double x, double y, QPoint offset) {
        const QPoint pixel = PixelOf(canvas, x, y) + offset;
        MoveTo(canvas, canvas.ToDrawing(pixel).X(), canvas.ToDrawing(pixel).Y());
        return pixel;
    };
    const auto pickNear = [&](double x, double y) {
        QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, pointerAt(x, y, {3, -2}));
    };
    pickNear(-11820.5, -38000);
    pickNear(-11805.25, -37860.75);
    const QPoint last = pointerAt(-11990.4, -37845.1, {2, 3});
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, last);
    QTest::mouseDClick(&canvas, Qt::LeftButton, Qt::NoModifier, last);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, last);
    // The next one being picked along the bottom: the rubber band to the
    // vertex under the marker.
    pickNear(-11820.5, -38000);
    pointerAt(-12000, -38000, {4, -3});
    QApplication::processEvents();

    const QImage left = Framed(tool);
    const QImage right = Framed(drawing);
    const int gap = 16;
    QImage shot(left.width() + right.width() + 3 * gap,
                std::max(left.height(), right.height()) + 2 * gap, QImage::Format_RGB32);
    shot.fill(QColor(196, 204, 214));
    QPainter painter(&shot);
    painter.drawImage(gap, gap, left);
    painter.drawImage(left.width() + 2 * gap, gap, right);
    painter.end();
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}

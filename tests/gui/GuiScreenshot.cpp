// Drives the desktop program through one legend line as a user would, with
// a second one being picked and previewed up to the cursor, and writes a
// picture of both windows side by side, each under a title bar of
// its own caption (the picture is taken without a window manager).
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
    options.lockPath = folder.filePath("instance.lock");
    GuiSession session(options);
    if (!session.Open()) {
        std::cerr << "the tool window did not open\n";
        return 1;
    }
    ToolWindow& tool = session.Tool();
    if (!QTest::qWaitForWindowExposed(&tool)) {
        std::cerr << "the tool window was not shown\n";
        return 1;
    }
    // The second legend kind, as a curve through the points.
    tool.Model().SelectCombination(1);
    QTest::mouseClick(qobject_cast<QPushButton*>(tool.ControlWidget("optPolyLineType(2)")),
                      Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(tool.ControlWidget("cmdStart")), Qt::LeftButton);

    DrawingWindow& drawing = session.Drawing();
    drawing.resize(1000, 540);
    if (!QTest::qWaitForWindowExposed(&drawing)) {
        std::cerr << "the drawing window was not shown\n";
        return 1;
    }
    DrawingCanvas& canvas = *drawing.CurrentCanvas();
    drawing.SetSnapping(quillane::cad::SnapMode::Grid, 1.0);
    canvas.SetView(14, 1.5, 16);
    // One finished legend line, and a second one being picked: its legend
    // previewed faintly up to the cursor.
    ClickAt(canvas, -6, 2);
    ClickAt(canvas, 4, 9);
    ClickAt(canvas, 16, 6);
    ClickAt(canvas, 26, 11);
    DoubleClickAt(canvas, 34, 7);
    tool.Model().SelectCombination(0);
    ClickAt(canvas, -4, -7);
    ClickAt(canvas, 8, -4);
    MoveTo(canvas, 19.4, -8.6);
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

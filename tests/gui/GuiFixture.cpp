// Definitions and mouse input for the desktop program's tests.
#include "GuiFixture.h"

#include "app/gui/FontAliases.h"
#include "base/Cp932.h"
#include "tool/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <stdexcept>

namespace quillane::gui::testing {

// Gives the GUI tests a folder of CP932 definition files and turns drawing coordinates into mouse
// events on a canvas. SessionHome::Reset makes the folder, fills it through WriteDefinitions and
// points the program's options at it. The pointer functions all go through PixelOf, so an event
// lands on a whole pixel and can miss the asked drawing point by up to half a pixel each way.
void WriteCp932(const QString& path, const std::string& utf8)
{
    const auto bytes = Utf8ToCp932(utf8);
    QFile file(path);
    // The text is converted before the file is opened, so text that CP932 cannot hold throws
    // without leaving an empty file behind.
    if (!bytes || !file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    file.write(bytes->data(), static_cast<qint64>(bytes->size()));
}

namespace {

} // namespace

QImage Framed(QWidget& window)
{
    const QPixmap client = window.grab();
    // One pixel of frame at the left, right and bottom: a 1000 x 560 client gives 1002 x 585.
    QImage framed(client.width() + 2, client.height() + kFrameTitleHeight + 1,
                  QImage::Format_RGB32);
    framed.fill(QColor(70, 84, 104));
    QPainter painter(&framed);
    painter.drawPixmap(1, kFrameTitleHeight, client);
    painter.setPen(Qt::white);
    QFont font = window.font();
    font.setBold(true);
    painter.setFont(font);
    // "[*]" is Qt's placeholder for the modified mark, which has no place in a drawn caption.
    painter.drawText(QRect(8, 0, framed.width() - 16, kFrameTitleHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, window.windowTitle().remove("[*]"));
    return framed;
}

void InstallFontAliasesIn(const QTemporaryDir& config)
{
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    InstallFontAliases();
}

void WriteDefinitions(const QString& folder)
{
    const QDir data(QStringLiteral(QUILLANE_SOURCE_DIR "/data"));
    const QStringList shipped = data.entryList({"*.ini"}, QDir::Files);
    if (shipped.contains("Pattern.ini") && shipped.contains("Combination.ini")) {
        for (const QString& name : shipped) {
            // Left out of the copy, so the folder starts without it even when the data folder has
            // one.
            if (name != "ZudeVava.ini") {
                QFile::copy(data.filePath(name), folder + "/" + name);
            }
        }
        return;
    }
    // A triangle every 4 units with a centre line.
    WriteCp932(folder + "/Pattern.ini", "[三角]\r\nW1=300\r\nP1=0 0 150 200 300 0\r\n");
    // Two kinds, because a test selects the second row of the list.
    WriteCp932(folder + "/Combination.ini",
               "[試験凡例]\r\nC1=三角\r\nB1=100\r\nL1=1\r\n[二番目]\r\nC1=三角\r\n");
}

QPoint PixelOf(const DrawingCanvas& canvas, double x, double y)
{
    const QPointF p = canvas.ToScreen(x, y);
    return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
}

void ClickAt(DrawingCanvas& canvas, double x, double y)
{
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, PixelOf(canvas, x, y));
}

void DoubleClickAt(DrawingCanvas& canvas, double x, double y)
{
    // As Qt delivers a real one: press and release, then the second press
    // as the double-click (QTest's double-click on a widget is that last
    // event alone).
    const QPoint at = PixelOf(canvas, x, y);
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(&canvas, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, at);
}

void MoveTo(DrawingCanvas& canvas, double x, double y)
{
    const QPointF at = PixelOf(canvas, x, y);
    // Sent directly with no button down, so the canvas has handled the move when this returns.
    QMouseEvent move(QEvent::MouseMove, at, canvas.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
}

bool SessionHome::Reset()
{
    // Replacing the pointer also deletes the earlier folder and its contents.
    folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid()) {
        return false;
    }
    WriteDefinitions(folder->path());
    options = GuiOptions{};
    options.files = tool::ProgramFiles::InFolder(folder->path().toStdString());
    options.lockPath = File(QStringLiteral("instance.lock"));
    failures.clear();
    return true;
}

} // namespace quillane::gui::testing

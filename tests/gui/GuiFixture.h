// Shared by the desktop program's tests and its screenshot: a definitions
// folder to run against, and clicks at drawing coordinates.
#pragma once

#include "app/gui/DrawingCanvas.h"
#include "app/gui/GuiSession.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

class QWidget;

namespace quillane::gui::testing {

// Installs the program's font aliases into `config` rather than the user's
// configuration folder; before the QApplication is made.
void InstallFontAliasesIn(const QTemporaryDir& config);

// Fills `folder` with the shipped definition files (the repository's data/),
// or, while there are none, with a small legend kind of its own.
void WriteDefinitions(const QString& folder);
// Writes UTF-8 text to `path` in CP932, as the definition files are kept.
void WriteCp932(const QString& path, const std::string& utf8);

// A program folder of a test function's own: the definitions, the settings
// and the instance lock in a fresh temporary folder, the options that point
// the program at it, and the failures its windows report.
struct SessionHome {
    // Makes the folder and the options anew (a test's init()); false when
    // no temporary folder can be made.
    bool Reset();
    QString File(const QString& name) const { return folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> folder;
    GuiOptions options;
    QStringList failures;
};

// The widget pixel of drawing point (x, y).
QPoint PixelOf(const DrawingCanvas& canvas, double x, double y);

// The window's client area under a plain title bar of its caption, for the
// screenshots (which are taken without a window manager).
QImage Framed(QWidget& window);
// The height of that title bar.
inline constexpr int kFrameTitleHeight = 24;

void ClickAt(DrawingCanvas& canvas, double x, double y);
void DoubleClickAt(DrawingCanvas& canvas, double x, double y);
void MoveTo(DrawingCanvas& canvas, double x, double y);

} // namespace quillane::gui::testing

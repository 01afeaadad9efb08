// ファイル → 最近使ったファイル: the drawings last opened or saved, newest
// first, kept between runs with the window's other settings.
#include "app/gui/DrawingWindow.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace quillane::gui {

namespace {

const char* const kRecentKey = "Recent/Files";

} // namespace

void DrawingWindow::ReadRecentFiles()
{
    const QSettings kept(keptSettingsPath_, QSettings::IniFormat);
    recent_.clear();
    for (const QString& path : kept.value(kRecentKey).toStringList()) {
        if (!path.isEmpty() && !recent_.contains(path) && recent_.size() < kRecentFiles) {
            recent_ << path;
        }
    }
}

void DrawingWindow::NoteRecentFile(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    recent_.removeAll(absolute);
    recent_.prepend(absolute);
    while (recent_.size() > kRecentFiles) {
        recent_.removeLast();
    }
    if (!keptSettingsPath_.isEmpty()) {
        QSettings kept(keptSettingsPath_, QSettings::IniFormat);
        kept.setValue(kRecentKey, recent_);
    }
}

void DrawingWindow::BuildRecentMenu(QMenu& menu)
{
    menu.setObjectName("recentFiles");
    // Filled as it opens, so that it shows what the last open or save left.
    connect(&menu, &QMenu::aboutToShow, this, [this, &menu] {
        menu.clear();
        int number = 0;
        for (const QString& path : recent_) {
            ++number;
            QAction* entry = menu.addAction(
                QStringLiteral("&%1 %2").arg(number).arg(QDir::toNativeSeparators(path)), this,
                [this, path] { OpenFile(path); });
            entry->setData(path);
        }
        if (recent_.isEmpty()) {
            menu.addAction(QStringLiteral("(なし)"))->setEnabled(false);
        }
    });
}

} // namespace quillane::gui

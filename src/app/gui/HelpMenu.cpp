// The ヘルプ menu: the Japanese guide as installed with the program (or in
// the source tree of a build that is run where it was built), and the
// version.
#include "app/gui/DrawingWindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

namespace quillane::gui {

namespace {

// Where the guide's first page lies: installed, then beside the sources.
QStringList GuideCandidates()
{
    return {QStringLiteral(QUILLANE_GUIDE_DIR "/README.md"),
            QStringLiteral(QUILLANE_SOURCE_GUIDE_DIR "/README.md")};
}

} // namespace

QString DrawingWindow::VersionText()
{
    return QStringLiteral("Quillane %1").arg(QStringLiteral(QUILLANE_VERSION));
}

bool DrawingWindow::OpenGuide()
{
    for (const QString& page : GuideCandidates()) {
        if (QFileInfo::exists(page)) {
            const QUrl url = QUrl::fromLocalFile(page);
            if (openUrl_ ? openUrl_(url) : QDesktopServices::openUrl(url)) {
                return true;
            }
            Report(QStringLiteral("ガイド %1 を開くプログラムがありません。").arg(page));
            return false;
        }
    }
    Report(QStringLiteral("ガイドが見つかりません。次の場所を探しました。\n%1")
               .arg(GuideCandidates().join('\n')));
    return false;
}

void DrawingWindow::BuildHelpMenu(QMenu& help)
{
    QAction* guide =
        help.addAction(QStringLiteral("ガイド(&G)"), QKeySequence(Qt::Key_F1), this,
                       [this] { OpenGuide(); });
    guide->setObjectName("openGuide");
    guide->setShortcutContext(Qt::ApplicationShortcut);
    help.addAction(QStringLiteral("バージョン情報(&A)"), this, [this] {
            QMessageBox::about(this, QStringLiteral("Quillane について"),
                               QStringLiteral("%1\n保安林凡例を図面に引くプログラム").arg(VersionText()));
        })->setObjectName("aboutQuillane");
}

} // namespace quillane::gui

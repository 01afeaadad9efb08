// The ヘルプ menu: the Japanese guide in HTML as installed with the program
// (or as the build made it, for a program run where it was built), and the
// version.
#include "app/gui/DrawingWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

namespace quillane::gui {

QStringList DrawingWindow::GuideCandidates(const QString& programFolder)
{
    // Installed: share/quillane/guide beside the executable's bin folder,
    // wherever the package was unpacked. Then the build's own guide.
    return {QDir::cleanPath(programFolder + QStringLiteral("/" QUILLANE_GUIDE_FROM_BIN "/index.html")),
            QStringLiteral(QUILLANE_BUILD_GUIDE_DIR "/index.html")};
}

QString DrawingWindow::VersionText()
{
    return QStringLiteral("Quillane %1").arg(QStringLiteral(QUILLANE_VERSION));
}

bool DrawingWindow::OpenGuide()
{
    const QStringList candidates = guidePages_.isEmpty()
                                       ? GuideCandidates(QCoreApplication::applicationDirPath())
                                       : guidePages_;
    for (const QString& page : candidates) {
        if (QFileInfo::exists(page)) {
            const QUrl url = QUrl::fromLocalFile(page);
            if (openUrl_ ? openUrl_(url) : QDesktopServices::openUrl(url)) {
                return true;
            }
            Report(QStringLiteral("ガイド %1 を開くプログラムがありません。").arg(page));
            return false;
        }
    }
    Report(QStringLiteral("ガイド (HTML) が見つかりません。次の場所を探しました。\n%1\n"
                          "プログラムを入れ直すと、ガイドも入ります。")
               .arg(candidates.join('\n')));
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

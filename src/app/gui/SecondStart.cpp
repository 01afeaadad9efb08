// A second start of the desktop program: its files open in the copy that
// runs, and a file that does not exist is named there and to the second
// copy, which then fails.
#include "app/gui/GuiSession.h"

#include "base/Message.h"

#include <QFileInfo>
#include <QTimer>

namespace quillane::gui {

QString GuiSession::TakeHandedFiles(const QStringList& drawings, const QStringList& maps)
{
    QStringList missing;
    for (const QStringList* paths : {&drawings, &maps}) {
        for (const QString& path : *paths) {
            if (!QFileInfo::exists(path)) {
                missing << path;
            }
        }
    }
    // The second copy has its answer at once; what is opened or said here
    // follows, so that a question or a message of this copy does not keep
    // the second one waiting.
    if (!missing.isEmpty()) {
        QStringList lines;
        for (const QString& path : missing) {
            lines << QString::fromStdString(
                Placed(path.toStdString(), Message(MessageId::NoSuchFile)).Japanese());
        }
        QTimer::singleShot(0, this, [this, lines] {
            drawing_->Report(
                QStringLiteral("次のファイルがないため、何も開いていません。\n%1").arg(lines.join('\n')));
        });
        // The second copy says it on its terminal, in English.
        QString reason = QString::fromStdString(
            Placed(missing.first().toStdString(), Message(MessageId::NoSuchFile)).English());
        if (missing.size() > 1) {
            reason += QStringLiteral(" (and %1 more)").arg(missing.size() - 1);
        }
        return reason;
    }
    QTimer::singleShot(0, this, [this, drawings, maps] {
        for (const QString& path : drawings) {
            drawing_->OpenFile(path);
        }
        drawing_->AddMapsToShownDrawing(maps);
        if (drawing_->TabCount() > 0 && !drawing_->isVisible()) {
            drawingShown_ = true;
            drawing_->show();
        }
        BringToFront();
    });
    return {};
}

} // namespace quillane::gui

// Files dropped on the drawing window: drawings are opened as ファイル → 開く
// opens them, map files go beneath the drawing shown as reference maps.
#include "app/gui/DroppedFiles.h"

#include "app/gui/DrawingWindow.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace quillane::gui {

QStringList DroppedLocalFiles(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            return {};
        }
        files << url.toLocalFile();
    }
    return files;
}

namespace {

// The suffixes of the files read together with a file of `suffix`.
QStringList CompanionSuffixes(const QString& suffix)
{
    const QString main = suffix.toLower();
    if (main == "shp") {
        return {"shx", "dbf", "prj", "cpg", "sbn", "sbx", "qix", "fix", "qpj"};
    }
    if (main == "tif" || main == "tiff" || main == "png" || main == "jpg" || main == "jpeg") {
        // The world file: the suffix's first and last letters and a w, the
        // suffix and a w, or .wld.
        return {main.left(1) + main.right(1) + "w", main + "w", "wld", "prj", "ovr"};
    }
    return {};
}

} // namespace

QStringList WithoutCompanionFiles(const QStringList& paths)
{
    QStringList kept;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        bool companion = false;
        for (const QString& other : paths) {
            if (other == path) {
                continue;
            }
            const QFileInfo main(other);
            if (main.absolutePath() != file.absolutePath()) {
                continue;
            }
            const QString name = file.fileName().toLower();
            const QString mainName = main.fileName().toLower();
            if (name == mainName + ".aux.xml" || name == mainName + ".xml" ||
                (file.completeBaseName() == main.completeBaseName() &&
                 CompanionSuffixes(main.suffix()).contains(file.suffix().toLower()))) {
                companion = true;
                break;
            }
        }
        if (!companion) {
            kept << path;
        }
    }
    return kept;
}

bool DrawingWindow::IsDrawingFile(const QString& path)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    // The program writes its format first; a GeoJSON file says what it is
    // near its start. Anything else named .json is taken for a drawing, so
    // that a damaged drawing is named as such.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return true;
    }
    QByteArray head = file.read(64 * 1024);
    if (head.contains("\"quillane-drawing\"")) {
        return true;
    }
    head.replace(' ', "").replace('\t', "").replace('\n', "").replace('\r', "");
    return !(head.contains("\"type\":\"FeatureCollection\"") ||
             head.contains("\"type\":\"Feature\""));
}

void DrawingWindow::OpenDroppedFiles(const QStringList& paths)
{
    QStringList maps;
    for (const QString& path : WithoutCompanionFiles(paths)) {
        if (IsDrawingFile(path)) {
            OpenFile(path);
        } else {
            maps << path;
        }
    }
    AddMapsToShownDrawing(maps);
}

void DrawingWindow::AddMapsToShownDrawing(const QStringList& maps)
{
    if (maps.isEmpty()) {
        return;
    }
    // Maps go beneath the drawing shown (the one just opened, when a
    // drawing came with them), or beneath a new one.
    if (CurrentTab() == nullptr) {
        NewDrawing(DrawingSetup{QString(), lastScale_, lastUnit_});
    }
    AddMaps(maps);
}

void DrawingWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (DroppedLocalFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void DrawingWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (DroppedLocalFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void DrawingWindow::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedLocalFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop is over: the dragging program is not kept
    // waiting while the maps are read, nor by a message about them.
    QMetaObject::invokeMethod(
        this, [this, files] { OpenDroppedFiles(files); }, Qt::QueuedConnection);
}

} // namespace quillane::gui

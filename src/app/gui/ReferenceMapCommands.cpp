// The drawing window's reference maps: adding map files beneath the current
// drawing (each a step to undo), the problems of maps that cannot be shown,
// and the reference system in the status bar.
#include "app/gui/DrawingWindow.h"

#include "app/gui/GuiText.h"
#include "cad/ReferenceMaps.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QUndoStack>

namespace quillane::gui {

// A map put beneath a drawing, and the unit the drawing took from it: undo
// takes both away, redo reads the map again.
class DrawingWindow::AddedMap final : public QUndoCommand {
public:
    AddedMap(DrawingWindow& window, std::shared_ptr<cad::BuiltinDocument> document,
             std::size_t index, cad::DrawingUnit unitBefore)
        : QUndoCommand(QStringLiteral("参照図の追加")), window_(window),
          document_(std::move(document)), index_(index), unitBefore_(unitBefore),
          unitAfter_(document_->Units())
    {
    }

    void redo() override
    {
        if (!saved_) {
            return; // the first redo: it was added when it was pushed
        }
        document_->Maps().Restore(std::move(*saved_));
        saved_.reset();
        document_->SetUnits(unitAfter_);
        window_.MapsChanged(*document_);
        window_.DrawingChanged(*document_);
    }

    void undo() override
    {
        cad::ReferenceMaps& maps = document_->Maps();
        if (index_ >= maps.Count()) {
            return;
        }
        saved_ = maps.At(index_);
        saved_->data.reset();
        maps.Remove(index_);
        document_->SetUnits(unitBefore_);
        window_.MapsChanged(*document_);
        window_.DrawingChanged(*document_);
    }

private:
    DrawingWindow& window_;
    std::shared_ptr<cad::BuiltinDocument> document_;
    std::size_t index_;
    cad::DrawingUnit unitBefore_;
    cad::DrawingUnit unitAfter_;
    std::optional<cad::ReferenceMap> saved_;
};

namespace {

QString MapFileFilter()
{
    return QStringLiteral(
        "地図 (*.dxf *.gpkg *.shp *.geojson *.json *.kml *.gml *.tif *.tiff *.jpg *.jpeg "
        "*.png);;DXF (*.dxf);;GIS ベクタ (*.gpkg *.shp *.geojson *.kml *.gml);;"
        "画像 (*.tif *.tiff *.jpg *.jpeg *.png);;すべてのファイル (*)");
}

} // namespace

void DrawingWindow::AskForMaps()
{
    if (CurrentTab() == nullptr) {
        NewDrawing(DrawingSetup{QString(), lastScale_});
    }
    const QStringList paths = QFileDialog::getOpenFileNames(this, QStringLiteral("参照図を開く"),
                                                            QString(), MapFileFilter());
    if (!paths.isEmpty()) {
        AddMaps(paths);
    }
}

std::optional<maps::MapError> DrawingWindow::AddMap(const QString& path)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr) {
        return maps::MapError(maps::MapProblem::Unreadable, path.toStdString(),
                              "no drawing is open");
    }
    cad::BuiltinDocument& document = *tab->document;
    cad::ReferenceMaps& maps = document.Maps();
    const bool first = maps.Count() == 0;
    const bool hadCrs = !maps.Crs().Empty();
    const cad::DrawingUnit unitBefore = document.Units();
    try {
        const cad::ReferenceMap& added = maps.Add(path.toStdString());
        // A drawing with nothing in it yet is drawn in the unit of the system
        // it takes from this map (metres for a plane rectangular zone); one
        // that has lines keeps its unit, and the user is told when they
        // differ.
        const maps::MapCrs& crs = added.data->crs;
        const auto unit = cad::UnitOfCrs(crs);
        if (unit && *unit != unitBefore) {
            if (!hadCrs && !maps.Crs().Empty() && document.Primitives().Count() == 0) {
                document.SetUnits(*unit);
            } else {
                const std::string_view own = cad::UnitName(unitBefore);
                const std::string_view its = cad::UnitName(*unit);
                ShowMessage(QStringLiteral("参照図の座標の単位 (%1) は図面の単位 (%2) と違います。")
                                .arg(Utf8Text(its), Utf8Text(own)),
                            8000);
            }
        }
    } catch (const maps::MapError& error) {
        return error;
    } catch (const host::HostError& error) {
        // A unit the drawing's scale cannot be reported in: the map stays,
        // the unit does not change.
        ShowMessage(Utf8Text(error.what()), 8000);
    }
    tab->undo->push(new AddedMap(*this, tab->document, maps.Count() - 1, unitBefore));
    MapsChanged(document);
    DrawingChanged(document);
    // The first map is what the user wants to see.
    if (first) {
        tab->canvas->FitToDrawing();
    }
    return std::nullopt;
}

bool DrawingWindow::AddMaps(const QStringList& paths)
{
    QStringList problems;
    for (const QString& path : paths) {
        if (const auto problem = AddMap(path)) {
            problems << Utf8Text(problem->JapaneseText());
        }
    }
    if (!problems.isEmpty()) {
        Report(QStringLiteral("参照図を開けませんでした。図面は変わっていません。\n%1")
                   .arg(problems.join('\n')));
    }
    return problems.isEmpty();
}

void DrawingWindow::ReportMissingMaps(const cad::BuiltinDocument& document, const QString& path)
{
    const std::vector<maps::MapError> problems = document.Maps().Problems();
    if (problems.empty()) {
        return;
    }
    QStringList lines;
    for (const maps::MapError& problem : problems) {
        lines << Utf8Text(problem.JapaneseText());
    }
    Report(
        QStringLiteral("%1 の参照図のうち %2 件を表示できません。図面はそのまま開いています。\n%3")
            .arg(QFileInfo(path).fileName())
            .arg(problems.size())
            .arg(lines.join('\n')));
}

void DrawingWindow::MapsChanged(const cad::BuiltinDocument& document)
{
    if (Tab* tab = TabOf(&document)) {
        tab->canvas->MapsChanged();
    }
    RefreshCrs();
    emit mapsChanged();
}

void DrawingWindow::RefreshCrs()
{
    const Tab* tab = CurrentTab();
    const std::string& name =
        tab != nullptr ? std::as_const(*tab->document).Maps().Crs().name : std::string();
    crs_->setText(name.empty() ? QString() : QStringLiteral("座標系 %1").arg(Utf8Text(name)));
}

QString DrawingWindow::CrsShown() const
{
    return crs_->text();
}

} // namespace quillane::gui

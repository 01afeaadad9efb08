// The drawing window's reference maps: adding map files beneath the current
// drawing (each a step to undo), the problems of maps that cannot be shown,
// and the reference system in the status bar.
#include "app/gui/DrawingWindow.h"

#include "app/gui/GuiText.h"
#include "base/Message.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QUndoStack>

#include <algorithm>

namespace quillane::gui {

// A map put beneath a drawing, and the unit the drawing took from it: undo
// takes both away, redo puts them back.
class DrawingWindow::AddedMap final : public QUndoCommand {
public:
    AddedMap(DrawingWindow& window, std::shared_ptr<cad::BuiltinDocument> document,
             std::size_t index, cad::DrawingUnit unitBefore, QUndoCommand* together = nullptr)
        : QUndoCommand(QStringLiteral("参照図の追加"), together), window_(window),
          document_(std::move(document)), index_(index), unitBefore_(unitBefore),
          unitAfter_(document_->Units())
    {
    }

    void redo() override
    {
        if (!saved_) {
            return; // the first redo: it was added when it was pushed
        }
        // The map as it was read when it was added: put back in its place.
        document_->Maps().Insert(std::min(index_, document_->Maps().Count()), std::move(*saved_));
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
        saved_ = maps.Remove(index_);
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
    std::vector<maps::MapError> problems = AddMapsAsOneStep({path});
    if (problems.empty()) {
        return std::nullopt;
    }
    return std::move(problems.front());
}

std::optional<maps::MapError> DrawingWindow::AddMapTo(Tab& tab, const QString& path,
                                                     QUndoCommand& step)
{
    cad::BuiltinDocument& document = *tab.document;
    cad::ReferenceMaps& maps = document.Maps();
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
                // In metres its scale is asked once the maps are in.
                askMapScale_ = *unit == cad::DrawingUnit::Metre;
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
        ShowMessage(QString::fromStdString(JapaneseOf(error)), 8000);
    }
    // A picture goes in beneath the line maps (above the other pictures);
    // the user may move it up.
    std::size_t at = maps.Count() - 1;
    const cad::ReferenceMap& added = maps.At(at);
    if (added.data && added.data->kind == maps::MapKind::Raster) {
        while (at > 0 && maps.At(at - 1).data &&
               maps.At(at - 1).data->kind != maps::MapKind::Raster) {
            --at;
        }
        maps.Move(maps.Count() - 1, at);
    }
    new AddedMap(*this, tab.document, at, unitBefore, &step);
    return std::nullopt;
}

std::vector<maps::MapError> DrawingWindow::AddMapsAsOneStep(const QStringList& paths)
{
    std::vector<maps::MapError> problems;
    Tab* tab = CurrentTab();
    if (tab == nullptr) {
        for (const QString& path : paths) {
            problems.emplace_back(maps::MapProblem::Unreadable, path.toStdString(),
                                  "no drawing is open");
        }
        return problems;
    }
    cad::BuiltinDocument& document = *tab->document;
    const bool first = document.Maps().Count() == 0;
    // The maps that could be read, each read whole before it is added, are
    // one step: undo takes them all away again.
    auto step = std::make_unique<QUndoCommand>();
    for (const QString& path : paths) {
        if (auto problem = AddMapTo(*tab, path, *step)) {
            problems.push_back(std::move(*problem));
        }
    }
    const int added = step->childCount();
    if (added == 0) {
        return problems;
    }
    if (added == 1) {
        step->setText(step->child(0)->text());
    } else {
        step->setText(QStringLiteral("参照図の追加 (%1 件)").arg(added));
    }
    if (askMapScale_) {
        askMapScale_ = false;
        AskMapScale(*tab, *step);
    }
    // Pushed after the maps went in: its first redo does nothing for them
    // (and sets the scale asked).
    tab->undo->push(step.release());
    MapsChanged(document);
    DrawingChanged(document);
    // The first map is what the user wants to see.
    if (first) {
        tab->canvas->FitToDrawing();
    }
    return problems;
}

bool DrawingWindow::AddMaps(const QStringList& paths)
{
    const std::vector<maps::MapError> problems = AddMapsAsOneStep(paths);
    if (!problems.empty()) {
        QStringList lines;
        for (const maps::MapError& problem : problems) {
            lines << Utf8Text(problem.JapaneseText());
        }
        const auto added = paths.size() - static_cast<qsizetype>(problems.size());
        Report(added == 0
                   ? QStringLiteral("参照図を開けませんでした。図面は変わっていません。\n%1")
                         .arg(lines.join('\n'))
                   : QStringLiteral("次の参照図を開けませんでした。ほかの %1 件は追加しました。\n%2")
                         .arg(added)
                         .arg(lines.join('\n')));
    }
    return problems.empty();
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
    coordinates_->SetOrder(AxisOrderShown());
}

QString DrawingWindow::CrsShown() const
{
    return crs_->text();
}

} // namespace quillane::gui

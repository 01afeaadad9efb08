// The drawing window's layers: the layers panel kept to the current drawing,
// drawing layers shown and hidden (a view of the drawing, nothing to save)
// and the reference maps' visibility, opacity, order and removal (kept in
// the drawing, so each change is a step to undo).
#include "app/gui/DrawingWindow.h"

#include "app/gui/GuiText.h"
#include "app/gui/LayersPanel.h"
#include "cad/refmaps/ReferenceMaps.h"
#include "maps/MapReader.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QUndoStack>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

namespace quillane::gui {

// A change to a drawing's reference maps as the panel asks for it: `apply`
// with the new value, `revert` with the old. Opacity changes of one map in a
// row are one step.
class DrawingWindow::MapSetting final : public QUndoCommand {
public:
    using Change = std::function<void(cad::ReferenceMaps&)>;
    // A negative `mergeKey` keeps the change a step of its own; zero or more lets it join the step
    // before it with the same key. `apply` and `revert` run again on each redo and undo, so they
    // must hold copies of what they need.
    MapSetting(DrawingWindow& window, std::shared_ptr<cad::BuiltinDocument> document,
               const QString& text, Change apply, Change revert, int mergeKey = -1)
        : QUndoCommand(text), window_(window), document_(std::move(document)),
          apply_(std::move(apply)), revert_(std::move(revert)), mergeKey_(mergeKey)
    {
    }

    // Qt offers mergeWith() only a command with the same id, and -1 stands for no merging at all.
    int id() const override { return mergeKey_ < 0 ? -1 : 2; }
    bool mergeWith(const QUndoCommand* other) override
    {
        // The cast rests on the id alone, so no other kind of command on the same stack may use 2.
        const auto* next = static_cast<const MapSetting*>(other);
        if (next->document_ != document_ || next->mergeKey_ != mergeKey_) {
            return false;
        }
        // Only `apply_` is taken over; `revert_` stays that of the first change. Opacity set from
        // 1.0 to 0.8 and then to 0.5 is one step: redo gives 0.5, undo gives 1.0.
        apply_ = next->apply_;
        return true;
    }
    // QUndoStack::push() calls this at once, so pushing the command is what makes the change.
    void redo() override { Run(apply_); }
    void undo() override { Run(revert_); }

private:
    void Run(const Change& change)
    {
        try {
            change(document_->Maps());
        } catch (const std::out_of_range&) {
            // The map went away in the meantime (an undone addition).
        }
        // Reached after a change that found no map too, so the window is told in both cases.
        window_.MapsChanged(*document_);
    }

    // A plain reference: the window has to outlive the undo stack that holds this command.
    DrawingWindow& window_;
    std::shared_ptr<cad::BuiltinDocument> document_;
    Change apply_;
    Change revert_;
    int mergeKey_;
};

// A map taken away from a drawing: undo puts the same entry (the map as it
// was read, its layers' visibility, its opacity) back in its place.
class DrawingWindow::RemovedMap final : public QUndoCommand {
public:
    RemovedMap(DrawingWindow& window, std::shared_ptr<cad::BuiltinDocument> document,
               std::size_t index, const QString& name)
        : QUndoCommand(QStringLiteral("参照図を外す %1").arg(name)), window_(window),
          document_(std::move(document)), index_(index)
    {
    }

    // Moves the entry out of the drawing into `removed_`. With an index past the end nothing is
    // taken, and undo() then has nothing to put back.
    void redo() override
    {
        cad::ReferenceMaps& maps = document_->Maps();
        if (index_ >= maps.Count()) {
            return;
        }
        removed_ = maps.Remove(index_);
        window_.MapsChanged(*document_);
    }

    void undo() override
    {
        if (!removed_) {
            return;
        }
        cad::ReferenceMaps& maps = document_->Maps();
        // The index is held to the end of the list in case it has become shorter: index 3 with 2
        // maps left goes in at 2.
        maps.Insert(std::min(index_, maps.Count()), std::move(*removed_));
        // An optional that was moved from still counts as filled; without the reset a second undo
        // would insert an emptied entry.
        removed_.reset();
        window_.MapsChanged(*document_);
    }

private:
    DrawingWindow& window_;
    std::shared_ptr<cad::BuiltinDocument> document_;
    std::size_t index_;
    std::optional<cad::ReferenceMap> removed_;
};

// Creates the panel and ties its signals to the window's methods. The panel only asks; the window
// changes the drawing, and mapsChanged brings the panel up to date. Layers() may be called only
// after this.
void DrawingWindow::BuildLayersPanel(QMenu& view)
{
    layers_ = new LayersPanel(this);
    addDockWidget(Qt::RightDockWidgetArea, layers_);
    // Wide enough for a map's name, its counts and a picture's opacity.
    resizeDocks({layers_}, {330}, Qt::Horizontal);
    QAction* toggle = layers_->toggleViewAction();
    toggle->setText(QStringLiteral("レイヤーパネル(&L)"));
    view.addSeparator();
    view.addAction(toggle);
    // RefreshSoon rather than Refresh: a rebuild deletes the rows and opacity boxes, one of which
    // may still be sending the signal that led here.
    connect(this, &DrawingWindow::mapsChanged, layers_, &LayersPanel::RefreshSoon);
    connect(layers_, &LayersPanel::drawingLayerShown, this,
            [this](std::int32_t number, bool shown) { ShowDrawingLayer(number, shown); });
    // A check box has two states, so the old value is simply the opposite of the new one.
    connect(layers_, &LayersPanel::mapShown, this, [this](std::size_t map, bool shown) {
        ChangeMap(
            shown ? QStringLiteral("参照図の表示") : QStringLiteral("参照図を隠す"),
            [=](cad::ReferenceMaps& maps) { maps.SetVisible(map, shown); },
            [=](cad::ReferenceMaps& maps) { maps.SetVisible(map, !shown); });
    });
    connect(layers_, &LayersPanel::mapLayerShown, this,
            [this](std::size_t map, const QString& layer, bool shown) {
                // Copied, as the lambdas live on in the undo stack long after the signal's
                // arguments are gone.
                const std::string name = layer.toStdString();
                ChangeMap(
                    shown ? QStringLiteral("参照図レイヤーの表示")
                          : QStringLiteral("参照図レイヤーを隠す"),
                    [=](cad::ReferenceMaps& maps) { maps.SetLayerVisible(map, name, shown); },
                    [=](cad::ReferenceMaps& maps) { maps.SetLayerVisible(map, name, !shown); });
            });
    connect(layers_, &LayersPanel::mapOpacityChosen, this,
            [this](std::size_t map, double opacity) { SetMapOpacity(map, opacity); });
    connect(layers_, &LayersPanel::mapMoved, this,
            [this](std::size_t from, std::size_t to) { MoveMap(from, to); });
    connect(layers_, &LayersPanel::mapRemoved, this, [this](std::size_t map) { RemoveMap(map); });
    connect(layers_, &LayersPanel::mapLayerKindFieldRequested, this,
            [this](std::size_t map, const QString& layer) { AskForKindField(map, layer); });
    connect(layers_, &LayersPanel::mapLayerSideRequested, this,
            [this](std::size_t map, const QString& layer) { AskForSide(map, layer); });
    connect(layers_, &LayersPanel::mapLayerLookRequested, this,
            [this](std::size_t map, const QString& layer) { AskForLayerLook(map, layer, 0); });
    // Without a map, the number says which layer is meant; the calls for a map's layer pass 0
    // there.
    connect(layers_, &LayersPanel::drawingLayerLookRequested, this,
            [this](std::int32_t number) { AskForLayerLook(std::nullopt, QString(), number); });
    // Once the drop is over, as a drop on the window itself.
    connect(layers_, &LayersPanel::filesDropped, this,
            [this](const QStringList& paths) { OpenDroppedFiles(paths); }, Qt::QueuedConnection);
}

LayersPanel& DrawingWindow::Layers() const
{
    return *layers_;
}

// Goes straight to the document and not through the undo stack, so the canvas has to be asked to
// repaint here.
void DrawingWindow::ShowDrawingLayer(std::int32_t number, bool shown)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr) {
        return;
    }
    tab->document->SetLayerShown(number, shown);
    tab->canvas->update();
}

// Returns false, with no step made, if no drawing is open or `apply` throws std::out_of_range.
// `revert` must undo `apply` exactly, as both are run here before the step is pushed.
bool DrawingWindow::ChangeMap(const QString& text, std::function<void(cad::ReferenceMaps&)> apply,
                              std::function<void(cad::ReferenceMaps&)> revert, int mergeKey)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr) {
        return false;
    }
    // Tried before it is pushed: a change the maps refuse is no step.
    try {
        apply(tab->document->Maps());
    } catch (const std::out_of_range&) {
        return false;
    }
    // The trial is taken back because push() runs `apply` again: a move, for one, would otherwise
    // start from an order already changed.
    revert(tab->document->Maps());
    tab->undo->push(
        new MapSetting(*this, tab->document, text, std::move(apply), std::move(revert), mergeKey));
    return true;
}

// `opacity` is a fraction, 1.0 for 100 %. Setting the value the map already has counts as success
// but makes no step.
bool DrawingWindow::SetMapOpacity(std::size_t map, double opacity)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || map >= tab->document->Maps().Count()) {
        return false;
    }
    // Read before the change, as the value undo returns to.
    const double old = tab->document->Maps().At(map).opacity;
    if (old == opacity) {
        return true;
    }
    return ChangeMap(
        QStringLiteral("参照図の不透明度"),
        [=](cad::ReferenceMaps& maps) { maps.SetOpacity(map, opacity); },
        [=](cad::ReferenceMaps& maps) { maps.SetOpacity(map, old); }, static_cast<int>(map));
}

bool DrawingWindow::SetMapLayerKindField(std::size_t map, const QString& layer,
                                         const QString& field)
{
    const auto* found = CurrentMapLayer(map, layer);
    if (found == nullptr) {
        return false;
    }
    // Copies, since `found` points into the drawing's own entry, which the change alters.
    const std::string name = layer.toStdString();
    const std::string old = found->kindField;
    const std::string chosen = field.toStdString();
    if (old == chosen) {
        return true;
    }
    return ChangeMap(
        QStringLiteral("凡例の種類の属性"),
        [=](cad::ReferenceMaps& maps) { maps.SetLayerKindField(map, name, chosen); },
        [=](cad::ReferenceMaps& maps) { maps.SetLayerKindField(map, name, old); },
        static_cast<int>(map));
}

void DrawingWindow::AskForKindField(std::size_t map, const QString& layer)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || map >= tab->document->Maps().Count()) {
        return;
    }
    QStringList fields{QStringLiteral("(なし)")};
    // The names are read from the map's file, which may have gone or become unreadable since; the
    // user is then told and nothing changes.
    try {
        for (const auto& name :
             maps::FieldNamesOf(tab->document->Maps().At(map).path, layer.toStdString())) {
            fields << QString::fromStdString(name);
        }
    } catch (const maps::MapError& error) {
        Report(QString::fromStdString(error.JapaneseText()));
        return;
    }
    bool chosen = false;
    // The list is not editable, so the answer is one of `fields`; it starts on the first entry,
    // "none".
    const QString field = QInputDialog::getItem(
        this, QStringLiteral("凡例の種類の属性"),
        QStringLiteral("レイヤー「%1」の地物の凡例の種類を表す属性:").arg(layer), fields, 0,
        false, &chosen);
    if (!chosen) {
        return;
    }
    const bool none = field == fields.front();
    // True for an unchanged field as well, so choosing the same field again still leads on to the
    // question about its kinds. Choosing none clears the kind map along with the field.
    if (SetMapLayerKindField(map, layer, none ? QString() : field)) {
        if (none) {
            SetMapLayerKindMap(map, layer, QString());
        } else {
            AskForKindMap(map, layer);
        }
    }
}

// Indices are not checked here: if Move throws std::out_of_range, the trial in ChangeMap turns it
// into false.
bool DrawingWindow::MoveMap(std::size_t from, std::size_t to)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || from == to) {
        return false;
    }
    // A higher index is drawn later and listed higher, so a move from 1 to 2 is a move up.
    return ChangeMap(
        to > from ? QStringLiteral("参照図を上へ") : QStringLiteral("参照図を下へ"),
        [=](cad::ReferenceMaps& maps) { maps.Move(from, to); },
        [=](cad::ReferenceMaps& maps) { maps.Move(to, from); });
}

// Uses a command of its own instead of ChangeMap, because undo needs the removed entry itself and
// not just an old value.
bool DrawingWindow::RemoveMap(std::size_t map)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || map >= tab->document->Maps().Count()) {
        return false;
    }
    // The name is taken first: push() runs redo(), which removes the entry it is read from.
    const QString name =
        QFileInfo(Utf8Text(std::as_const(*tab->document).Maps().At(map).path)).fileName();
    tab->undo->push(new RemovedMap(*this, tab->document, map, name));
    return true;
}

} // namespace quillane::gui

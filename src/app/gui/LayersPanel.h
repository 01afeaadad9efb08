// The layers panel of the drawing window (a dock): the current drawing's
// layers (number, name, how many primitives, shown) and its reference maps
// with their layers (file, where it comes from, shown, a raster's opacity).
// It shows what the model holds and says what the user changed; the window
// carries the changes out. The maps are listed top first, as they are drawn
// over each other: the user moves a map up or down (buttons, dragging it in
// the list) and removes one (button, Delete, its context menu).
#pragma once

#include "cad/model/BuiltinHost.h"

#include <QDockWidget>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillane::gui {

class LayersPanel final : public QDockWidget {
    Q_OBJECT

public:
    explicit LayersPanel(QWidget* parent = nullptr);

    // Shows `document` (none: nothing) as it is now.
    void Show(std::shared_ptr<const cad::BuiltinDocument> document);
    // Shows the same drawing again, after a change: at once, or once the
    // event that caused the change (a click in the panel) is over.
    void Refresh();
    void RefreshSoon();

    QTreeWidget& Tree() const;
    QTreeWidgetItem* DrawingLayerItem(std::int32_t number) const;
    QTreeWidgetItem* MapItem(std::size_t map) const;
    QTreeWidgetItem* MapLayerItem(std::size_t map, const QString& layer) const;
    // The opacity of a raster map in per cent; none for a vector map.
    QSpinBox* OpacityBox(std::size_t map) const;

    // The map chosen in the list (its row, not one of its layers); none
    // while no map is.
    std::optional<std::size_t> CurrentMap() const;
    void SetCurrentMap(std::size_t map);
    // What is done to the chosen map: up (drawn over one more map), down,
    // away (Delete). Enabled while they can be done.
    QAction& MoveUpAction() const { return *moveUp_; }
    QAction& MoveDownAction() const { return *moveDown_; }
    QAction& RemoveAction() const { return *remove_; }
    // The context menu of a row: the map's commands for a map, none else.
    std::unique_ptr<QMenu> MenuFor(QTreeWidgetItem* item);
    // A map dragged in the list and let go at `item` of it, above or below
    // it: the map's new position in the drawing order, none when the place
    // is no place for it (the drawing's layers) or it stays where it is.
    std::optional<std::size_t> DropPosition(std::size_t map, const QTreeWidgetItem* item,
                                            bool below) const;

signals:
    void drawingLayerShown(std::int32_t number, bool shown);
    void mapShown(std::size_t map, bool shown);
    void mapLayerShown(std::size_t map, const QString& layer, bool shown);
    void mapOpacityChosen(std::size_t map, double opacity);
    void mapMoved(std::size_t from, std::size_t to);
    void mapRemoved(std::size_t map);
    // The user asks to choose the attribute that gives a map layer's kinds.
    void mapLayerKindFieldRequested(std::size_t map, const QString& layer);
    // ... and the side of its areas that a legend along one goes on.
    void mapLayerSideRequested(std::size_t map, const QString& layer);
    // The user asks to choose a layer's colour and width on screen.
    void mapLayerLookRequested(std::size_t map, const QString& layer);
    void drawingLayerLookRequested(std::int32_t number);
    // Files dropped on the panel while it floats as a window of its own
    // (docked, the drawing window takes them).
    void filesDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class MapTree;
    void ItemChanged(QTreeWidgetItem* item);
    void RefreshActions();
    void Move(std::size_t from, std::size_t to);
    std::size_t MapCount() const;
    // What the current item is, to choose it again once the list is filled
    // afresh.
    struct Choice {
        int kind = 0;
        std::size_t map = 0;
        QVariant key;
    };
    std::optional<Choice> ChoiceOf(const QTreeWidgetItem* item) const;
    void Choose(const Choice& choice);

    MapTree* tree_ = nullptr;
    QAction* moveUp_ = nullptr;
    QAction* moveDown_ = nullptr;
    QAction* remove_ = nullptr;
    // What to choose at the next refresh in place of the current item.
    std::optional<Choice> chooseNext_;
    QTreeWidgetItem* drawingRoot_ = nullptr;
    QTreeWidgetItem* mapsRoot_ = nullptr;
    std::shared_ptr<const cad::BuiltinDocument> document_;
    bool filling_ = false;
    bool refreshPending_ = false;
};

} // namespace quillane::gui

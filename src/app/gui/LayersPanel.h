// The layers panel of the drawing window (a dock): the current drawing's
// layers (number, name, how many primitives, shown) and its reference maps
// with their layers (file, where it comes from, shown, a raster's opacity).
// It shows what the model holds and says what the user changed; the window
// carries the changes out.
#pragma once

#include "cad/BuiltinHost.h"

#include <QDockWidget>

#include <cstdint>
#include <memory>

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

    QTreeWidget& Tree() const { return *tree_; }
    QTreeWidgetItem* DrawingLayerItem(std::int32_t number) const;
    QTreeWidgetItem* MapItem(std::size_t map) const;
    QTreeWidgetItem* MapLayerItem(std::size_t map, const QString& layer) const;
    // The opacity of a raster map in per cent; none for a vector map.
    QSpinBox* OpacityBox(std::size_t map) const;

signals:
    void drawingLayerShown(std::int32_t number, bool shown);
    void mapShown(std::size_t map, bool shown);
    void mapLayerShown(std::size_t map, const QString& layer, bool shown);
    void mapOpacityChosen(std::size_t map, double opacity);

private:
    void ItemChanged(QTreeWidgetItem* item);

    QTreeWidget* tree_ = nullptr;
    QTreeWidgetItem* drawingRoot_ = nullptr;
    QTreeWidgetItem* mapsRoot_ = nullptr;
    std::shared_ptr<const cad::BuiltinDocument> document_;
    bool filling_ = false;
    bool refreshPending_ = false;
};

} // namespace quillane::gui

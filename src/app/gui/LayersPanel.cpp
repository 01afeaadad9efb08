// The drawing window's layers panel.
#include "app/gui/LayersPanel.h"

#include "app/gui/DroppedFiles.h"
#include "app/gui/GuiText.h"
#include "cad/primitives/DrawingWalk.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <QAction>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <map>

namespace quillane::gui {

namespace {

// The opacity before the source, whose text is long: it stays in view.
enum Column { kName, kNumber, kCount, kOpacity, kSource, kColumns };

// What an item stands for.
enum Role { kKind = Qt::UserRole, kMapIndex, kLayerKey };
// Starts at 1, so that 0, which an item without this data gives, marks the two headings as
// standing for nothing.
enum Kind { kDrawingLayer = 1, kMap, kMapLayer };

// The primitives on each layer: a group counts once, on the layer of its
// first member.
std::map<std::int32_t, int> PrimitivesPerLayer(const host::HostPrimitives& primitives)
{
    // Layers without primitives are missing here; Refresh adds those that have a name.
    std::map<std::int32_t, int> counts;
    for (std::int32_t i = 0; i < primitives.Count(); ++i) {
        // Reset for each top-level primitive. A group with leaves on layers 2, 2 and 3 adds one to
        // layer 2 and nothing to layer 3.
        bool counted = false;
        cad::ForEachLeaf(*primitives.Item(i), [&](const host::HostPrimitive& leaf) {
            if (!counted) {
                ++counts[leaf.Layer()];
                counted = true;
            }
        });
    }
    return counts;
}

// A problem comes before everything else; a map with neither problem nor data gives an empty text.
// Otherwise the driver and the reference system are named, with an arrow to the system the map was
// transformed to, if there is one.
QString SourceOf(const cad::ReferenceMap& map)
{
    if (map.problem) {
        return QStringLiteral("開けません: %1")
            .arg(Utf8Text(maps::JapaneseReason(map.problem->Problem())));
    }
    if (!map.data) {
        return {};
    }
    QString source = Utf8Text(map.data->driver);
    source += QStringLiteral(" · ");
    source +=
        map.data->crs.name.empty() ? QStringLiteral("座標系なし") : Utf8Text(map.data->crs.name);
    if (!map.data->transformedTo.name.empty()) {
        source += QStringLiteral(" → %1").arg(Utf8Text(map.data->transformedTo.name));
    }
    return source;
}

// What a map dragged within the list carries: its index.
constexpr char kMapMime[] = "application/x-quillane-reference-map";

} // namespace

// The list: a map row is dragged to another place among the maps; files
// dragged in from outside are for the window, not for the list.
class LayersPanel::MapTree final : public QTreeWidget {
public:
    // Qt's own drag and drop is used for the gestures and the drop indicator only; startDrag and
    // dropEvent are replaced so that Qt does not move rows by itself.
    MapTree(LayersPanel& panel, QWidget* parent) : QTreeWidget(parent), panel_(panel)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
    }

protected:
    // The base class checks a drag against this type, so its handlers take up map rows and nothing
    // else.
    QStringList mimeTypes() const override { return {QString::fromLatin1(kMapMime)}; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    // Gives null unless exactly one map row is dragged; startDrag takes null as "no drag".
    // Headings, drawing layers and a map's layers therefore stay where they are.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        const auto choice = items.size() == 1 ? panel_.ChoiceOf(items.front()) : std::nullopt;
        if (!choice || choice->kind != kMap) {
            return nullptr;
        }
        auto* data = new QMimeData;
        data->setData(kMapMime, QByteArray::number(static_cast<qulonglong>(choice->map)));
        return data;
    }

    // The list changes itself only through the panel, once the drawing's
    // maps have moved: the drag's outcome leaves the rows alone.
    void startDrag(Qt::DropActions) override
    {
        // The current item may be null; ChoiceOf then gives no choice and no drag begins.
        QMimeData* data = mimeData({currentItem()});
        if (data == nullptr) {
            return;
        }
        // The drag takes over the data, and Qt deletes the drag itself when it is finished. The
        // result of exec() is not used: the base class would remove the dragged row after a move.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!event->mimeData()->hasFormat(kMapMime)) {
            event->ignore(); // map or drawing files: the window takes them
            return;
        }
        QTreeWidget::dragEnterEvent(event);
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!event->mimeData()->hasFormat(kMapMime)) {
            event->ignore();
            return;
        }
        // Must come before Target(), which reads the indicator position this call works out. The
        // base class's own verdict on the event is then replaced by that of Target().
        QTreeWidget::dragMoveEvent(event); // shows where it would go
        if (Target(*event)) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

    // The base class is not called, as it would change the rows itself. What it would tidy up at
    // the end of a drag (scrolling, state, drawn indicator) is done here, for a refused drop too.
    void dropEvent(QDropEvent* event) override
    {
        const auto from = From(*event);
        const auto to = Target(*event);
        stopAutoScroll();
        setState(NoState);
        viewport()->update();
        if (!from || !to) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // Only asks for the move; the rows follow when the panel is rebuilt.
        panel_.Move(*from, *to);
    }

private:
    // Data of another type reads as empty, which is not a number, and so gives no map.
    static std::optional<std::size_t> From(const QDropEvent& event)
    {
        bool ok = false;
        const qulonglong map = event.mimeData()->data(kMapMime).toULongLong(&ok);
        return ok ? std::optional<std::size_t>(map) : std::nullopt;
    }

    // The index the dragged map would get, or nothing where it can't be let go. Used both while
    // dragging and at the drop, so the two agree.
    std::optional<std::size_t> Target(const QDropEvent& event) const
    {
        const auto from = From(event);
        if (!from) {
            return std::nullopt;
        }
        const QTreeWidgetItem* item = itemAt(event.position().toPoint());
        // Anything but "above" counts as below. Empty space under the rows has no item, which
        // DropPosition refuses.
        return panel_.DropPosition(*from, item, dropIndicatorPosition() != AboveItem);
    }

    LayersPanel& panel_;
};

LayersPanel::LayersPanel(QWidget* parent) : QDockWidget(QStringLiteral("レイヤー"), parent)
{
    setObjectName("layersPanel");
    setAcceptDrops(true);
    auto* content = new QWidget(this);
    tree_ = new MapTree(*this, content);
    tree_->setObjectName("layers");
    tree_->setColumnCount(kColumns);
    tree_->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("番号"),
                            QStringLiteral("図形数"), QStringLiteral("不透明度"),
                            QStringLiteral("出典")});
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The check boxes are in the name column, so changes of other columns are of no interest.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == kName) {
            ItemChanged(item);
        }
    });

    // What is done to the chosen map, as buttons under the list, in the
    // context menu and (removing) on the Delete key.
    moveUp_ = new QAction(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("上へ"), this);
    moveUp_->setObjectName("mapUp");
    moveUp_->setToolTip(QStringLiteral("選んだ参照図を一つ上へ (手前に描きます)"));
    moveDown_ =
        new QAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("下へ"), this);
    moveDown_->setObjectName("mapDown");
    moveDown_->setToolTip(QStringLiteral("選んだ参照図を一つ下へ (奥に描きます)"));
    remove_ = new QAction(style()->standardIcon(QStyle::SP_TrashIcon),
                          QStringLiteral("参照図を外す"), this);
    remove_->setObjectName("mapRemove");
    remove_->setToolTip(
        QStringLiteral("選んだ参照図を図面から外します (ファイルはそのまま残ります)"));
    remove_->setShortcut(QKeySequence::Delete);
    // Together with adding the action to the tree, this limits the Delete key to when the list or
    // something inside it has the focus.
    remove_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tree_->addAction(remove_);
    connect(moveUp_, &QAction::triggered, this, [this] {
        // Up in the list means a higher index, as the last map is shown first.
        if (const auto map = CurrentMap(); map && *map + 1 < MapCount()) {
            Move(*map, *map + 1);
        }
    });
    connect(moveDown_, &QAction::triggered, this, [this] {
        // The test also keeps the unsigned index from wrapping below 0.
        if (const auto map = CurrentMap(); map && *map > 0) {
            Move(*map, *map - 1);
        }
    });
    connect(remove_, &QAction::triggered, this, [this] {
        const auto map = CurrentMap();
        if (!map) {
            return;
        }
        // The map that comes into its row is chosen next.
        if (MapCount() > 1) {
            // Rows run from the highest index down. With maps 3, 2, 1, 0, removing map 2 brings
            // map 1 into its row; removing map 0, the lowest, leaves a new map 0 at the bottom.
            // Set before the signal, so that the rebuild that follows finds it.
            chooseNext_ = Choice{kMap, *map > 0 ? *map - 1 : 0, {}};
        }
        emit mapRemoved(*map);
    });
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = tree_->itemAt(at);
        // The row under the pointer is made current first, since the shared map actions work on
        // the current row.
        if (item != nullptr) {
            tree_->setCurrentItem(item);
        }
        // exec() waits until the menu is closed, so the menu can be deleted right after it.
        if (const auto menu = MenuFor(item)) {
            menu->exec(tree_->viewport()->mapToGlobal(at));
        }
    });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { RefreshActions(); });

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QAction* action : {moveUp_, moveDown_, remove_}) {
        auto* button = new QToolButton(content);
        // Button, context menu and Delete key share one action, so RefreshActions enables or
        // disables all of them together.
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    layout->addLayout(buttons);
    setWidget(content);
    // Comes last, as it needs both the tree and the three actions.
    RefreshActions();
}

QTreeWidget& LayersPanel::Tree() const
{
    return *tree_;
}

// Takes only drags with local files. Map rows dragged within the list are handled by MapTree.
void LayersPanel::dragEnterEvent(QDragEnterEvent* event)
{
    if (DroppedLocalFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void LayersPanel::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedLocalFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The window takes this signal through the event queue, so the files are opened after the drop
    // event has returned.
    emit filesDropped(files);
}

// Rebuilds at once, unlike RefreshSoon. A null document leaves the list empty. The panel holds the
// document as const: it reads it and leaves changes to the window.
void LayersPanel::Show(std::shared_ptr<const cad::BuiltinDocument> document)
{
    document_ = std::move(document);
    Refresh();
}

// Gathers requests: three calls before the event loop runs again give one Refresh. The delay also
// lets a row or opacity box finish its own signal before the rebuild deletes it.
void LayersPanel::RefreshSoon()
{
    if (!refreshPending_) {
        refreshPending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { Refresh(); }, Qt::QueuedConnection);
    }
}

// Builds the whole list anew from the document. Item pointers taken before are invalid afterwards,
// so the chosen row is remembered by what it stands for and looked up again at the end.
void LayersPanel::Refresh()
{
    // Cleared first, so that a change reported during the rebuild queues another one.
    refreshPending_ = false;
    // Read before clear() deletes the items. A choice set by a move or removal goes before the
    // current row, whose old index may by then mean another map.
    std::optional<Choice> chosen = chooseNext_ ? chooseNext_ : ChoiceOf(tree_->currentItem());
    chooseNext_.reset();
    // Setting texts and check states sends itemChanged; while this is set, ItemChanged does not
    // take them for the user's clicks. Each way out of this method has to clear it.
    filling_ = true;
    tree_->clear();
    // clear() has deleted both headings, and the lookups test these pointers for null.
    drawingRoot_ = nullptr;
    mapsRoot_ = nullptr;
    if (!document_) {
        filling_ = false;
        RefreshActions();
        return;
    }
    const cad::BuiltinDocument& document = *document_;

    drawingRoot_ =
        new QTreeWidgetItem(tree_, {QStringLiteral("図面「%1」").arg(Utf8Text(document.Name()))});
    std::map<std::int32_t, int> counts = PrimitivesPerLayer(document.Primitives());
    std::map<std::int32_t, QString> names;
    for (const auto& [number, name] : document.NamedLayers()) {
        names[number] = Utf8Text(name);
        // Adds a named layer that has no primitives with a count of 0; a count already there is
        // left alone. The list thus holds layers that are used, named or both, in order of number.
        counts.try_emplace(number, 0);
    }
    for (const auto& [number, count] : counts) {
        auto* item = new QTreeWidgetItem(drawingRoot_);
        // A layer can be in use without a name, or have an empty one; both get the placeholder
        // text.
        const auto named = names.find(number);
        item->setText(kName, named != names.end() && !named->second.isEmpty()
                                 ? named->second
                                 : QStringLiteral("(名前なし)"));
        item->setText(kNumber, QString::number(number));
        item->setText(kCount, QString::number(count));
        item->setData(kName, kKind, kDrawingLayer);
        item->setData(kName, kLayerKey, number);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(kName, document.LayerShown(number) ? Qt::Checked : Qt::Unchecked);
    }
    drawingRoot_->setExpanded(true);

    const cad::ReferenceMaps& maps = document.Maps();
    if (maps.Count() > 0) {
        mapsRoot_ = new QTreeWidgetItem(tree_, {QStringLiteral("参照図")});
        // The top map first, as it is drawn over the others.
        for (std::size_t i = maps.Count(); i-- > 0;) {
            // The index is counted down inside the loop's test, which suits an unsigned type:
            // three maps give 2, 1, 0 and the loop ends without going below 0.
            const cad::ReferenceMap& map = maps.At(i);
            auto* item = new QTreeWidgetItem(mapsRoot_);
            const QString path = Utf8Text(map.path);
            item->setText(kName, QFileInfo(path).fileName());
            // The list shows just the file name; the tip tells apart files of the same name in
            // different folders.
            item->setToolTip(kName, path);
            // 出典: the file; its format and reference system in the tip.
            item->setText(kSource, map.problem ? SourceOf(map) : QDir::toNativeSeparators(path));
            item->setToolTip(kSource, map.problem ? Utf8Text(map.problem->JapaneseText())
                                                  : SourceOf(map));
            item->setData(kName, kKind, kMap);
            // The index is right only until the maps are next reordered, added to or removed from;
            // the rebuild then writes it anew.
            item->setData(kName, kMapIndex, static_cast<qulonglong>(i));
            // With drops onto the row itself ruled out, Qt reports a place above or below it,
            // which is what DropPosition needs.
            item->setFlags((item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) &
                           ~Qt::ItemIsDropEnabled);
            item->setCheckState(kName, map.visible ? Qt::Checked : Qt::Unchecked);
            // There is nothing to count and no layer to list for such a map, so the rest of the
            // loop is passed over.
            if (!map.data) {
                // Shown greyed, but still to be chosen: to be removed.
                const QBrush grey = tree_->palette().brush(QPalette::Disabled, QPalette::Text);
                for (int column = 0; column < kColumns; ++column) {
                    item->setForeground(column, grey);
                }
                continue;
            }
            std::int64_t features = 0;
            for (const auto& layer : map.data->layers) {
                features += layer.features;
            }
            // The sum over the layers is shown for vector maps only; a raster map's count stays
            // blank.
            if (map.data->kind == maps::MapKind::Vector) {
                item->setText(kCount, QString::number(features));
            }
            for (const cad::ReferenceMapLayer& layer : map.layers) {
                auto* child = new QTreeWidgetItem(item);
                child->setText(kName, Utf8Text(layer.name));
                // Visibility comes from the drawing's entry, the count from the data read from the
                // file. They are matched by name, and a layer not found in the data keeps a blank
                // count.
                if (const maps::MapLayer* data = map.data->FindLayer(layer.name)) {
                    child->setText(kCount, QString::number(data->features));
                }
                child->setData(kName, kKind, kMapLayer);
                child->setData(kName, kMapIndex, static_cast<qulonglong>(i));
                // The layer's name is its key: MapLayerItem finds the row by it, and the signals
                // pass it to the window.
                child->setData(kName, kLayerKey, Utf8Text(layer.name));
                child->setFlags((child->flags() | Qt::ItemIsUserCheckable) &
                                ~(Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled));
                child->setCheckState(kName, layer.visible ? Qt::Checked : Qt::Unchecked);
            }
            item->setExpanded(true);
            if (map.data->kind == maps::MapKind::Raster) {
                // The tree owns the box once it is set on the item, and clear() deletes it with
                // the row.
                auto* opacity = new QSpinBox(tree_);
                opacity->setObjectName(QStringLiteral("opacity%1").arg(i));
                opacity->setRange(0, 100);
                opacity->setSingleStep(10);
                opacity->setSuffix(QStringLiteral(" %"));
                // Rounded, as a fraction times 100 may fall just short: 0.29 gives 28.999…, which
                // a plain cast would turn into 28.
                opacity->setValue(static_cast<int>(std::lround(map.opacity * 100.0)));
                // Taken as typed once the user is done (Enter, leaving the
                // box, or a step of the arrows): typing 40 gives 40 %, not 4.
                opacity->setKeyboardTracking(false);
                // Connected after setValue(), so that filling in the present opacity is not
                // reported as a choice. The box works in whole percent, the signal in fractions:
                // 40 is sent as 0.4.
                connect(opacity, &QSpinBox::valueChanged, this,
                        [this, i](int value) { emit mapOpacityChosen(i, value / 100.0); });
                tree_->setItemWidget(item, kOpacity, opacity);
            }
        }
        mapsRoot_->setExpanded(true);
        mapsRoot_->setFlags(mapsRoot_->flags() & ~(Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled));
    }
    filling_ = false;
    if (chosen) {
        // If what was chosen is no longer there, no row is found and the current row is left as it
        // is.
        Choose(*chosen);
    }
    // Needed even if no row was chosen again: the number of maps may have changed, and with it
    // what can be moved.
    RefreshActions();
}

// Gives nothing for no item and for the headings. The map index means something only for a map or
// a map's layer; the key is a number for a drawing layer and a name for a map's layer.
std::optional<LayersPanel::Choice> LayersPanel::ChoiceOf(const QTreeWidgetItem* item) const
{
    if (item == nullptr) {
        return std::nullopt;
    }
    const int kind = item->data(kName, kKind).toInt();
    if (kind == 0) {
        return std::nullopt;
    }
    return Choice{kind, static_cast<std::size_t>(item->data(kName, kMapIndex).toULongLong()),
                  item->data(kName, kLayerKey)};
}

// Finds the row by kind and key, so it works with a choice taken from rows that have since been
// deleted.
void LayersPanel::Choose(const Choice& choice)
{
    QTreeWidgetItem* item = nullptr;
    switch (choice.kind) {
    case kDrawingLayer:
        item = DrawingLayerItem(choice.key.toInt());
        break;
    case kMap:
        item = MapItem(choice.map);
        break;
    case kMapLayer:
        item = MapLayerItem(choice.map, choice.key.toString());
        break;
    default:
        break;
    }
    if (item != nullptr) {
        tree_->setCurrentItem(item);
    }
}

std::size_t LayersPanel::MapCount() const
{
    return document_ ? document_->Maps().Count() : 0;
}

// A map's layer does not count as its map here, so the buttons are off while one is chosen. The
// index is checked against the document because the rows may lag behind it until the queued
// refresh has run.
std::optional<std::size_t> LayersPanel::CurrentMap() const
{
    const auto choice = ChoiceOf(tree_->currentItem());
    if (!choice || choice->kind != kMap || choice->map >= MapCount()) {
        return std::nullopt;
    }
    return choice->map;
}

// Does nothing if the map has no row, for instance before a pending refresh has added it.
void LayersPanel::SetCurrentMap(std::size_t map)
{
    if (QTreeWidgetItem* item = MapItem(map)) {
        tree_->setCurrentItem(item);
    }
}

// With three maps, map 2 is at the top and can't go up, and map 0 can't go down; with no map
// chosen all three are off.
void LayersPanel::RefreshActions()
{
    const auto map = CurrentMap();
    moveUp_->setEnabled(map && *map + 1 < MapCount());
    moveDown_->setEnabled(map && *map > 0);
    remove_->setEnabled(map.has_value());
}

// Changes no row. It notes the map's new index for the next Refresh to choose, then asks the
// window, so the note has to come before the signal.
void LayersPanel::Move(std::size_t from, std::size_t to)
{
    chooseNext_ = Choice{kMap, to, {}};
    emit mapMoved(from, to);
}

// Gives null where there is no menu: on a heading or beside the rows. The caller owns the menu and
// must keep it while it is open.
std::unique_ptr<QMenu> LayersPanel::MenuFor(QTreeWidgetItem* item)
{
    const auto choice = ChoiceOf(item);
    if (choice && choice->kind == kMapLayer) {
        auto menu = std::make_unique<QMenu>(tree_);
        // Copied out of the row, so that the actions don't depend on an item that a refresh may
        // delete while the menu is open.
        const std::size_t map = choice->map;
        const QString layer = choice->key.toString();
        QAction* kind = menu->addAction(QStringLiteral("凡例の種類の属性(&K)…"));
        connect(kind, &QAction::triggered, this,
                [this, map, layer] { emit mapLayerKindFieldRequested(map, layer); });
        QAction* side = menu->addAction(QStringLiteral("面の凡例の側(&S)…"));
        connect(side, &QAction::triggered, this,
                [this, map, layer] { emit mapLayerSideRequested(map, layer); });
        QAction* look = menu->addAction(QStringLiteral("色と太さ(&C)…"));
        look->setObjectName("layerLook");
        connect(look, &QAction::triggered, this,
                [this, map, layer] { emit mapLayerLookRequested(map, layer); });
        return menu;
    }
    if (choice && choice->kind == kDrawingLayer) {
        auto menu = std::make_unique<QMenu>(tree_);
        const std::int32_t number = choice->key.toInt();
        QAction* look = menu->addAction(QStringLiteral("色と太さ(&C)…"));
        look->setObjectName("layerLook");
        connect(look, &QAction::triggered, this,
                [this, number] { emit drawingLayerLookRequested(number); });
        return menu;
    }
    if (!choice || choice->kind != kMap) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>(tree_);
    // These actions belong to the panel; deleting the menu leaves them in place.
    menu->addAction(moveUp_);
    menu->addAction(moveDown_);
    menu->addSeparator();
    menu->addAction(remove_);
    return menu;
}

// Turns a place between rows into the index the map has after the move. With four maps listed as
// 3, 2, 1, 0, letting map 0 go above map 2 gives row 1 and index 2; letting map 3 go below map 2
// gives row 2, then row 1 once its own row is gone, and again index 2.
std::optional<std::size_t> LayersPanel::DropPosition(std::size_t map, const QTreeWidgetItem* item,
                                                     bool below) const
{
    const std::size_t count = MapCount();
    if (item == nullptr || map >= count) {
        return std::nullopt;
    }
    // Rows of the list, top first: row r shows map count - 1 - r.
    std::size_t row = 0;
    if (item == mapsRoot_) {
        // Above the heading is outside the maps.
        if (!below) {
            return std::nullopt;
        }
        row = 0; // just under the heading: on top of every map
    } else {
        const auto choice = ChoiceOf(item);
        // Drawing layers and the drawing's heading are no place for a map; an index past the end
        // comes from rows not yet rebuilt.
        if (!choice || (choice->kind != kMap && choice->kind != kMapLayer) ||
            choice->map >= count) {
            return std::nullopt;
        }
        // A map's layers are listed under it: let go there, below the map.
        const bool after = below || choice->kind == kMapLayer;
        // May be `count`, just under the last row. The dragged map's row is then smaller, so the
        // step below brings it back to count - 1 and the later subtraction can't wrap.
        row = count - 1 - choice->map + (after ? 1 : 0);
    }
    const std::size_t fromRow = count - 1 - map;
    // Taking the map out moves the rows under it up by one.
    if (row > fromRow) {
        --row;
    }
    const std::size_t to = count - 1 - row;
    // Just above or just below itself the map would stay where it is, so this is no move and no
    // undo step comes of it.
    if (to == map) {
        return std::nullopt;
    }
    return to;
}

// The box on screen has already changed; this passes the new state on to the window, which changes
// the drawing.
void LayersPanel::ItemChanged(QTreeWidgetItem* item)
{
    if (filling_) {
        return;
    }
    const bool shown = item->checkState(kName) == Qt::Checked;
    switch (item->data(kName, kKind).toInt()) {
    case kDrawingLayer:
        emit drawingLayerShown(item->data(kName, kLayerKey).toInt(), shown);
        break;
    case kMap:
        emit mapShown(item->data(kName, kMapIndex).toULongLong(), shown);
        break;
    case kMapLayer:
        emit mapLayerShown(item->data(kName, kMapIndex).toULongLong(),
                           item->data(kName, kLayerKey).toString(), shown);
        break;
    // The headings, whose kind is 0, have nothing to show or hide.
    default:
        break;
    }
}

// A linear search through the rows; null if there is no document or no such layer. The root is
// tested in the loop's condition, so an empty panel needs no case of its own.
QTreeWidgetItem* LayersPanel::DrawingLayerItem(std::int32_t number) const
{
    for (int i = 0; drawingRoot_ != nullptr && i < drawingRoot_->childCount(); ++i) {
        QTreeWidgetItem* item = drawingRoot_->child(i);
        if (item->data(kName, kLayerKey).toInt() == number) {
            return item;
        }
    }
    return nullptr;
}

// Searches by the stored index rather than working out the row, so it does not depend on the maps
// being listed in reverse.
QTreeWidgetItem* LayersPanel::MapItem(std::size_t map) const
{
    for (int i = 0; mapsRoot_ != nullptr && i < mapsRoot_->childCount(); ++i) {
        QTreeWidgetItem* item = mapsRoot_->child(i);
        if (item->data(kName, kMapIndex).toULongLong() == map) {
            return item;
        }
    }
    return nullptr;
}

// Null if the map has no row or its data could not be read, as no layers are listed under it then.
QTreeWidgetItem* LayersPanel::MapLayerItem(std::size_t map, const QString& layer) const
{
    QTreeWidgetItem* parent = MapItem(map);
    for (int i = 0; parent != nullptr && i < parent->childCount(); ++i) {
        if (parent->child(i)->data(kName, kLayerKey).toString() == layer) {
            return parent->child(i);
        }
    }
    return nullptr;
}

// Null for a vector map or one without data as well, since Refresh gives a box only to raster
// maps.
QSpinBox* LayersPanel::OpacityBox(std::size_t map) const
{
    QTreeWidgetItem* item = MapItem(map);
    return item != nullptr ? qobject_cast<QSpinBox*>(tree_->itemWidget(item, kOpacity)) : nullptr;
}

} // namespace quillane::gui

// The drawing window's layers panel.
#include "app/gui/LayersPanel.h"

#include "app/gui/GuiText.h"
#include "cad/DrawingWalk.h"
#include "cad/ReferenceMaps.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QSpinBox>
#include <QTreeWidget>

#include <cmath>
#include <map>

namespace quillane::gui {

namespace {

enum Column { kName, kNumber, kCount, kSource, kOpacity, kColumns };

// What an item stands for.
enum Role { kKind = Qt::UserRole, kMapIndex, kLayerKey };
enum Kind { kDrawingLayer = 1, kMap, kMapLayer };

// The primitives on each layer: a group counts once, on the layer of its
// first member.
std::map<std::int32_t, int> PrimitivesPerLayer(const host::HostPrimitives& primitives)
{
    std::map<std::int32_t, int> counts;
    for (std::int32_t i = 0; i < primitives.Count(); ++i) {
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

} // namespace

LayersPanel::LayersPanel(QWidget* parent) : QDockWidget(QStringLiteral("レイヤー"), parent)
{
    setObjectName("layersPanel");
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("layers");
    tree_->setColumnCount(kColumns);
    tree_->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("番号"),
                            QStringLiteral("図形数"), QStringLiteral("出典"),
                            QStringLiteral("不透明度")});
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);
    setWidget(tree_);
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == kName) {
            ItemChanged(item);
        }
    });
}

void LayersPanel::Show(std::shared_ptr<const cad::BuiltinDocument> document)
{
    document_ = std::move(document);
    Refresh();
}

void LayersPanel::RefreshSoon()
{
    if (!refreshPending_) {
        refreshPending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { Refresh(); }, Qt::QueuedConnection);
    }
}

void LayersPanel::Refresh()
{
    refreshPending_ = false;
    filling_ = true;
    tree_->clear();
    drawingRoot_ = nullptr;
    mapsRoot_ = nullptr;
    if (!document_) {
        filling_ = false;
        return;
    }
    const cad::BuiltinDocument& document = *document_;

    drawingRoot_ =
        new QTreeWidgetItem(tree_, {QStringLiteral("図面「%1」").arg(Utf8Text(document.Name()))});
    std::map<std::int32_t, int> counts = PrimitivesPerLayer(document.Primitives());
    std::map<std::int32_t, QString> names;
    for (const auto& [number, name] : document.NamedLayers()) {
        names[number] = Utf8Text(name);
        counts.try_emplace(number, 0);
    }
    for (const auto& [number, count] : counts) {
        auto* item = new QTreeWidgetItem(drawingRoot_);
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
            const cad::ReferenceMap& map = maps.At(i);
            auto* item = new QTreeWidgetItem(mapsRoot_);
            const QString path = Utf8Text(map.path);
            item->setText(kName, QFileInfo(path).fileName());
            item->setToolTip(kName, path);
            item->setText(kSource, SourceOf(map));
            item->setToolTip(kSource, map.problem ? Utf8Text(map.problem->JapaneseText())
                                                  : item->text(kSource));
            item->setData(kName, kKind, kMap);
            item->setData(kName, kMapIndex, static_cast<qulonglong>(i));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(kName, map.visible ? Qt::Checked : Qt::Unchecked);
            if (!map.data) {
                item->setDisabled(true);
                continue;
            }
            std::int64_t features = 0;
            for (const auto& layer : map.data->layers) {
                features += layer.features;
            }
            if (map.data->kind == maps::MapKind::Vector) {
                item->setText(kCount, QString::number(features));
            }
            for (const cad::ReferenceMapLayer& layer : map.layers) {
                auto* child = new QTreeWidgetItem(item);
                child->setText(kName, Utf8Text(layer.name));
                if (const maps::MapLayer* data = map.data->FindLayer(layer.name)) {
                    child->setText(kCount, QString::number(data->features));
                }
                child->setData(kName, kKind, kMapLayer);
                child->setData(kName, kMapIndex, static_cast<qulonglong>(i));
                child->setData(kName, kLayerKey, Utf8Text(layer.name));
                child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
                child->setCheckState(kName, layer.visible ? Qt::Checked : Qt::Unchecked);
            }
            item->setExpanded(true);
            if (map.data->kind == maps::MapKind::Raster) {
                auto* opacity = new QSpinBox(tree_);
                opacity->setObjectName(QStringLiteral("opacity%1").arg(i));
                opacity->setRange(0, 100);
                opacity->setSingleStep(10);
                opacity->setSuffix(QStringLiteral(" %"));
                opacity->setValue(static_cast<int>(std::lround(map.opacity * 100.0)));
                connect(opacity, &QSpinBox::valueChanged, this,
                        [this, i](int value) { emit mapOpacityChosen(i, value / 100.0); });
                tree_->setItemWidget(item, kOpacity, opacity);
            }
        }
        mapsRoot_->setExpanded(true);
    }
    filling_ = false;
}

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
    default:
        break;
    }
}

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

QSpinBox* LayersPanel::OpacityBox(std::size_t map) const
{
    QTreeWidgetItem* item = MapItem(map);
    return item != nullptr ? qobject_cast<QSpinBox*>(tree_->itemWidget(item, kOpacity)) : nullptr;
}

} // namespace quillane::gui

// How a feature of a reference map picked whole gets its legend: the table
// of codes that turns its kind attribute into a kind, and the side of an
// area the legend goes on. Both read and applied by the rules that
// `draw --along` uses (src/along), so a compartment picked in the desktop
// program gets the legend the command would draw along it.

#include "along/KindRules.h"
#include "base/Message.h"
#include "app/gui/DrawingWindow.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <QFileDialog>
#include <QInputDialog>

#include <algorithm>

namespace quillane::gui {

const cad::ReferenceMapLayer* DrawingWindow::CurrentMapLayer(std::size_t map,
                                                              const QString& layer) const
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || map >= tab->document->Maps().Count()) {
        return nullptr;
    }
    const std::string name = layer.toStdString();
    const auto& layers = tab->document->Maps().At(map).layers;
    const auto found = std::find_if(layers.begin(), layers.end(),
                                    [&](const cad::ReferenceMapLayer& l) { return l.name == name; });
    return found != layers.end() ? &*found : nullptr;
}

bool DrawingWindow::SetMapLayerKindMap(std::size_t map, const QString& layer,
                                       const QString& kindMap)
{
    const auto* found = CurrentMapLayer(map, layer);
    if (found == nullptr) {
        return false;
    }
    const std::string name = layer.toStdString();
    const std::string chosen = kindMap.toStdString();
    if (!chosen.empty()) {
        // Refused now rather than at the first pick: the file as the
        // command reads it, against the kinds of the tool window.
        try {
            along::ReadKindMap(chosen, kinds_ ? kinds_() : std::vector<std::string>{});
        } catch (const along::AlongUsageError& error) {
            Report(QString::fromStdString(Message(MessageId::KindMapUnusable, {AsMessage(error)}).Japanese()));
            return false;
        }
    }
    const std::string old = found->kindMap;
    if (old == chosen) {
        return true;
    }
    return ChangeMap(
        QStringLiteral("凡例の種類のコードの表"),
        [=](cad::ReferenceMaps& maps) { maps.SetLayerKindMap(map, name, chosen); },
        [=](cad::ReferenceMaps& maps) { maps.SetLayerKindMap(map, name, old); },
        static_cast<int>(map));
}

bool DrawingWindow::SetMapLayerOutside(std::size_t map, const QString& layer, bool outside)
{
    const auto* found = CurrentMapLayer(map, layer);
    if (found == nullptr) {
        return false;
    }
    const std::string name = layer.toStdString();
    const bool old = found->outside;
    if (old == outside) {
        return true;
    }
    return ChangeMap(
        QStringLiteral("面の凡例の側"),
        [=](cad::ReferenceMaps& maps) { maps.SetLayerOutside(map, name, outside); },
        [=](cad::ReferenceMaps& maps) { maps.SetLayerOutside(map, name, old); },
        static_cast<int>(map));
}

void DrawingWindow::AskForSide(std::size_t map, const QString& layer)
{
    const auto* found = CurrentMapLayer(map, layer);
    if (found == nullptr) {
        return;
    }
    const QStringList sides{QStringLiteral("内側"), QStringLiteral("外側")};
    bool chosen = false;
    const QString side = QInputDialog::getItem(
        this, QStringLiteral("面の凡例の側"),
        QStringLiteral("レイヤー「%1」の面に沿う凡例を描く側:").arg(layer), sides,
        found->outside ? 1 : 0, false, &chosen);
    if (chosen) {
        SetMapLayerOutside(map, layer, side == sides[1]);
    }
}

// After the attribute: its table of codes, where the values are codes
// (none when the dialog is cancelled: the values are the kinds' names).
void DrawingWindow::AskForKindMap(std::size_t map, const QString& layer)
{
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("コードと凡例の種類の表 (値が種類の名前ならキャンセル)"), QString(),
        QStringLiteral("コードの表 (*.csv);;すべてのファイル (*)"));
    SetMapLayerKindMap(map, layer, file);
}

} // namespace quillane::gui

// A layer's colour and width on screen, chosen in the layers panel: for a
// reference map's layer or a drawing layer (the legend's, so that legend
// lines stay visible over a dark photo). Steps to undo, kept in the drawing.
#include "app/gui/DrawingWindow.h"
#include "app/gui/LayersPanel.h"

#include <QColorDialog>
#include <QInputDialog>

#include <algorithm>

namespace quillane::gui {
namespace {

bool Sound(const cad::LayerLook& look)
{
    return (look.colour.empty() || cad::IsLookColour(look.colour)) && look.width >= 0 &&
           look.width <= cad::kMaxLookWidth;
}

} // namespace

bool DrawingWindow::SetMapLayerLook(std::size_t map, const QString& layer,
                                    const cad::LayerLook& look)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || map >= tab->document->Maps().Count() || !Sound(look)) {
        return false;
    }
    const std::string name = layer.toStdString();
    const cad::ReferenceMapLayer* found = tab->document->Maps().At(map).Layer(name);
    if (found == nullptr) {
        return false;
    }
    const cad::LayerLook old = found->look;
    return ChangeMap(
        QStringLiteral("参照図レイヤーの色と太さ"),
        [=](cad::ReferenceMaps& maps) { maps.SetLayerLook(map, name, look); },
        [=](cad::ReferenceMaps& maps) { maps.SetLayerLook(map, name, old); });
}

bool DrawingWindow::SetDrawingLayerLook(std::int32_t number, const cad::LayerLook& look)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || number < 0 || !Sound(look)) {
        return false;
    }
    cad::BuiltinDocument* document = tab->document.get();
    const auto& looks = document->Looks();
    const auto found = looks.find(number);
    const cad::LayerLook old = found == looks.end() ? cad::LayerLook{} : found->second;
    // A step of the drawing's own, taken the maps' way so that it is
    // drawn again and undone as they are.
    return ChangeMap(
        QStringLiteral("レイヤーの色と太さ"),
        [=](cad::ReferenceMaps&) { document->SetLayerLook(number, look); },
        [=](cad::ReferenceMaps&) { document->SetLayerLook(number, old); });
}

void DrawingWindow::AskForLayerLook(std::optional<std::size_t> map, const QString& layer,
                                    std::int32_t number)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || (map && *map >= tab->document->Maps().Count())) {
        return;
    }
    cad::LayerLook look;
    if (map) {
        if (const auto* entry = tab->document->Maps().At(*map).Layer(layer.toStdString())) {
            look = entry->look;
        }
    } else if (const auto found = tab->document->Looks().find(number);
               found != tab->document->Looks().end()) {
        look = found->second;
    }
    const auto rgb = cad::LookRgb(look.colour);
    const QColor colour = QColorDialog::getColor(
        rgb ? QColor::fromRgb(static_cast<QRgb>(*rgb)) : QColor(Qt::black), this,
        QStringLiteral("レイヤーの色"));
    if (!colour.isValid()) {
        return;
    }
    bool chosen = false;
    const double width = QInputDialog::getDouble(
        this, QStringLiteral("レイヤーの太さ"),
        QStringLiteral("画面上の線の太さ（ピクセル、0 で細線）:"), look.width, 0,
        cad::kMaxLookWidth, 1, &chosen);
    if (!chosen) {
        return;
    }
    const cad::LayerLook next{colour.name(QColor::HexRgb).toStdString(), width};
    if (map) {
        SetMapLayerLook(*map, layer, next);
    } else {
        SetDrawingLayerLook(number, next);
    }
}

} // namespace quillane::gui

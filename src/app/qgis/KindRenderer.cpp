// The categorised renderer by legend kind (see KindRenderer.h).
#include "app/qgis/KindRenderer.h"
#include "base/Message.h"

#include "app/qgis/LegendFallback.h"
#include "app/qgis/LegendSymbolLayer.h"

#include <qgscategorizedsymbolrenderer.h>
#include <qgslinesymbol.h>
#include <qgsvectorlayer.h>

#include <stdexcept>

namespace quillane::qgis {

// Styles a layer with one category per legend kind. The field's distinct values are compared with
// the list of kinds, and matches become categories in list order. The renderer is complete before
// the layer is touched, so a missing field throws with the old style still in place.
QString KindFieldOf(const QgsVectorLayer& layer)
{
    const QgsFields fields = layer.fields();
    // lookupField also matches names that differ in case, so the name returned may differ from the
    // field's own; KindRenderer looks it up the same way.
    if (fields.lookupField(QStringLiteral("kind")) >= 0) {
        return QStringLiteral("kind");
    }
    for (const QgsField& field : fields) {
        if (field.type() == QVariant::String) {
            return field.name();
        }
    }
    return {};
}

std::unique_ptr<QgsCategorizedSymbolRenderer> KindRenderer(const QgsVectorLayer& layer, const QString& field,
                                                           const std::vector<std::string>& kinds)
{
    const int index = layer.fields().lookupField(field);
    if (index < 0) {
        throw Failure(Message(MessageId::HostSentence,
                              {QStringLiteral("レイヤ「%1」に属性「%2」がありません。")
                                   .arg(layer.name(), field)
                                   .toStdString()}));
    }
    const QSet<QVariant> values = layer.uniqueValues(index);
    QSet<QString> names;
    for (const QVariant& value : values) {
        names.insert(value.toString());
    }
    // With kinds A, B, C and values B and X, only B gets a category; with X alone this stays false
    // and all three do.
    bool any = false;
    for (const auto& kind : kinds) {
        any = any || names.contains(QString::fromStdString(kind));
    }
    QgsCategoryList categories;
    for (const auto& kind : kinds) {
        const QString name = QString::fromStdString(kind);
        if (any && !names.contains(name)) {
            continue;
        }
        auto* legend = new LegendSymbolLayer();
        legend->kind = name;
        // The category takes ownership of the released symbol. Values outside kinds get no
        // category, so their features are not drawn.
        categories << QgsRendererCategory(name, LegendSymbol(legend).release(), name);
    }
    return std::make_unique<QgsCategorizedSymbolRenderer>(field, categories);
}

void ClassifyByKind(QgsVectorLayer& layer, const QString& field, const std::vector<std::string>& kinds)
{
    layer.setRenderer(KindRenderer(layer, field, kinds).release());
    NoteLegendStyle(layer);
}

} // namespace quillane::qgis

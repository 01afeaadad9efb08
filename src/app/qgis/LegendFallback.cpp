// The plain line under a legend and the layer note (see LegendFallback.h).
#include "app/qgis/LegendFallback.h"

#include "app/qgis/LegendSymbolLayer.h"

#include <qgsexpression.h>
#include <qgsexpressionfunction.h>
#include <qgslayernotesutils.h>
#include <qgslinesymbol.h>
#include <qgslinesymbollayer.h>
#include <qgsmaplayer.h>
#include <qgsproperty.h>

#include <atomic>

namespace quillane::qgis {

namespace {

// Read by the render threads, set on QGIS's main thread.
std::atomic<bool> legendDrawn{false};

class LegendDrawnFunction final : public QgsExpressionFunction {
public:
    LegendDrawnFunction()
        : QgsExpressionFunction(
              QString::fromLatin1(kLegendDrawnFunction), 0, QStringLiteral("Quillane"),
              QStringLiteral("<h3>quillane_legend_drawn()</h3><p>プラグイン「保安林凡例」が凡例を描くとき真。"
                             "凡例のスタイルの細い線は、これが偽のとき (プラグインのない QGIS でも) 表示されます。</p>"))
    {
    }

    QVariant func(const QVariantList&, const QgsExpressionContext*, QgsExpression*,
                  const QgsExpressionNodeFunction*) override
    {
        return legendDrawn.load();
    }
};

const QString kEnabledExpression = QStringLiteral("NOT %1()").arg(QString::fromLatin1(kLegendDrawnFunction));
// Transparent where the legend is drawn; NULL keeps the layer's colour.
const QString kColourExpression =
    QStringLiteral("if(%1(), '0,0,0,0', NULL)").arg(QString::fromLatin1(kLegendDrawnFunction));

// How a boundary looks in QGIS: a thin dark line.
const QColor kPlainColour(35, 35, 35);
constexpr double kPlainWidth = 0.25;

// What the note says and how it is found again in notes the user edited.
const QString kNoteMark = QStringLiteral("プラグイン「保安林凡例」で描きます");
const QString kNote = QStringLiteral(
    "<p>保安林凡例: このレイヤの凡例は、QGIS のプラグイン「保安林凡例」で描きます。"
    "プラグインのない QGIS では、凡例の代わりに細い線で示します。"
    "凡例を表示するには、プラグイン「保安林凡例」を入れて有効にしてください。</p>");

} // namespace

void SetLegendDrawn(bool drawn)
{
    static const bool registered = [] {
        const QString name = QString::fromLatin1(kLegendDrawnFunction);
        return QgsExpression::isFunctionName(name) ||
               QgsExpression::registerFunction(new LegendDrawnFunction(), true);
    }();
    (void)registered;
    legendDrawn.store(drawn);
}

std::unique_ptr<QgsLineSymbol> LegendSymbol(LegendSymbolLayer* legend)
{
    auto* plain = new QgsSimpleLineSymbolLayer(kPlainColour, kPlainWidth);
    plain->setDataDefinedProperty(QgsSymbolLayer::PropertyLayerEnabled, QgsProperty::fromExpression(kEnabledExpression));
    plain->setDataDefinedProperty(QgsSymbolLayer::PropertyStrokeColor, QgsProperty::fromExpression(kColourExpression));
    return std::make_unique<QgsLineSymbol>(QgsSymbolLayerList() << plain << legend);
}

bool IsPlainLineOfLegend(const QgsSymbolLayer& layer)
{
    const QgsProperty enabled = layer.dataDefinedProperties().property(QgsSymbolLayer::PropertyLayerEnabled);
    return layer.layerType() == QStringLiteral("SimpleLine") && enabled.isActive() &&
           enabled.propertyType() == QgsProperty::ExpressionBasedProperty &&
           enabled.expressionString() == kEnabledExpression;
}

QString NotesWithLegendNote(const QString& notes)
{
    if (notes.contains(kNoteMark)) {
        return notes;
    }
    // Notes edited in QGIS are a whole HTML document: the paragraph goes
    // at the end of its body.
    const int body = notes.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    if (body >= 0) {
        QString with = notes;
        return with.insert(body, kNote);
    }
    return notes + kNote;
}

void NoteLegendStyle(QgsMapLayer& layer)
{
    const QString notes = QgsLayerNotesUtils::layerNotes(&layer);
    const QString with = NotesWithLegendNote(notes);
    if (with != notes) {
        QgsLayerNotesUtils::setLayerNotes(&layer, with);
    }
}

} // namespace quillane::qgis

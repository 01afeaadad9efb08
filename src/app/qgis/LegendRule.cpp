// Legend lines as features styled by a rule (see LegendRule.h).
#include "app/qgis/LegendRule.h"
#include "base/Message.h"

#include "app/qgis/LegendFallback.h"
#include "app/qgis/LegendLayer.h"
#include "app/qgis/LegendSymbolLayer.h"
#include "host/HostGeometry.h"

#include <qgsfeature.h>
#include <qgsgeometry.h>
#include <qgslayernotesutils.h>
#include <qgslinestring.h>
#include <qgslinesymbol.h>
#include <qgsrulebasedrenderer.h>
#include <qgsvectorlayer.h>

#include <QUndoCommand>

#include <array>

namespace quillane::qgis {

namespace {

[[noreturn]] void Fail(const QString& message)
{
    throw Raised<host::HostError>(Message(MessageId::HostSentence, {message.toStdString()}));
}

struct LineField {
    const char* name;
    QVariant::Type type;
};

// The attributes of a legend line; curve, mag and scale are what its
// symbol reads, so that a line keeps how it was drawn.
constexpr std::array<LineField, 5> kLineFields{{
    {"legend", QVariant::Int},
    {"kind", QVariant::String},
    {"curve", QVariant::Int},
    {"mag", QVariant::Int},
    {"scale", QVariant::Int},
}};

QgsField FieldOf(const LineField& field)
{
    return field.type == QVariant::Int ? QgsField(QString::fromLatin1(field.name), QVariant::Int, QStringLiteral("integer"))
                                       : QgsField(QString::fromLatin1(field.name), QVariant::String, QStringLiteral("string"));
}

const QString kRuleLabel = QString::fromUtf8(kLegendLayerName);

// The renderer change of a legend line's command, with the layer note that
// says the style needs the plugin: undone with the line.
class RendererCommand final : public QUndoCommand {
public:
    RendererCommand(QgsVectorLayer& layer, std::unique_ptr<QgsFeatureRenderer> after)
        : layer_(layer), before_(layer.renderer() != nullptr ? layer.renderer()->clone() : nullptr),
          after_(std::move(after)), notesBefore_(QgsLayerNotesUtils::layerNotes(&layer)),
          notesAfter_(NotesWithLegendNote(notesBefore_))
    {
        setText(QStringLiteral("凡例の表示スタイル"));
    }
    void undo() override { Apply(before_.get(), notesBefore_); }
    void redo() override { Apply(after_.get(), notesAfter_); }

private:
    void Apply(const QgsFeatureRenderer* renderer, const QString& notes)
    {
        if (renderer == nullptr) {
            return;
        }
        layer_.setRenderer(renderer->clone());
        if (notes.isEmpty()) {
            QgsLayerNotesUtils::removeNotes(&layer_);
        } else {
            QgsLayerNotesUtils::setLayerNotes(&layer_, notes);
        }
        layer_.emitStyleChanged();
        layer_.triggerRepaint();
    }

    QgsVectorLayer& layer_;
    std::unique_ptr<QgsFeatureRenderer> before_;
    std::unique_ptr<QgsFeatureRenderer> after_;
    QString notesBefore_;
    QString notesAfter_;
};

} // namespace

QString LegendLineFilter()
{
    return QStringLiteral("\"legend\" IS NOT NULL AND \"scale\" IS NOT NULL");
}

std::unique_ptr<QgsLineSymbol> LegendLineSymbol()
{
    auto* legend = new LegendSymbolLayer();
    legend->kindField = QStringLiteral("kind");
    legend->curveField = QStringLiteral("curve");
    legend->magField = QStringLiteral("mag");
    legend->scaleField = QStringLiteral("scale");
    return LegendSymbol(legend);
}

bool HasLegendRule(const QgsFeatureRenderer* renderer)
{
    const auto* rules = dynamic_cast<const QgsRuleBasedRenderer*>(renderer);
    if (rules == nullptr) {
        return false;
    }
    // rootRule() is not const in QGIS 3.22; nothing is changed through it.
    for (const QgsRuleBasedRenderer::Rule* rule : const_cast<QgsRuleBasedRenderer*>(rules)->rootRule()->children()) {
        if (rule->filterExpression() == LegendLineFilter()) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<QgsFeatureRenderer> WithLegendRule(const QgsFeatureRenderer* own)
{
    auto* root = new QgsRuleBasedRenderer::Rule(nullptr);
    root->appendChild(new QgsRuleBasedRenderer::Rule(LegendLineSymbol().release(), 0, 0, LegendLineFilter(),
                                                     kRuleLabel));
    if (own != nullptr) {
        // The layer's own renderer as rules, under one rule for every
        // feature that is not a legend line. Its filter is said rather
        // than left as an else-rule: QGIS 3.22 asks an else-rule's symbols
        // of every feature where it asks a feature's symbols (identify,
        // the legend's counts), not only where no other rule matched.
        std::unique_ptr<QgsRuleBasedRenderer> converted(QgsRuleBasedRenderer::convertFromRenderer(own));
        if (converted) {
            auto* others = new QgsRuleBasedRenderer::Rule(nullptr, 0, 0,
                                                          QStringLiteral("NOT (%1)").arg(LegendLineFilter()));
            for (const QgsRuleBasedRenderer::Rule* rule : converted->rootRule()->children()) {
                others->appendChild(rule->clone());
            }
            root->appendChild(others);
        }
    }
    return std::make_unique<QgsRuleBasedRenderer>(root);
}

int AddLegendLine(QgsVectorLayer& layer, const host::LegendSource& source, int scaleDenominator)
{
    if (source.points.Count() < 2) {
        Fail(QStringLiteral("凡例に線がありません。"));
    }
    const bool wasEditing = layer.isEditable();
    if (!wasEditing && !layer.startEditing()) {
        Fail(QStringLiteral("凡例レイヤ「%1」を編集できません。").arg(layer.name()));
    }
    layer.beginEditCommand(kRuleLabel);
    const auto failed = [&](const QString& message) {
        layer.destroyEditCommand();
        if (!wasEditing) {
            layer.rollBack();
        }
        Fail(message);
    };
    for (const LineField& field : kLineFields) {
        const QgsField wanted = FieldOf(field);
        if (layer.fields().indexFromName(wanted.name()) < 0 && !layer.addAttribute(wanted)) {
            failed(QStringLiteral("凡例レイヤ「%1」に属性「%2」を加えられません。").arg(layer.name(), wanted.name()));
        }
    }
    if (!HasLegendRule(layer.renderer())) {
        // Inside the command: undo takes the rule back with the line.
        layer.undoStack()->push(new RendererCommand(layer, WithLegendRule(layer.renderer())));
    }
    const QgsFields fields = layer.fields();
    const int number = NextLegendNumber(layer);
    QgsFeature feature(fields);
    feature.setGeometry(LineGeometry(source.points.Points(), layer.wkbType()));
    feature.setAttribute(fields.indexFromName(QStringLiteral("legend")), number);
    feature.setAttribute(fields.indexFromName(QStringLiteral("kind")), QString::fromStdString(source.kind));
    feature.setAttribute(fields.indexFromName(QStringLiteral("curve")), source.curve);
    feature.setAttribute(fields.indexFromName(QStringLiteral("mag")), source.mag);
    feature.setAttribute(fields.indexFromName(QStringLiteral("scale")), scaleDenominator);
    if (!layer.addFeature(feature)) {
        failed(QStringLiteral("凡例レイヤ「%1」に凡例を加えられません。").arg(layer.name()));
    }
    layer.endEditCommand();
    layer.triggerRepaint();
    return number;
}

} // namespace quillane::qgis

// The line symbol layer QuillaneLegend: the legend drawn along each line
// or polygon ring that QGIS renders, composed by the same code as every
// other host (headless/LegendAlong.h) and painted with the render
// context's painter. As a renderer it draws the current geometry, so an
// edited boundary has its legend re-flowed at the next paint.
#pragma once

#include "app/qgis/LegendKindMap.h"
#include "headless/LegendAlong.h"
#include "tool/ProgramFiles.h"

#include <qgslinesymbollayer.h>
#include <qgssymbollayerregistry.h>

#include <QString>

#include <memory>

namespace quillane::qgis {

inline const char* const kLegendSymbolLayerType = "QuillaneLegend";

// The definition files the symbol layers compose from; the plugin sets
// them when it loads (the tests set their own).
void SetLegendDefinitions(const tool::ProgramFiles& files);

// Forgets every legend composed so far (they are kept for the next paint of
// the same line, kind and scale): for measuring a first paint.
void ForgetComposedLegends();

class LegendSymbolLayer final : public QgsLineSymbolLayer {
public:
    LegendSymbolLayer();
    ~LegendSymbolLayer() override;

    // From the saved properties; what properties() writes reads back.
    static QgsSymbolLayer* create(const QVariantMap& properties);

    QString layerType() const override;
    void startRender(QgsSymbolRenderContext& context) override;
    void stopRender(QgsSymbolRenderContext& context) override;
    void renderPolyline(const QPolygonF& points, QgsSymbolRenderContext& context) override;
    void renderPolygonStroke(const QPolygonF& points, const QVector<QPolygonF>* rings,
                             QgsSymbolRenderContext& context) override;
    QgsSymbolLayer* clone() const override;
    QVariantMap properties() const override;
    QSet<QString> usedAttributes(const QgsRenderContext& context) const override;
    bool canCauseArtifactsBetweenAdjacentTiles() const override { return true; }

    // A kind's name, used when no kind field is set or its value is empty.
    QString kind;
    // A field whose values are kinds' names, or codes when kindMap is set.
    QString kindField;
    // The path of a table `code,kind` (UTF-8 or CP932) by which the kind
    // field's codes select kinds; read once, at the first feature.
    QString kindMap;
    int curveType = 0;
    int magnification = 100;
    // For polygon rings: the area on the legend's left ("inside") or right
    // ("outside"), whatever the ring order of the data.
    bool inside = true;
    // 0: sizes are paper sizes at the map's scale; else the legend scale's
    // denominator, the sizes being paper sizes at that scale.
    double legendScale = 0.0;
    // Fields whose values, where a feature has one, stand in for curveType,
    // magnification and legendScale: a legend line drawn by the tool keeps
    // the curve, magnification and legend scale it was drawn at.
    QString curveField;
    QString magField;
    QString scaleField;

    // What the last paint composed, in painter units: for the tests.
    const std::vector<headless::LegendStroke>& LastStrokes() const { return lastStrokes_; }
    // Why the last line drew nothing, empty when it drew.
    const QString& LastFailure() const { return lastFailure_; }

private:
    // The legend along `points` (painter units) for the feature being drawn.
    void Paint(const QPolygonF& points, QgsSymbolRenderContext& context);

    // The kind of the feature being drawn: kindName unless its field holds
    // one; empty, with lastFailure_ said, when its code is in no row.
    QString FeatureKind(QgsSymbolRenderContext& context);

    std::unique_ptr<headless::LegendComposer> composer_;
    // The table of kindMap, shared with this layer's copies.
    std::shared_ptr<LegendKindMap> kindTable_;
    std::vector<headless::LegendStroke> lastStrokes_;
    QString lastFailure_;
};

class LegendSymbolLayerMetadata final : public QgsSymbolLayerAbstractMetadata {
public:
    LegendSymbolLayerMetadata();
    QgsSymbolLayer* createSymbolLayer(const QVariantMap& properties) override;
};

// Adds QuillaneLegend to QGIS's symbol layer registry (once); Unregister
// takes it out again. Symbols already made keep working until they go
// (their plain lines show again beside them: see LegendFallback.h).
void RegisterLegendSymbolLayer();
void UnregisterLegendSymbolLayer();

} // namespace quillane::qgis

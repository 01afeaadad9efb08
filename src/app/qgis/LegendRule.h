// The legend lines the tool draws into a layer of QGIS: the picked boundary
// as one line feature with its kind, curve, magnification and legend scale,
// drawn by the QuillaneLegend symbol layer from those attributes. The
// layer's own style is kept: the legend's features get a rule of their own
// in a rule-based renderer, the layer's renderer going on under a rule for
// every other feature, and that change is part of the legend line's edit
// command, so that undo takes it back with the line.
#pragma once

#include "host/LegendSource.h"

#include <QString>

#include <memory>

class QgsFeatureRenderer;
class QgsLineSymbol;
class QgsVectorLayer;

namespace quillane::qgis {

// The expression that picks a layer's legend lines.
QString LegendLineFilter();

// The symbol of a legend line: QuillaneLegend taking the kind, curve,
// magnification and legend scale from the feature's attributes.
std::unique_ptr<QgsLineSymbol> LegendLineSymbol();

// Whether `renderer` already has the legend lines' rule.
bool HasLegendRule(const QgsFeatureRenderer* renderer);

// A rule-based renderer of the legend lines' rule first and `own` under a
// rule for every other feature (none: no other rule).
std::unique_ptr<QgsFeatureRenderer> WithLegendRule(const QgsFeatureRenderer* own);

// Adds the legend line of `source` drawn at 1:`scaleDenominator` to
// `layer` as one edit command (one undo step; the layer is put into
// editing when it is not), with the fields the layer lacks and, when the
// layer's renderer has no legend rule yet, the rule (WithLegendRule) in
// that command too. The legend number is taken inside the command and
// returned. Nothing stays of a command that fails (host::HostError in
// Japanese).
int AddLegendLine(QgsVectorLayer& layer, const host::LegendSource& source, int scaleDenominator);

} // namespace quillane::qgis

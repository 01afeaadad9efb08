// Styling a layer by legend kind: a categorised renderer on a field of
// kinds' names, one category a kind, each drawn with the QuillaneLegend
// symbol layer of its kind, so that the layers panel and a layout's legend
// list the forest kinds with their samples.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QgsCategorizedSymbolRenderer;
class QgsVectorLayer;

namespace quillane::qgis {

// The renderer: a category for each kind of `kinds` (in the list's order)
// that a feature of `layer` has in `field`; every kind when none has one.
// Throws std::runtime_error (in Japanese) when `layer` has no such field.
std::unique_ptr<QgsCategorizedSymbolRenderer> KindRenderer(const QgsVectorLayer& layer, const QString& field,
                                                           const std::vector<std::string>& kinds);

// 保安林凡例で分類: `layer` drawn by KindRenderer, with the layer note that
// says it needs the plugin to show its legends (LegendFallback.h).
void ClassifyByKind(QgsVectorLayer& layer, const QString& field, const std::vector<std::string>& kinds);

// The field to classify by: "kind" (the legend layer's field) when the
// layer has it, else the first text field; empty when it has none.
QString KindFieldOf(const QgsVectorLayer& layer);

} // namespace quillane::qgis

// Legend styles that still show their lines in a QGIS without the plugin.
//
// QGIS passes over a symbol layer of a type it does not know, so a symbol
// made of QuillaneLegend alone draws nothing there. Each legend symbol the
// plugin makes therefore holds, under the QuillaneLegend layer, a plain
// thin dark line whose data-defined "enabled" and stroke colour ask the
// expression function quillane_legend_drawn(), which the plugin registers:
//   - with the plugin the plain line is off on the map, and transparent in
//     legend samples (QGIS draws a sample without asking "enabled");
//   - without it the function is unknown, the expressions do not parse, and
//     QGIS takes the layer's own values: the plain line draws, dark.
// A layer styled so also gets a layer note (QGIS's own notes, shown by the
// layers panel's note icon) saying why it shows a plain line.
#pragma once

#include <QString>

#include <memory>

class QgsLineSymbol;
class QgsMapLayer;
class QgsSymbolLayer;

namespace quillane::qgis {

class LegendSymbolLayer;

inline const char* const kLegendDrawnFunction = "quillane_legend_drawn";

// Registers quillane_legend_drawn() with QGIS's expressions, once in the
// process, and says whether the QuillaneLegend type is registered now (the
// function's answer). The function is never taken out again: an expression
// once parsed calls QGIS's functions by their place in its list, which
// removing one would shift under every legend style already loaded.
void SetLegendDrawn(bool drawn);

// A line symbol of the plain line, then `legend` (owned by the symbol).
std::unique_ptr<QgsLineSymbol> LegendSymbol(LegendSymbolLayer* legend);

// Whether `layer` is the plain line of a legend symbol.
bool IsPlainLineOfLegend(const QgsSymbolLayer& layer);

// `notes` (a layer's notes, HTML) with the paragraph that says the layer
// needs the plugin to show its legends; unchanged when it has it already.
QString NotesWithLegendNote(const QString& notes);

// Adds that paragraph to `layer`'s notes.
void NoteLegendStyle(QgsMapLayer& layer);

} // namespace quillane::qgis

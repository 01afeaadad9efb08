// 形状に変換: legend lines of a layer (the boundaries the tool drew, drawn
// by the QuillaneLegend symbol layer) turned into the geometry of their
// legends, every stamp and line a feature as the GeoPackage output has
// them, composed by the built-in host from each line's kind, curve,
// magnification and legend scale.
#pragma once

#include "cad/units/DrawingUnits.h"
#include "tool/ProgramFiles.h"

class QgsProject;
class QgsVectorLayer;

namespace quillane::qgis {

// A new memory layer, added to `project`, with the legends of the legend
// lines of `legend` (LegendLineFilter; only the selected ones when
// `selectedOnly`) in map units of `unit`, styled as the GeoPackage output
// at the first line's legend scale. Throws host::HostError (in Japanese)
// naming the legend line that could not be composed, or when there is no
// legend line; nothing is added then.
QgsVectorLayer& ConvertLegendLines(QgsProject& project, QgsVectorLayer& legend, bool selectedOnly,
                                   const tool::ProgramFiles& files, cad::DrawingUnit unit);

} // namespace quillane::qgis

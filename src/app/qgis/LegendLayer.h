// The vector layer that legend lines go into: checks that it can take
// them, the GeoPackage layer made next to the project, and each legend line
// added as its features in one edit command (one undo step).
#pragma once

#include "cad/legend/LegendFeatures.h"

#include <qgsgeometry.h>

#include <QString>

#include <vector>

class QgsProject;
class QgsVectorLayer;

namespace quillane::qgis {

// The name of the legend layer and of its GeoPackage file.
inline const char* const kLegendLayerName = "保安林凡例";

// Throws host::HostError, in Japanese, when `layer` cannot take legend
// lines of `project`: the project has no coordinate system, the layer is
// not a line layer, cannot be written or lies in another system.
void CheckLegendLayer(const QgsProject& project, QgsVectorLayer& layer);

// The GeoPackage layer 保安林凡例 in 保安林凡例.gpkg next to the project
// file, in the project's coordinate system, added to the project; an
// existing one in that file is opened instead of replaced. A layer without
// the legend lines' rule (LegendRule.h) is given it. Throws host::HostError
// (in Japanese) when the project has no file or no coordinate system, or
// the file cannot be made.
QgsVectorLayer& MakeLegendLayer(QgsProject& project);

// Gives `layer` the legend lines' style (cad/legend/LegendLayerStyle.h) at the
// legend's scale, `paperMillimetresPerUnit` being the paper length of one
// map unit there, when the layer has no style of its own (QGIS's single
// symbol of a new layer) or has this style at another scale; a layer the
// user styled otherwise keeps its style. In the plugin's own GeoPackage
// (MakeLegendLayer) the style is also written as the layer's default, so
// that QGIS applies it whenever the file is opened. Returns whether the
// style was applied; throws host::HostError (in Japanese) when it cannot be.
bool StyleLegendLayer(const QgsProject& project, QgsVectorLayer& layer, double paperMillimetresPerUnit);

// A line string through `points` of a layer of `layerType` (with Z and M
// of 0 where it has them, a multi-line where it is one).
QgsGeometry LineGeometry(const std::vector<host::HostPoint>& points, QgsWkbTypes::Type layerType);

// The number the next legend line of `layer` takes: one more than the
// highest so far, 1 in a layer without any.
int NextLegendNumber(QgsVectorLayer& layer);

// Adds the features as one edit command on the layer's undo stack (the
// layer is put into editing when it is not), with the legend fields the
// layer lacks added in that command too. The legend line's number is taken
// inside the command (NextLegendNumber as the layer then is) and given to
// every feature; it is returned. Nothing stays of a command that fails
// (host::HostError in Japanese).
int AddLegendFeatures(QgsVectorLayer& layer, const std::vector<cad::LegendFeature>& features);

} // namespace quillane::qgis

// GIS layers of a drawing (GeoPackage, Shapefile, GeoJSON): its primitives
// as features with the legend's attributes.
#pragma once

#include "maps/MapData.h"
#include "maps/MapWriter.h"

#include <string>

namespace quillane::cad {

class BuiltinDocument;

// The drawing's features: lines and polylines as line strings, each
// accompanying line as one line string whatever its number of pieces,
// circles and arcs as arcs, marks as points with their size, texts as
// points with their text. Every feature has the legend line's number, the
// kind's name, the part, the pattern's name, the style codes and the layer
// (number and name). `crs` is the reference system the file states.
// Arcs that a format cannot keep become lines within 1/100 mm of paper at
// the drawing's scale. The lines and marks layers carry QGIS styles
// (cad/LegendLayerStyle.h) at the drawing's scale: line widths and dashes
// that come to their paper millimetres there, marks as the diagonal cross
// of their size.
maps::FeatureSet DrawingToLayers(const BuiltinDocument& document, const maps::MapCrs& crs);

// Writes the drawing's layers to `path` in `format`, whole or not at all;
// throws maps::MapError.
void WriteDrawingLayers(const BuiltinDocument& document, const std::string& path,
                        maps::GisFormat format, const maps::MapCrs& crs);

} // namespace quillane::cad

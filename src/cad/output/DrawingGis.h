// GIS layers of a drawing (GeoPackage, Shapefile, GeoJSON): its primitives
// as features with the legend's attributes.
#pragma once

#include "host/HostPrimitive.h"
#include "maps/MapData.h"
#include "maps/MapWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
// (cad/legend/LegendLayerStyle.h) at the drawing's scale: line widths and dashes
// that come to their paper millimetres there, marks as the diagonal cross
// of their size.
maps::FeatureSet DrawingToLayers(const BuiltinDocument& document, const maps::MapCrs& crs);

// The same features made as the drawing's top-level primitives come (a
// batch of legend lines), so that the primitives need not be kept; the
// layers' names and the drawing's scale are given at the end.
class LayerFeatures {
public:
    LayerFeatures();
    ~LayerFeatures();
    LayerFeatures(const LayerFeatures&) = delete;
    LayerFeatures& operator=(const LayerFeatures&) = delete;

    // The next top-level primitive; throws std::runtime_error for one the
    // layers cannot carry (a coordinate that is not a finite number).
    void Add(const host::HostPrimitive& topLevel);
    // The features of the primitives added since the last take, their
    // attributes (indexes into the piece's own) without layer names; for
    // maps::GisLayersStream.
    maps::FeatureSet TakeAdded();
    maps::FeatureSet Take(const std::vector<std::pair<std::int32_t, std::string>>& namedLayers,
                          double paperMillimetresPerUnit, const maps::MapCrs& crs);

private:
    struct Builder;
    std::unique_ptr<Builder> builder_;
};

// What the layers of a drawing at this scale carry besides their features:
// the reference system, the arcs' tolerance and the styles.
maps::FeatureSet LayersHead(double paperMillimetresPerUnit, const maps::MapCrs& crs);

// Writes the drawing's layers to `path` in `format`, whole or not at all;
// throws maps::MapError.
void WriteDrawingLayers(const BuiltinDocument& document, const std::string& path,
                        maps::GisFormat format, const maps::MapCrs& crs);

} // namespace quillane::cad

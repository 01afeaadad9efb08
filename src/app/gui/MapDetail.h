// Levels of detail of a reference map's vector layer, for drawing: the lines
// with their vertices thinned to one per cell of a grid, for cells of 2^k
// map units. A map of millions of vertices seen whole is drawn from a few
// hundred thousand; seen close, from its own vertices, culled by the bounds
// of each line. Plain C++: the painter turns runs into pixels.
#pragma once

#include "maps/MapData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace quillane::gui {

// One line of a level: its vertices, colour and bounds.
struct DetailRun {
    std::span<const maps::MapPoint> points;
    maps::MapColour colour;
    maps::MapBounds bounds;
};

struct DetailLevel {
    // Lines of two or more vertices that stay apart at this level.
    std::vector<DetailRun> runs;
    // Lines that fell into one cell: drawn as a dot.
    std::vector<maps::MapPoint> dots;
    std::vector<maps::MapColour> dotColours;
    std::size_t vertices = 0;
    // The thinned vertices the runs point into (empty for the layer's own).
    std::vector<maps::MapPoint> store;
};

class LayerDetail {
public:
    // `map` keeps `layer` alive for as long as this detail is.
    LayerDetail(std::shared_ptr<const maps::MapFile> map, const maps::MapLayer& layer);

    // The level to draw when one pixel is `unitsPerPixel` map units: cells
    // no larger than a pixel, or the layer's own vertices when thinning
    // would leave most of them.
    const DetailLevel& ForPixel(double unitsPerPixel);
    const DetailLevel& Full() const { return full_; }
    const maps::MapLayer& Layer() const { return layer_; }

    // The cell size of level k: 2^k.
    static double CellOf(int k);

private:
    DetailLevel Thinned(double cell) const;

    std::shared_ptr<const maps::MapFile> map_;
    const maps::MapLayer& layer_;
    DetailLevel full_;
    // Levels made so far; none where a level would keep too much.
    std::map<int, std::unique_ptr<DetailLevel>> levels_;
    int finestThinned_ = -1075; // below: the layer's own vertices
    std::mutex mutex_;
};

// The details of every layer of the maps a canvas shows, made as they are
// first drawn and dropped with their map.
class MapDetailCache {
public:
    LayerDetail& Of(const std::shared_ptr<const maps::MapFile>& map, std::size_t layer);
    // Drops the details of maps not in `keep`.
    void KeepOnly(const std::vector<const maps::MapFile*>& keep);
    std::size_t Size() const { return details_.size(); }

private:
    std::map<std::pair<const maps::MapFile*, std::size_t>, std::unique_ptr<LayerDetail>> details_;
};

} // namespace quillane::gui

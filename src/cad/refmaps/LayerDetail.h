// Levels of detail of a reference map's vector layer, for drawing: the lines
// thinned so that no vertex left out lies farther than a cell of 2^k map
// units from the line kept. A map of millions of vertices seen whole is
// drawn from a few hundred thousand; seen close, from its own vertices,
// culled by the bounds of each line. Levels can be made on another thread
// while the screen draws the best one already made (Shown), never waiting
// for one; a printer waits for the exact one (ForPixel).
#pragma once

#include "maps/MapData.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace quillane::cad {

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
    LayerDetail(const LayerDetail&) = delete;
    LayerDetail& operator=(const LayerDetail&) = delete;

    // The level to draw when one pixel is `unitsPerPixel` map units: cells
    // no larger than a pixel, or the layer's own vertices when thinning
    // would leave most of them. Made now when it is not made yet.
    const DetailLevel& ForPixel(double unitsPerPixel);
    // The same level when it is made (`exact` set); else, without waiting
    // (`exact` cleared), the nearest made level at most two steps coarser
    // or finer, else the quick level when it is at most two steps coarser,
    // else the nearest finer level, the layer's own at the finest.
    const DetailLevel& Shown(double unitsPerPixel, bool& exact) const;
    // Makes the quick level: the lines cut down in one pass to a vertex
    // per cell of 2^q (a vertex is kept where it leaves the cell of the
    // last one kept), drawn while the exact levels are still being made.
    void MakeQuick(int q);

    // The level number k that a pixel of `unitsPerPixel` map units is drawn
    // from (levels coarser than every line are all one level); none when
    // it is drawn from the layer's own vertices for certain.
    std::optional<int> LevelFor(double unitsPerPixel) const;
    // Makes level k unless it is made or known to be the layer's own; when
    // `stop` is set meanwhile, gives up and keeps nothing. True when the
    // level was made now.
    bool Make(int k, const std::atomic<bool>* stop = nullptr);
    // True when the level of k is known: made, or the layer's own.
    bool Has(int k) const;

    // The coarsest level: every line is a dot in it, and in every coarser.
    int Coarsest() const { return coarsest_; }
    // The level whose cell is wider and taller than the whole layer.
    int Whole() const { return whole_; }
    // Levels below this one are the layer's own vertices (known once a
    // level kept most of them); the lowest int while not known.
    int FinestThinned() const;
    std::size_t LevelsMade() const;

    const DetailLevel& Full() const { return full_; }
    const maps::MapLayer& Layer() const { return layer_; }
    // The bounds of each of the layer's lines, in the layer's order.
    const std::vector<maps::MapBounds>& LineBounds() const { return lineBounds_; }
    // The bounds of each stretch of a line: stretch s of line i (s from 0)
    // runs from its vertex s * kStretch to vertex (s + 1) * kStretch or
    // its last, and is StretchBounds()[FirstStretch()[i] + s]; FirstStretch()
    // has one more entry, the end.
    static constexpr std::size_t kStretch = 256;
    const std::vector<maps::MapBounds>& StretchBounds() const { return stretchBounds_; }
    const std::vector<std::size_t>& FirstStretch() const { return firstStretch_; }

    // The cell size of level k: 2^k.
    static double CellOf(int k);

private:
    DetailLevel Thinned(double cell, const std::atomic<bool>* stop) const;
    // The made level for k (k no coarser than Coarsest()); null if none.
    const DetailLevel* Made(int k) const;

    std::shared_ptr<const maps::MapFile> map_;
    const maps::MapLayer& layer_;
    std::vector<maps::MapBounds> lineBounds_;
    std::vector<maps::MapBounds> stretchBounds_;
    std::vector<std::size_t> firstStretch_;
    DetailLevel full_;
    int coarsest_ = 0;
    int whole_ = 0;
    // Levels made so far; two that keep the same vertices share one.
    std::map<int, std::shared_ptr<const DetailLevel>> levels_;
    std::unique_ptr<const DetailLevel> quick_;
    int quickLevel_ = 0;
    int finestThinned_; // below: the layer's own vertices
    mutable std::mutex mutex_;
};

} // namespace quillane::cad

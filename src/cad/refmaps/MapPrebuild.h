// What a large vector map needs before it is drawn and snapped to quickly,
// made on threads of its own as soon as the map is open: the snapping index
// of each layer, and the levels of detail of each layer from the coarsest
// down to where thinning stops paying (a level asked for with Want comes
// first). Until a piece is made the screen draws the best level there is
// and snapping walks the layer; nothing waits for these threads. Dropping
// the last owner stops both threads and waits for them.
#pragma once

#include "cad/refmaps/LayerDetail.h"
#include "cad/snap/SnapIndex.h"
#include "maps/MapData.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quillane::cad {

class MapPrebuild {
public:
    // Starts making the map's pieces; `map` is kept while this lives.
    explicit MapPrebuild(std::shared_ptr<const maps::MapFile> map);
    // Stops making them and waits until the threads have ended.
    ~MapPrebuild();
    MapPrebuild(const MapPrebuild&) = delete;
    MapPrebuild& operator=(const MapPrebuild&) = delete;

    const std::shared_ptr<const maps::MapFile>& Map() const { return map_; }

    // The levels of detail of layer `layer`.
    LayerDetail& Detail(std::size_t layer) const;
    // Level k of layer `layer` is wanted on screen: made before the rest.
    void Want(std::size_t layer, int k);

    // True once the snapping index of the layer is built (or could not be:
    // then snapping goes on walking the layer).
    bool IndexReady(std::size_t layer) const;
    // The layer's index once built; none before, or for a layer without a
    // vertex.
    std::shared_ptr<const SnapIndex> Index(std::size_t layer) const;

    // How many pieces (indexes and levels) are made so far: a change says
    // that the picture may be drawn better now.
    std::uint64_t Made() const { return made_.load(); }
    // True once every index is built and every level made that is made
    // without being asked for, and none is wanted.
    bool Done() const;
    // Waits until Done(); for tests and benchmarks.
    void WaitDone() const;
    // Stops both threads and waits for them (what is made stays usable).
    void Stop();

private:
    void BuildIndexes();
    void BuildLevels();
    // The next level to make: a wanted one, else the next one down the
    // layers' sequence; false when there is none now.
    bool NextLevel(std::size_t& layer, int& k);

    std::shared_ptr<const maps::MapFile> map_;
    std::vector<std::unique_ptr<LayerDetail>> details_;
    struct Slot {
        bool ready = false;
        std::shared_ptr<const SnapIndex> index;
    };
    std::vector<Slot> indexes_;
    // Per layer, the next level of its sequence, and how many levels in a
    // row kept as many vertices as the one before (the sequence ends there).
    struct Sequence {
        int next = 0;
        bool done = false;
        std::size_t lastVertices = 0;
        int same = 0;
    };
    std::vector<Sequence> sequences_;
    std::deque<std::pair<std::size_t, int>> wanted_;
    bool indexesDone_ = false;
    bool levelsIdle_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> made_{0};
    std::thread indexThread_;
    std::thread levelThread_;
};

} // namespace quillane::cad

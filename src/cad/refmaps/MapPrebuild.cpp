#include "cad/refmaps/MapPrebuild.h"

#include "cad/refmaps/LayerSnap.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace quillane::cad {

namespace {

// The sequence of a layer's levels ends where this many levels in a row
// kept hardly more vertices than the one above (finer ones are made when
// wanted) or this far below the coarsest (past the finest zoom of any
// window).
constexpr int kSameLevels = 3;
constexpr double kHardlyMore = 1.01;
constexpr int kDeepestLevel = 64;
// How many levels wanted by the screen are remembered.
constexpr std::size_t kWishes = 16;
// The quick level has a cell of 1/2^kQuickCells of the layer's size: the
// whole layer in a window of 2048 pixels.
constexpr int kQuickCells = 11;
// 2^-1074, the smallest cell a double holds.
constexpr int kSmallestCell = -1074;

} // namespace

MapPrebuild::MapPrebuild(std::shared_ptr<const maps::MapFile> map) : map_(std::move(map))
{
    const std::size_t layers = map_ ? map_->layers.size() : 0;
    details_.reserve(layers);
    for (std::size_t i = 0; i < layers; ++i) {
        details_.push_back(std::make_unique<LayerDetail>(map_, map_->layers[i]));
        // Something to draw the whole map from at once, made in one pass.
        details_.back()->MakeQuick(details_.back()->Whole() - kQuickCells);
        Sequence sequence;
        sequence.next = details_.back()->Coarsest();
                sequences_.push_back(sequence);
    }
    indexes_.resize(layers);
    indexThread_ = std::thread([this] { BuildIndexes(); });
    levelThread_ = std::thread([this] { BuildLevels(); });
}

MapPrebuild::~MapPrebuild()
{
    Stop();
}

void MapPrebuild::Stop()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (indexThread_.joinable()) {
        indexThread_.join();
    }
    if (levelThread_.joinable()) {
        levelThread_.join();
    }
}

LayerDetail& MapPrebuild::Detail(std::size_t layer) const
{
    return *details_.at(layer);
}

void MapPrebuild::Want(std::size_t layer, int k)
{
    if (layer >= details_.size()) {
        throw std::out_of_range("the map has no layer " + std::to_string(layer));
    }
    {
        const std::lock_guard lock(mutex_);
        // The newest wish first: the view the user looks at now. Wishes
        // the user has zoomed past long ago are forgotten.
        std::erase(wanted_, std::make_pair(layer, k));
        wanted_.emplace_front(layer, k);
        if (wanted_.size() > kWishes) {
            wanted_.pop_back();
        }
        levelsIdle_ = false;
    }
    changed_.notify_all();
}

bool MapPrebuild::IndexReady(std::size_t layer) const
{
    const std::lock_guard lock(mutex_);
    return layer < indexes_.size() && indexes_[layer].ready;
}

std::shared_ptr<const SnapIndex> MapPrebuild::Index(std::size_t layer) const
{
    const std::lock_guard lock(mutex_);
    return layer < indexes_.size() ? indexes_[layer].index : nullptr;
}

bool MapPrebuild::Done() const
{
    const std::lock_guard lock(mutex_);
    return indexesDone_ && levelsIdle_ && wanted_.empty();
}

void MapPrebuild::WaitDone() const
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] {
        return stop_.load() || (indexesDone_ && levelsIdle_ && wanted_.empty());
    });
}

void MapPrebuild::BuildIndexes()
{
    for (std::size_t i = 0; i < indexes_.size() && !stop_.load(); ++i) {
        std::shared_ptr<const SnapIndex> index;
        bool built = false;
        try {
            index = IndexLayer(map_->layers[i], &stop_);
            built = !stop_.load();
        } catch (const std::length_error&) {
            // Too many vertices for the index: snapping walks the layer.
        } catch (const std::bad_alloc&) {
        }
        if (built) {
            const std::lock_guard lock(mutex_);
            indexes_[i].ready = true;
            indexes_[i].index = std::move(index);
        }
        ++made_;
        changed_.notify_all();
    }
    {
        const std::lock_guard lock(mutex_);
        indexesDone_ = true;
    }
    changed_.notify_all();
}

bool MapPrebuild::NextLevel(std::size_t& layer, int& k)
{
    while (!wanted_.empty()) {
        const auto [l, level] = wanted_.front();
        wanted_.pop_front();
        if (!details_[l]->Has(level)) {
            layer = l;
            k = level;
            return true;
        }
    }
    for (std::size_t l = 0; l < sequences_.size(); ++l) {
        Sequence& sequence = sequences_[l];
        const LayerDetail& detail = *details_[l];
        if (!sequence.done && (sequence.next < detail.FinestThinned() ||
                               sequence.next < detail.Coarsest() - kDeepestLevel ||
                               sequence.next < kSmallestCell)) {
            sequence.done = true;
        }
        if (!sequence.done) {
            layer = l;
            k = sequence.next;
            return true;
        }
    }
    return false;
}

void MapPrebuild::BuildLevels()
{
    for (;;) {
        std::size_t layer = 0;
        int k = 0;
        {
            std::unique_lock lock(mutex_);
            while (!stop_.load() && !NextLevel(layer, k)) {
                levelsIdle_ = true;
                changed_.notify_all();
                changed_.wait(lock);
            }
            if (stop_.load()) {
                return;
            }
            levelsIdle_ = false;
        }
        LayerDetail& detail = *details_[layer];
        bool failed = false;
        try {
            if (detail.Make(k, &stop_)) {
                ++made_;
                changed_.notify_all();
            }
        } catch (const std::bad_alloc&) {
            // No room for this level: the screen draws another.
            failed = true;
        }
        const std::lock_guard lock(mutex_);
        Sequence& sequence = sequences_[layer];
        if (sequence.done || k != sequence.next) {
            continue; // a wanted level, out of the sequence's order
        }
        if (failed) {
            sequence.done = true;
            continue;
        }
        bool exact = false;
        const std::size_t vertices = detail.Shown(LayerDetail::CellOf(k), exact).vertices;
        const bool hardlyMore =
            static_cast<double>(vertices) <= kHardlyMore * static_cast<double>(sequence.lastVertices);
        sequence.same = hardlyMore ? sequence.same + 1 : 0;
        sequence.lastVertices = vertices;
        sequence.done = sequence.same >= kSameLevels;
        --sequence.next;
    }
}

} // namespace quillane::cad

// Levels of detail of reference map layers.
#include "cad/refmaps/LayerDetail.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quillane::cad {

namespace {

// Thinning that keeps more than this share of the vertices gains nothing.
constexpr double kWorthThinning = 0.6;

maps::MapBounds BoundsOf(std::span<const maps::MapPoint> points)
{
    maps::MapBounds bounds;
    for (const maps::MapPoint& p : points) {
        bounds.Add(p);
    }
    return bounds;
}

// Marks in `keep` the vertices of `points` that stay when every vertex
// left out lies within `tolerance` of the line kept (Douglas and Peucker);
// the first and last stay always.
// False when `stop` was set meanwhile (then `keep` is of no use).
bool Simplify(std::span<const maps::MapPoint> points, double tolerance, std::vector<char>& keep,
              std::vector<std::pair<std::size_t, std::size_t>>& stack,
              const std::atomic<bool>* stop)
{
    const std::size_t n = points.size();
    keep.assign(n, 0);
    keep.front() = 1;
    keep.back() = 1;
    const double limit = tolerance * tolerance;
    stack.clear();
    stack.emplace_back(0, n - 1);
    while (!stack.empty()) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return false;
        }
        const auto [from, to] = stack.back();
        stack.pop_back();
        if (to <= from + 1) {
            continue;
        }
        const maps::MapPoint& a = points[from];
        const maps::MapPoint& b = points[to];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length2 = dx * dx + dy * dy;
        double farthest = -1.0;
        std::size_t at = from;
        for (std::size_t i = from + 1; i < to; ++i) {
            const double px = points[i].x - a.x;
            const double py = points[i].y - a.y;
            double d2 = 0.0;
            if (length2 > 0.0) {
                // Squared distance from the chord a-b (a ring's chord is a point).
                const double cross = px * dy - py * dx;
                d2 = cross * cross / length2;
            } else {
                d2 = px * px + py * py;
            }
            if (d2 > farthest) {
                farthest = d2;
                at = i;
            }
        }
        if (farthest > limit) {
            keep[at] = 1;
            stack.emplace_back(from, at);
            stack.emplace_back(at, to);
        }
    }
    return true;
}

// The finest thinned level while none is known to keep most vertices.
constexpr int kNoLevel = INT_MIN;

} // namespace

LayerDetail::LayerDetail(std::shared_ptr<const maps::MapFile> map, const maps::MapLayer& layer)
    : map_(std::move(map)), layer_(layer), finestThinned_(kNoLevel)
{
    lineBounds_.reserve(layer.lines.size());
    full_.runs.reserve(layer.lines.size());
    double largest = 0.0; // the widest or tallest line
    maps::MapBounds all;
    firstStretch_.reserve(layer.lines.size() + 1);
    for (const maps::MapPolyline& line : layer.lines) {
        // A line's bounds from those of its stretches, which share their
        // ends: each piece lies within one stretch.
        firstStretch_.push_back(stretchBounds_.size());
        maps::MapBounds whole;
        const std::size_t n = line.points.size();
        for (std::size_t from = 0; from == 0 || from + 1 < n; from += kStretch) {
            const std::size_t to = std::min(n, from + kStretch + 1);
            stretchBounds_.push_back(
                BoundsOf(std::span<const maps::MapPoint>(line.points).subspan(from, to - from)));
            const maps::MapBounds& b = stretchBounds_.back();
            whole = {std::min(whole.minX, b.minX), std::min(whole.minY, b.minY),
                     std::max(whole.maxX, b.maxX), std::max(whole.maxY, b.maxY)};
            if (to >= n) {
                break;
            }
        }
        lineBounds_.push_back(whole);
        const maps::MapBounds& bounds = lineBounds_.back();
        all.Add(bounds);
        if (line.points.size() >= 2) {
            full_.runs.push_back({line.points, line.colour, bounds});
            full_.vertices += line.points.size();
            largest = std::max({largest, bounds.maxX - bounds.minX, bounds.maxY - bounds.minY});
        } else if (line.points.size() == 1) {
            full_.dots.push_back(line.points.front());
            full_.dotColours.push_back(line.colour);
            ++full_.vertices;
        }
    }
    firstStretch_.push_back(stretchBounds_.size());
    // A line is a dot at every level whose cell is wider and taller than
    // the line: above 2^coarsest_ every line is, and the levels are one.
    const auto above = [](double size) {
        if (!std::isfinite(size)) {
            return 1023;
        }
        return size > 0.0 ? static_cast<int>(std::floor(std::log2(size))) + 1 : -1074;
    };
    coarsest_ = above(largest);
    whole_ = all.Empty() ? coarsest_ : above(std::max(all.maxX - all.minX, all.maxY - all.minY));
}

double LayerDetail::CellOf(int k)
{
    return std::ldexp(1.0, k);
}

namespace {

// A level of `full`'s lines with cells of `cell`: a line smaller than a
// cell is a dot, of every other `keep(points, store)` appends the vertices
// kept to the level's store (false: given up, none is made).
template <typename Keep>
std::optional<DetailLevel> CutLines(const DetailLevel& full, double cell, Keep&& keep)
{
    DetailLevel level;
    level.store.reserve(full.vertices / 4 + 16);
    struct Pending {
        std::size_t first;
        std::size_t count;
        const DetailRun* run;
    };
    std::vector<Pending> pending;
    pending.reserve(full.runs.size());
    for (const DetailRun& run : full.runs) {
        if (run.bounds.maxX - run.bounds.minX < cell && run.bounds.maxY - run.bounds.minY < cell) {
            level.dots.push_back(run.points.front());
            level.dotColours.push_back(run.colour);
            continue;
        }
        const std::size_t first = level.store.size();
        if (!keep(run.points, level.store)) {
            return std::nullopt;
        }
        pending.push_back({first, level.store.size() - first, &run});
    }
    level.dots.insert(level.dots.end(), full.dots.begin(), full.dots.end());
    level.dotColours.insert(level.dotColours.end(), full.dotColours.begin(),
                            full.dotColours.end());
    // The store no longer grows: the runs may point into it. A level kept
    // while the map is open holds no more than it needs.
    level.store.shrink_to_fit();
    level.runs.reserve(pending.size());
    for (const Pending& p : pending) {
        level.runs.push_back(
            {std::span<const maps::MapPoint>(level.store).subspan(p.first, p.count), p.run->colour,
             p.run->bounds});
    }
    level.vertices = level.store.size() + level.dots.size();
    return level;
}

} // namespace

DetailLevel LayerDetail::Thinned(double cell, const std::atomic<bool>* stop) const
{
    std::vector<char> keep;
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    auto level = CutLines(full_, cell,
                          [&](std::span<const maps::MapPoint> points, auto& store) {
                              if (!Simplify(points, cell, keep, stack, stop)) {
                                  return false;
                              }
                              for (std::size_t i = 0; i < points.size(); ++i) {
                                  if (keep[i]) {
                                      store.push_back(points[i]);
                                  }
                              }
                              return true;
                          });
    return level ? std::move(*level) : DetailLevel{};
}

void LayerDetail::MakeQuick(int q)
{
    const double cell = CellOf(q);
    auto level = CutLines(full_, cell, [cell](std::span<const maps::MapPoint> points, auto& store) {
        maps::MapPoint last = points.front();
        store.push_back(last);
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            const maps::MapPoint& p = points[i];
            if (std::abs(p.x - last.x) >= cell || std::abs(p.y - last.y) >= cell) {
                store.push_back(p);
                last = p;
            }
        }
        store.push_back(points.back());
        return true;
    });
    const std::lock_guard lock(mutex_);
    quick_ = std::make_unique<const DetailLevel>(std::move(*level));
    quickLevel_ = q;
}

std::optional<int> LayerDetail::LevelFor(double unitsPerPixel) const
{
    if (!(unitsPerPixel > 0.0) || !std::isfinite(unitsPerPixel)) {
        return std::nullopt;
    }
    // The largest cell not larger than a pixel.
    const double k = std::floor(std::log2(unitsPerPixel));
    return static_cast<int>(std::min<double>(k, coarsest_));
}

const DetailLevel* LayerDetail::Made(int k) const
{
    const auto found = levels_.find(k);
    return found == levels_.end() ? nullptr : found->second.get();
}

bool LayerDetail::Make(int k, const std::atomic<bool>* stop)
{
    k = std::min(k, coarsest_);
    {
        const std::lock_guard lock(mutex_);
        if (k < finestThinned_ || Made(k) != nullptr) {
            return false;
        }
    }
    // Made without the lock: the screen goes on drawing what is there.
    auto level = std::make_shared<const DetailLevel>(Thinned(CellOf(k), stop));
    if (stop != nullptr && stop->load()) {
        return false;
    }
    const std::lock_guard lock(mutex_);
    if (k < finestThinned_ || Made(k) != nullptr) {
        return false;
    }
    if (level->vertices > kWorthThinning * static_cast<double>(full_.vertices)) {
        // So close that thinning keeps most vertices: this level and
        // every finer one draw the layer's own. (No finer level is made:
        // it would keep as many or more. Levels made stay while the layer
        // does, for the screen may be drawing from one.)
        finestThinned_ = std::max(finestThinned_, k + 1);
        return true;
    }
    // A finer level keeps every vertex that a coarser one keeps (and a line
    // that is a dot in the finer is a dot in the coarser), so two levels
    // with as many vertices are the same: one is kept for both.
    const auto coarser = levels_.upper_bound(k);
    if (coarser != levels_.end() && coarser->second->vertices == level->vertices) {
        level = coarser->second;
    } else if (coarser != levels_.begin()) {
        const auto finer = std::prev(coarser);
        if (finer->second->vertices == level->vertices) {
            level = finer->second;
        }
    }
    levels_.emplace(k, std::move(level));
    return true;
}

bool LayerDetail::Has(int k) const
{
    k = std::min(k, coarsest_);
    const std::lock_guard lock(mutex_);
    return k < finestThinned_ || Made(k) != nullptr;
}

int LayerDetail::FinestThinned() const
{
    const std::lock_guard lock(mutex_);
    return finestThinned_;
}

std::size_t LayerDetail::LevelsMade() const
{
    const std::lock_guard lock(mutex_);
    return levels_.size();
}

const DetailLevel& LayerDetail::ForPixel(double unitsPerPixel)
{
    const std::optional<int> k = LevelFor(unitsPerPixel);
    if (!k) {
        return full_;
    }
    Make(*k);
    const std::lock_guard lock(mutex_);
    const DetailLevel* made = *k < finestThinned_ ? nullptr : Made(*k);
    return made != nullptr ? *made : full_;
}

const DetailLevel& LayerDetail::Shown(double unitsPerPixel, bool& exact) const
{
    exact = true;
    const std::optional<int> k = LevelFor(unitsPerPixel);
    if (!k) {
        return full_;
    }
    const std::lock_guard lock(mutex_);
    if (*k < finestThinned_) {
        return full_;
    }
    if (const DetailLevel* made = Made(*k)) {
        return *made;
    }
    exact = false;
    // A level a step or two coarser draws lines at most a few pixels off;
    // a finer one draws them exactly, with more vertices.
    for (const int step : {1, -1, 2, -2}) {
        if (const DetailLevel* made = Made(*k + step)) {
            return *made;
        }
    }
    if (quick_ && quickLevel_ <= *k + 2) {
        return *quick_;
    }
    const auto finer = levels_.lower_bound(*k);
    if (finer != levels_.begin()) {
        return *std::prev(finer)->second;
    }
    return full_;
}

} // namespace quillane::cad

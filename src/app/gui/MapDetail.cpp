// Levels of detail of reference map layers.
#include "app/gui/MapDetail.h"

#include <algorithm>
#include <cmath>

namespace quillane::gui {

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
void Simplify(std::span<const maps::MapPoint> points, double tolerance, std::vector<char>& keep,
              std::vector<std::pair<std::size_t, std::size_t>>& stack)
{
    const std::size_t n = points.size();
    keep.assign(n, 0);
    keep.front() = 1;
    keep.back() = 1;
    const double limit = tolerance * tolerance;
    stack.clear();
    stack.emplace_back(0, n - 1);
    while (!stack.empty()) {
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
}

} // namespace

LayerDetail::LayerDetail(std::shared_ptr<const maps::MapFile> map, const maps::MapLayer& layer)
    : map_(std::move(map)), layer_(layer)
{
    full_.runs.reserve(layer.lines.size());
    for (const maps::MapPolyline& line : layer.lines) {
        if (line.points.size() >= 2) {
            full_.runs.push_back({line.points, line.colour, BoundsOf(line.points)});
            full_.vertices += line.points.size();
        } else if (line.points.size() == 1) {
            full_.dots.push_back(line.points.front());
            full_.dotColours.push_back(line.colour);
            ++full_.vertices;
        }
    }
}

double LayerDetail::CellOf(int k)
{
    return std::ldexp(1.0, k);
}

DetailLevel LayerDetail::Thinned(double cell) const
{
    DetailLevel level;
    level.store.reserve(full_.vertices / 4 + 16);
    struct Pending {
        std::size_t first;
        std::size_t count;
        const DetailRun* run;
    };
    std::vector<Pending> pending;
    pending.reserve(full_.runs.size());
    std::vector<char> keep;
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    for (const DetailRun& run : full_.runs) {
        // A line smaller than a cell is a dot.
        if (run.bounds.maxX - run.bounds.minX < cell && run.bounds.maxY - run.bounds.minY < cell) {
            level.dots.push_back(run.points.front());
            level.dotColours.push_back(run.colour);
            continue;
        }
        const std::size_t first = level.store.size();
        Simplify(run.points, cell, keep, stack);
        for (std::size_t i = 0; i < run.points.size(); ++i) {
            if (keep[i]) {
                level.store.push_back(run.points[i]);
            }
        }
        pending.push_back({first, level.store.size() - first, &run});
    }
    for (const maps::MapPoint& dot : full_.dots) {
        level.dots.push_back(dot);
    }
    level.dotColours.insert(level.dotColours.end(), full_.dotColours.begin(),
                            full_.dotColours.end());
    // The store no longer grows: the runs may point into it.
    level.runs.reserve(pending.size());
    for (const Pending& p : pending) {
        level.runs.push_back(
            {std::span<const maps::MapPoint>(level.store).subspan(p.first, p.count), p.run->colour,
             p.run->bounds});
    }
    level.vertices = level.store.size() + level.dots.size();
    return level;
}

const DetailLevel& LayerDetail::ForPixel(double unitsPerPixel)
{
    if (!(unitsPerPixel > 0.0) || !std::isfinite(unitsPerPixel)) {
        return full_;
    }
    // The largest cell not larger than a pixel.
    const int k = static_cast<int>(std::floor(std::log2(unitsPerPixel)));
    const std::lock_guard lock(mutex_);
    if (k < finestThinned_) {
        return full_;
    }
    auto found = levels_.find(k);
    if (found == levels_.end()) {
        auto level = std::make_unique<DetailLevel>(Thinned(CellOf(k)));
        if (level->vertices > kWorthThinning * static_cast<double>(full_.vertices)) {
            // So close that thinning keeps most vertices: this level and
            // every finer one draw the layer's own.
            finestThinned_ = k + 1;
            return full_;
        }
        found = levels_.emplace(k, std::move(level)).first;
    }
    return *found->second;
}

LayerDetail& MapDetailCache::Of(const std::shared_ptr<const maps::MapFile>& map, std::size_t layer)
{
    auto& slot = details_[{map.get(), layer}];
    if (!slot) {
        slot = std::make_unique<LayerDetail>(map, map->layers.at(layer));
    }
    return *slot;
}

void MapDetailCache::KeepOnly(const std::vector<const maps::MapFile*>& keep)
{
    std::erase_if(details_, [&](const auto& entry) {
        return std::find(keep.begin(), keep.end(), entry.first.first) == keep.end();
    });
}

} // namespace quillane::gui

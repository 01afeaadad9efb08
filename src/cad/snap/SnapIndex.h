// A spatial index for snapping: the vertices and straight pieces of many
// polylines (millions of vertices), packed once, then asked for the nearest
// vertex or the nearest point on a piece within a tolerance.
#pragma once

#include "maps/MapData.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillane::cad {

class SnapIndex {
public:
    class Builder {
    public:
        // A point of its own (a marker): a vertex, not part of a line.
        void AddPoint(const maps::MapPoint& point);
        // Its vertices and the pieces between them; one vertex is a point.
        void AddPolyline(std::span<const maps::MapPoint> points);
        void Reserve(std::size_t vertices);
        // The index of what was added; an empty one when `stop` is set
        // while it is built (on another thread).
        SnapIndex Build(const std::atomic<bool>* stop = nullptr);

    private:
        friend class SnapIndex;
        std::vector<maps::MapPoint> points_;
        // A piece from one point to the next, or a point alone (both the same).
        std::vector<std::pair<std::uint32_t, std::uint32_t>> items_;
    };

    SnapIndex() = default;

    // The vertex nearest to `p` not farther than `tolerance`; none when
    // there is none. The vertex comes back exactly as it was added.
    std::optional<maps::MapPoint> NearestVertex(const maps::MapPoint& p, double tolerance) const;
    // The point on a piece (or a single point) nearest to `p` within
    // `tolerance`; a vertex exactly where the nearest point is one.
    std::optional<maps::MapPoint> NearestOnLine(const maps::MapPoint& p, double tolerance) const;

    // The pieces (not single points) that pass within `tolerance` of `p`,
    // as their two ends; at most `limit` of them.
    std::vector<std::pair<maps::MapPoint, maps::MapPoint>>
    PiecesNear(const maps::MapPoint& p, double tolerance, std::size_t limit) const;

    std::size_t VertexCount() const { return points_.size(); }
    bool Empty() const { return items_.empty(); }

private:
    struct Box {
        double minX, minY, maxX, maxY;
    };
    struct Item {
        std::uint32_t first;
        std::uint32_t second; // == first for a single point
    };
    template <typename Measure>
    std::optional<maps::MapPoint> Nearest(const maps::MapPoint& p, double tolerance,
                                          Measure&& measure) const;

    std::vector<maps::MapPoint> points_;
    std::vector<Item> items_; // sorted along a Hilbert curve
    // The tree's nodes level by level from the bottom: a node of the first
    // level bounds kNodeSize items, one of a higher level kNodeSize nodes
    // of the level below. The root is the last box.
    std::vector<Box> boxes_;
    std::vector<std::size_t> levelStart_; // where each level begins in boxes_, and the end
};

// The point on the straight piece a-b nearest to p: what the index answers
// for a piece, and what a walk over a layer's lines before its index is
// made must answer alike.
maps::MapPoint NearestOnPiece(const maps::MapPoint& a, const maps::MapPoint& b,
                              const maps::MapPoint& p);

} // namespace quillane::cad

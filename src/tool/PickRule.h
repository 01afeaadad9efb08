// The picking rules of the tool window, for callers that check a line
// before they pick it (the command line refuses a line that the window
// would cut short or not take at all).
#pragma once

#include "host/HostGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace quillane::tool {

// The most points one line takes: the pick count is a 16-bit number.
inline constexpr std::int16_t kMaxPickPoints = 32767;

// Picks closer together than this fraction of their line's extent are one
// point, as a click on the very point kept last is: such a pair has no
// direction that the arithmetic can tell (the vertices a CAD's arc
// flattening leaves 1e-15 apart), and an offset line through it would
// collapse. Far below anything a user picks or a map holds apart.
inline constexpr double kSamePointFraction = 1e-9;

// The bounding box of a line's points, as they come; its tolerance is
// kSamePointFraction of the box's larger side. Points that are not finite
// numbers take no part.
class PickExtent {
public:
    void Add(const host::HostPoint& point)
    {
        if (!std::isfinite(point.X()) || !std::isfinite(point.Y())) {
            return;
        }
        minX_ = std::min(minX_, point.X());
        maxX_ = std::max(maxX_, point.X());
        minY_ = std::min(minY_, point.Y());
        maxY_ = std::max(maxY_, point.Y());
    }
    // The box of all the points, of `points` alone.
    static PickExtent Of(const host::HostPointList& points)
    {
        PickExtent extent;
        for (const auto& point : points.Points()) {
            extent.Add(point);
        }
        return extent;
    }
    // How far apart two points may be and still be one point: 0 for a box
    // of one point or none. Each side is scaled before it is taken, so
    // that the far ends of the range of doubles give no overflow.
    double Tolerance() const
    {
        if (minX_ > maxX_) {
            return 0.0;
        }
        return std::max(kSamePointFraction * maxX_ - kSamePointFraction * minX_,
                        kSamePointFraction * maxY_ - kSamePointFraction * minY_);
    }

private:
    double minX_ = std::numeric_limits<double>::infinity();
    double maxX_ = -std::numeric_limits<double>::infinity();
    double minY_ = std::numeric_limits<double>::infinity();
    double maxY_ = -std::numeric_limits<double>::infinity();
};

// A click within `tolerance` of the point kept last (in each coordinate;
// at 0, on the very point) adds nothing to the pick. The tolerance is that
// of the line's extent as far as it is known: the points kept and the
// candidate.
inline bool IsSamePoint(const host::HostPoint& previous, const host::HostPoint& candidate,
                        double tolerance)
{
    const double dx = std::abs(previous.X() - candidate.X());
    const double dy = std::abs(previous.Y() - candidate.Y());
    return (dx == 0.0 && dy == 0.0) || (dx <= tolerance && dy <= tolerance);
}

// `points` without each point that is the same point, by the extent of the
// whole line, as the one kept before it: the early picks of a line are
// judged by the extent that their clicks could not know yet.
inline host::HostPointList WithoutSamePoints(const host::HostPointList& points)
{
    const double tolerance = PickExtent::Of(points).Tolerance();
    host::HostPointList kept;
    kept.Reserve(points.Points().size());
    for (const auto& point : points.Points()) {
        if (kept.Count() == 0 || !IsSamePoint(kept.Points().back(), point, tolerance)) {
            kept.Add(point.X(), point.Y());
        }
    }
    return kept;
}

// Counts the points that a pick keeps of clicks made in order where they
// are (no snapping moves them), without the limit: the count can pass
// kMaxPickPoints, which the window would refuse.
class PickCount {
public:
    void Click(const host::HostPoint& point)
    {
        PickExtent extent = extent_;
        extent.Add(point);
        if (!last_ || !IsSamePoint(*last_, point, extent.Tolerance())) {
            ++kept_;
            last_ = point;
            extent_ = extent;
        }
    }
    std::size_t Kept() const { return kept_; }
    // More points than one line takes.
    bool OverLimit() const { return kept_ > static_cast<std::size_t>(kMaxPickPoints); }

private:
    std::optional<host::HostPoint> last_;
    PickExtent extent_;
    std::size_t kept_ = 0;
};

} // namespace quillane::tool

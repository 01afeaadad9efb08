// The picking rules of the tool window, for callers that check a line
// before they pick it (the command line refuses a line that the window
// would cut short or not take at all).
#pragma once

#include "host/HostGeometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillane::tool {

// The most points one line takes: the pick count is a 16-bit number.
inline constexpr std::int16_t kMaxPickPoints = 32767;

// A click on the point kept last adds nothing to the pick.
inline bool IsSamePoint(const host::HostPoint& previous, const host::HostPoint& candidate)
{
    return previous.X() == candidate.X() && previous.Y() == candidate.Y();
}

// Counts the points that a pick keeps of clicks made in order where they
// are (no snapping moves them), without the limit: the count can pass
// kMaxPickPoints, which the window would refuse.
class PickCount {
public:
    void Click(const host::HostPoint& point)
    {
        if (!last_ || !IsSamePoint(*last_, point)) {
            ++kept_;
        }
        last_ = point;
    }
    std::size_t Kept() const { return kept_; }
    // More points than one line takes.
    bool OverLimit() const { return kept_ > static_cast<std::size_t>(kMaxPickPoints); }

private:
    std::optional<host::HostPoint> last_;
    std::size_t kept_ = 0;
};

} // namespace quillane::tool

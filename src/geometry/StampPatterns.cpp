// Stamping the pattern copies along the cut points.
#include "geometry/StampPatterns.h"

#include "geometry/M_Calc.h"

#include "base/Message.h"
#include <cstddef>
#include <cstdint>

#include <stdexcept>

namespace quillane::geometry {

void StampPatterns(host::HostGroup& legendGroup,
                   const std::vector<std::shared_ptr<host::HostGroup>>& colGroup,
                   const host::HostPointList& cutPoints)
{
    if (colGroup.empty()) {
        throw Raised<std::invalid_argument>(Message(MessageId::NoEntryToStamp));
    }

    // Every pattern is drawn in its own frame about the origin, so every
    // turn is about (0, 0) and comes before the move.
    host::HostPoint centre;
    centre.SetX(0.0);
    centre.SetY(0.0);
    const host::HostAngle angle;

    std::size_t i = 0;
    const std::int32_t last = cutPoints.Count() - 2;
    for (std::int32_t j = 0; j <= last; ++j) {
        const std::shared_ptr<host::HostGroup>& entry = colGroup[i];
        if (entry) {
            // The copy comes first and the piece's direction after it: a
            // direction that fails leaves its copy made but outside the
            // legend group.
            std::shared_ptr<host::HostGroup> copy = entry->Copy();
            const host::HostPoint& from = cutPoints.Item(j);
            const host::HostPoint& to = cutPoints.Item(j + 1);
            const double a = Direction(from.X(), from.Y(), to.X(), to.Y());
            copy->Rotate(centre, angle.FromRadians(a));
            copy->Move(from.X(), from.Y());
            legendGroup.Add(std::move(copy));
        }
        // A blank takes its turn like a pattern, so each piece gets the
        // entry at the position of the pitch that cut it.
        if (++i == colGroup.size()) {
            i = 0;
        }
    }
}

} // namespace quillane::geometry

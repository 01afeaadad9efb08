// How far a drawing reaches: for the writers' view boxes and headers, the
// legend sheet's layout and the screen's first view.
#pragma once

#include <optional>

namespace quillane::cad {

class BuiltinDocument;

// The smallest axis-aligned box around every primitive of a drawing (arcs by
// their actual sweep, text by its position and height, marks by their
// size); none for a drawing without primitives.
struct Extent {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};
std::optional<Extent> DrawingExtent(const BuiltinDocument& document);

} // namespace quillane::cad

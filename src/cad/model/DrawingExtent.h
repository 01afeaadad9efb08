// How far a drawing reaches: for the writers' view boxes and headers, the
// legend sheet's layout and the screen's first view.
#pragma once

#include "host/HostPrimitive.h"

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

// The extent built up primitive by primitive, for a drawing written as its
// primitives come.
class ExtentBuilder {
public:
    void Add(double x, double y);
    void Add(const host::HostPoint& p) { Add(p.X(), p.Y()); }
    void Add(const host::HostPrimitive& primitive);
    const std::optional<Extent>& Result() const { return extent_; }

private:
    std::optional<Extent> extent_;
};

} // namespace quillane::cad

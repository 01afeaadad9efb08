// Which way round an area's boundary is walked. A legend's offset lines lie
// on the left of its direction of travel (the offset polyline's side False,
// a quarter turn counter-clockwise in a drawing whose y runs up), so a ring
// walked counter-clockwise has them inside its area. Formats differ in the
// order they keep rings in (a Shapefile's outer rings run clockwise, a
// GeoJSON file's or GeoPackage's usually counter-clockwise), so the order
// is set here from the ring's role, whatever the file held.
#pragma once

#include "maps/MapData.h"

#include <optional>
#include <string>
#include <vector>

namespace quillane::along {

enum class Side {
    Inside,  // the area on the legend's left: outer rings counter-clockwise, holes clockwise
    Outside, // the area on the legend's right: the other way round
};

// "inside" or "outside"; none for anything else.
std::optional<Side> ParseSide(const std::string& text);

// Twice the signed area of a ring (positive when counter-clockwise), by
// the shoelace formula; the ring may or may not repeat its first vertex.
double TwiceSignedArea(const std::vector<maps::MapPoint>& ring);

// Turns `ring` round where needed so that the area it bounds lies on the
// side asked for: `hole` for a hole of its polygon. A ring of no area is
// left as it is.
void OrientRing(std::vector<maps::MapPoint>& ring, bool hole, Side side);

} // namespace quillane::along

// A map sheet: what of a drawing falls on one sheet of a series. Legends
// are drawn along whole boundaries and cut afterwards at the sheet's
// border, so that a sheet shows no legend along its own edge (as one drawn
// along boundaries clipped to the sheet would) and two sheets side by side
// join.
#pragma once

#include "host/HostFactory.h"
#include "host/HostPrimitive.h"

#include <memory>
#include <optional>
#include <string>

namespace quillane::along {

struct Sheet {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;

    // Whether a point counts as on the sheet: the left and bottom edges
    // belong to it, the right and top ones to the next sheet, so that of
    // two sheets side by side exactly one keeps what stands on their edge.
    bool Holds(double x, double y) const
    {
        return x >= minX && x < maxX && y >= minY && y < maxY;
    }
    // Whether a rectangle, grown by `reach` on every side, meets the sheet.
    bool Meets(double x0, double y0, double x1, double y1, double reach) const
    {
        return x0 - reach <= maxX && x1 + reach >= minX && y0 - reach <= maxY &&
               y1 + reach >= minY;
    }
};

// "XMIN,YMIN,XMAX,YMAX" in decimal numbers, the minimum below the maximum
// on both axes; none for anything else.
std::optional<Sheet> ParseSheet(const std::string& text);

// What of `primitive` lies on the sheet, made by `factory`: lines and
// polylines cut at the border (a polyline that leaves the sheet and comes
// back gives a polyline for each piece on it, all in its place in the
// group); circles, arcs, marks and texts kept whole when their centre or
// position is on the sheet and left out otherwise, so that a pattern's
// circle is on exactly one sheet; a group cut member by member, keeping its
// name and origin, and left out when nothing of it remains. None when
// nothing of it is on the sheet.
std::shared_ptr<host::HostPrimitive> CutToSheet(const host::HostPrimitive& primitive,
                                                const Sheet& sheet, host::HostFactory& factory);

} // namespace quillane::along

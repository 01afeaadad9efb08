// The angles of the host's arcs, which run counter-clockwise from their
// start point to their end point about their centre.
#pragma once

#include "host/HostPrimitive.h"

#include <cmath>
#include <numbers>

namespace quillane::cad {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Angle of p about center in [0, 2π).
inline double AngleOf(const host::HostPoint& center, const host::HostPoint& p)
{
    const double a = std::atan2(p.Y() - center.Y(), p.X() - center.X());
    return a < 0.0 ? a + kTwoPi : a;
}

// The counter-clockwise sweep of an arc from its start to its end point; a
// start equal to the end is a full turn.
inline double SweepOf(const host::HostArc& arc)
{
    double sweep = AngleOf(arc.Center(), arc.EndPoint()) - AngleOf(arc.Center(), arc.StartPoint());
    return sweep <= 0.0 ? sweep + kTwoPi : sweep;
}

} // namespace quillane::cad

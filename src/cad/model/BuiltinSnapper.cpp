#include "base/Message.h"
#include "cad/model/BuiltinSnapper.h"

#include "cad/model/BuiltinInternal.h"
#include "cad/model/DrawingSnap.h"
#include "cad/primitives/DrawingWalk.h"

#include <cmath>
#include <limits>
#include <set>

namespace quillane::cad {

namespace {

// Rounds to the nearest multiple of the spacing; +0 rather than -0 for a
// point just left of zero, so that it reads back as written.
double ToGrid(double value, double spacing)
{
    const double snapped = std::round(value / spacing) * spacing + 0.0;
    if (!std::isfinite(snapped)) {
        throw Raised<host::HostError>(Message(MessageId::SnapTooFar));
    }
    return snapped;
}

// Calls `visit` on each end point of the primitive: the two ends of a line
// or an arc, the first and last vertex of a polyline, those of every member
// of a group. Circles, marks and texts have no end points; nor has anything
// on a hidden layer.
template <typename Visit>
void ForEachEndPoint(const host::HostPrimitive& primitive, const std::set<std::int32_t>& hidden,
                     Visit& visit)
{
    ForEachLeaf(primitive, [&](const host::HostPrimitive& leaf) {
        if (hidden.count(leaf.Layer()) > 0) {
            return;
        }
        switch (leaf.Kind()) {
        case host::PrimitiveKind::Line: {
            const auto& line = static_cast<const host::HostLine&>(leaf);
            visit(line.StartPoint());
            visit(line.EndPoint());
            break;
        }
        case host::PrimitiveKind::Arc: {
            const auto& arc = static_cast<const host::HostArc&>(leaf);
            visit(arc.StartPoint());
            visit(arc.EndPoint());
            break;
        }
        case host::PrimitiveKind::Polyline: {
            const auto& curve = static_cast<const host::HostPolyline&>(leaf).CurvePoints();
            if (curve.Count() > 0) {
                visit(curve.Points().front());
                visit(curve.Points().back());
            }
            break;
        }
        case host::PrimitiveKind::Group:
        case host::PrimitiveKind::Circle:
        case host::PrimitiveKind::Mark:
        case host::PrimitiveKind::Text:
            break;
        }
    });
}

} // namespace

bool Snapper::SnapPoint(host::HostPoint& point, host::HostView&)
{
    if (!impl_.host) {
        HostGone();
    }
    const SnapSettings& settings = impl_.host->Snapping();
    switch (settings.mode) {
    case SnapMode::Free:
        return true;
    case SnapMode::Reject:
        return false;
    case SnapMode::Grid: {
        const double x = ToGrid(point.X(), settings.grid);
        const double y = ToGrid(point.Y(), settings.grid);
        point.SetX(x);
        point.SetY(y);
        return true;
    }
    case SnapMode::Endpoints:
        ToNearestEndPoint(point, settings.tolerance);
        return true;
    case SnapMode::Objects:
        if (const auto hit = SnapToObjects(impl_.self, settings.objects, point, settings.tolerance)) {
            point = hit->point;
        }
        return true;
    case SnapMode::Vertex:
    case SnapMode::Line: {
        const auto target =
            settings.mode == SnapMode::Vertex ? SnapTarget::Vertex : SnapTarget::Line;
        if (const auto snapped = SnapInDrawing(impl_.self, target, point, settings.tolerance)) {
            point = *snapped;
        }
        return true;
    }
    }
    return true;
}

void Snapper::ToNearestEndPoint(host::HostPoint& point, double tolerance) const
{
    const host::HostPoint* nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    auto consider = [&](const host::HostPoint& end) {
        const double d = std::hypot(end.X() - point.X(), end.Y() - point.Y());
        if (d <= tolerance && d < best) {
            best = d;
            nearest = &end;
        }
    };
    const auto& primitives = impl_.primitives;
    for (std::int32_t i = 0; i < primitives.Count(); ++i) {
        ForEachEndPoint(*primitives.Item(i), impl_.hiddenLayers, consider);
    }
    if (nearest) {
        point = *nearest;
    }
}

} // namespace quillane::cad

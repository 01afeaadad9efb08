// Merging areas: the union of many polygons by GEOS (through OGR's
// UnionCascaded), and which of them each polygon of the union holds, so
// that a boundary drawn along the union still says which features made it.
#include "maps/gdal/GdalReading.h"
#include "maps/gdal/GdalSupport.h"

#include <ogr_api.h>
#include <ogr_geometry.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>

namespace quillane::maps::gdal {

namespace {

std::unique_ptr<OGRPolygon> ToPolygon(const MapArea& area)
{
    auto polygon = std::make_unique<OGRPolygon>();
    for (const auto& points : area.rings) {
        auto ring = std::make_unique<OGRLinearRing>();
        ring->setNumPoints(static_cast<int>(points.size()), FALSE);
        for (std::size_t i = 0; i < points.size(); ++i) {
            ring->setPoint(static_cast<int>(i), points[i].x, points[i].y);
        }
        ring->closeRings();
        polygon->addRingDirectly(ring.release());
    }
    return polygon;
}

MapArea ToArea(const OGRPolygon& polygon)
{
    MapArea area;
    for (const OGRLinearRing* ring : polygon) {
        std::vector<MapPoint> points(static_cast<std::size_t>(ring->getNumPoints()));
        for (int i = 0; i < ring->getNumPoints(); ++i) {
            points[static_cast<std::size_t>(i)] = {ring->getX(i), ring->getY(i)};
        }
        area.rings.push_back(std::move(points));
    }
    return area;
}

// The polygons of a union's result, whatever type GEOS gave it.
void CollectPolygons(const OGRGeometry& geometry, std::vector<const OGRPolygon*>& out)
{
    switch (wkbFlatten(geometry.getGeometryType())) {
    case wkbPolygon:
        if (!geometry.IsEmpty()) {
            out.push_back(geometry.toPolygon());
        }
        break;
    case wkbMultiPolygon:
    case wkbGeometryCollection: {
        const auto& collection = *geometry.toGeometryCollection();
        for (int i = 0; i < collection.getNumGeometries(); ++i) {
            CollectPolygons(*collection.getGeometryRef(i), out);
        }
        break;
    }
    default:
        break; // lines and points of a degenerate union bound no area
    }
}

struct PreparedDeleter {
    void operator()(OGRPreparedGeometryH prepared) const { OGRDestroyPreparedGeometry(prepared); }
};
using PreparedPtr = std::unique_ptr<std::remove_pointer_t<OGRPreparedGeometryH>, PreparedDeleter>;

// A point inside `polygon` (GEOS's point on surface); false where there
// is none (an area of nothing).
bool PointInside(const OGRPolygon& polygon, OGRPoint& point)
{
    const std::unique_ptr<OGRGeometry> found(OGRGeometry::FromHandle(
        OGR_G_PointOnSurface(OGRGeometry::ToHandle(const_cast<OGRPolygon*>(&polygon)))));
    if (!found || wkbFlatten(found->getGeometryType()) != wkbPoint || found->IsEmpty()) {
        return false;
    }
    point = *found->toPoint();
    return true;
}

} // namespace

BackendStatus UnionGdalAreas(const std::vector<MapArea>& areas, std::vector<MergedArea>& merged)
{
    const QuietGdal quiet;
    OGRMultiPolygon all;
    std::vector<OGRPoint> inside(areas.size());
    std::vector<bool> hasInside(areas.size(), false);
    for (std::size_t i = 0; i < areas.size(); ++i) {
        std::unique_ptr<OGRPolygon> polygon = ToPolygon(areas[i]);
        // A ring that crosses itself is taken as the area it encloses, as
        // GIS programs show it, rather than failing the whole union.
        if (!polygon->IsValid()) {
            std::unique_ptr<OGRGeometry> valid(polygon->MakeValid());
            if (!valid) {
                continue;
            }
            std::vector<const OGRPolygon*> parts;
            CollectPolygons(*valid, parts);
            for (const OGRPolygon* part : parts) {
                if (!hasInside[i]) {
                    hasInside[i] = PointInside(*part, inside[i]);
                }
                all.addGeometry(part);
            }
            continue;
        }
        hasInside[i] = PointInside(*polygon, inside[i]);
        all.addGeometryDirectly(polygon.release());
    }
    std::unique_ptr<OGRGeometry> united(all.UnionCascaded());
    if (!united) {
        return {MapProblem::ReadFailed, "the union of the areas failed: " + QuietGdal::LastMessage()};
    }
    std::vector<const OGRPolygon*> polygons;
    CollectPolygons(*united, polygons);
    // Each area lies in the one polygon of the union that holds a point of
    // its inside; a prepared polygon answers that without walking its rings.
    std::vector<OGREnvelope> envelopes(polygons.size());
    std::vector<PreparedPtr> prepared(polygons.size());
    for (std::size_t j = 0; j < polygons.size(); ++j) {
        polygons[j]->getEnvelope(&envelopes[j]);
    }
    std::vector<std::vector<std::size_t>> members(polygons.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (!hasInside[i]) {
            continue;
        }
        const double x = inside[i].getX();
        const double y = inside[i].getY();
        for (std::size_t j = 0; j < polygons.size(); ++j) {
            const OGREnvelope& e = envelopes[j];
            if (x < e.MinX || x > e.MaxX || y < e.MinY || y > e.MaxY) {
                continue;
            }
            if (!prepared[j]) {
                prepared[j].reset(OGRCreatePreparedGeometry(
                    OGRGeometry::ToHandle(const_cast<OGRPolygon*>(polygons[j]))));
            }
            if (prepared[j] && OGRPreparedGeometryIntersects(prepared[j].get(),
                                                             OGRGeometry::ToHandle(&inside[i]))) {
                members[j].push_back(i);
                break;
            }
        }
    }
    // In the order of each polygon's first member, so that the result
    // follows the file and not GEOS's arrangement.
    std::vector<std::size_t> order(polygons.size());
    for (std::size_t j = 0; j < order.size(); ++j) {
        order[j] = j;
    }
    const auto first = [&](std::size_t j) {
        return members[j].empty() ? areas.size() : members[j].front();
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return first(a) < first(b); });
    merged.clear();
    merged.reserve(polygons.size());
    for (const std::size_t j : order) {
        merged.push_back({ToArea(*polygons[j]), std::move(members[j])});
    }
    return {};
}

} // namespace quillane::maps::gdal

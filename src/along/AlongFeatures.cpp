/*
 * Turns features into lines and hands them to the callback. Feature resolves the kind first, then
 * gives line strings at once and gathers rings into areas. Without merging these go straight
 * through GiveArea; with merging they wait in singleKind_ or byKind_ until Finish unites each
 * group and sends the result through the same GiveArea. Finish therefore has to follow the last
 * Feature, or the waiting areas give no line. A false from the callback travels up through every
 * level as the return value.
 */
#include "along/AlongFeatures.h"

#include "maps/MapReader.h"

#include <algorithm>
#include <set>
#include <utility>

namespace quillane::along {

namespace {

std::shared_ptr<const host::LegendOrigin> OriginOf(const std::string& file,
                                                   const std::string& layer, std::string features,
                                                   const std::string& value)
{
    auto origin = std::make_shared<host::LegendOrigin>();
    origin->file = file;
    origin->layer = layer;
    origin->features = std::move(features);
    origin->value = value;
    return origin;
}

// Distinct texts in the order first met, joined by commas.
std::string Joined(const std::vector<std::string>& texts)
{
    std::set<std::string> seen;
    std::string joined;
    for (const auto& text : texts) {
        // The set only tells whether a text is new; the order comes from the walk, so 7, 3, 7
        // becomes "7,3".
        if (seen.insert(text).second) {
            joined += (joined.empty() ? "" : ",") + text;
        }
    }
    return joined;
}

} // namespace

AlongFeatures::AlongFeatures(AlongRules rules, KindRules& kinds, Give give)
    : rules_(std::move(rules)), kinds_(kinds), give_(std::move(give))
{
}

// Gives one line per ring, or several where a ring exceeds the vertex limit. The rings are
// reversed or moved from on the way, so the caller can't use the area afterwards.
bool AlongFeatures::GiveArea(maps::MapArea& area, const std::string& source, int kind,
                             std::shared_ptr<const host::LegendOrigin> origin)
{
    for (std::size_t r = 0; r < area.rings.size(); ++r) {
        std::vector<maps::MapPoint>& ring = area.rings[r];
        // The first ring is the outer one and the rest are holes. Turning comes before cutting, so
        // that all pieces run the same way round.
        OrientRing(ring, r > 0, rules_.side);
        const std::string ringSource =
            source + (area.rings.size() > 1 ? ", ring " + std::to_string(r + 1) : "");
        const std::size_t most = rules_.maxVertices;
        const bool split = most >= 2 && ring.size() > most;
        std::size_t piece = 0;
        // Steps by one less than the limit, so neighbouring pieces share a vertex and the boundary
        // has no gap: 10 points with a limit of 4 give points 0-3, 3-6 and 6-9. A ring of fewer
        // than two points gives nothing.
        for (std::size_t first = 0; first + 1 < ring.size(); first += most - 1) {
            AlongLine line;
            line.source = ringSource + (split ? ", piece " + std::to_string(++piece) : "");
            if (split) {
                const std::size_t last = std::min(ring.size(), first + most);
                line.points.assign(ring.begin() + static_cast<std::ptrdiff_t>(first),
                                   ring.begin() + static_cast<std::ptrdiff_t>(last));
            } else {
                line.points = std::move(ring);
            }
            line.kind = kind < 0 ? std::nullopt : std::optional<int>(kind);
            line.origin = origin;
            if (!give_(std::move(line))) {
                return false;
            }
            // An uncut ring was moved out whole, so one pass is all there is. Leaving here also
            // keeps the step from being used when the limit is 0, where it would wrap around.
            if (!split) {
                break;
            }
        }
    }
    return true;
}

bool AlongFeatures::Feature(const std::string& layer, std::vector<maps::MapPolyline>& lines,
                            const std::string& value, bool null)
{
    if (lines.empty()) {
        return true;
    }
    const std::optional<int> resolved = kinds_.Resolve(value, null);
    if (!resolved) {
        ++unmatched_;
        return true;
    }
    // From here on -1 stands for the run's own kind and becomes an empty optional in the line.
    const int kind = kinds_.ByField() ? *resolved : -1;
    const std::int64_t fid = lines.front().fid;
    const std::string shownValue = kinds_.ByField() && !null ? value : std::string();
    std::shared_ptr<const host::LegendOrigin> origin;
    // Built on first use and then shared by the feature's lines. Areas put aside for merging never
    // ask for it, since Finish makes an origin for each merged area.
    const auto originOfFeature = [&] {
        if (!origin) {
            origin = OriginOf(rules_.file, layer, std::to_string(fid), shownValue);
        }
        return origin;
    };
    // The areas of the feature: an outer ring starts one, its holes follow.
    std::vector<maps::MapArea> areas;
    std::vector<std::string> sources;
    for (auto& polyline : lines) {
        if (polyline.ring == maps::MapRing::None) {
            AlongLine line;
            line.source = rules_.file + ": " + polyline.source;
            line.points = std::move(polyline.points);
            line.kind = kind < 0 ? std::nullopt : std::optional<int>(kind);
            line.origin = originOfFeature();
            if (!give_(std::move(line))) {
                return false;
            }
            continue;
        }
        if (polyline.ring == maps::MapRing::Outer) {
            areas.emplace_back();
            // "feature 3, part 2, ring 1" names the area by "feature 3, part 2".
            std::string source = polyline.source;
            // The search runs from the end, so only the ring number is cut off; GiveArea adds its
            // own where an area has several rings.
            if (const auto ring = source.rfind(", ring "); ring != std::string::npos) {
                source.erase(ring);
            }
            sources.push_back(rules_.file + ": " + source);
        } else if (areas.empty()) {
            continue; // a hole whose outer ring gave no line
        }
        areas.back().rings.push_back(std::move(polyline.points));
    }
    for (std::size_t a = 0; a < areas.size(); ++a) {
        if (!rules_.merge) {
            if (!GiveArea(areas[a], sources[a], kind, originOfFeature())) {
                return false;
            }
            continue;
        }
        // The list grows to the highest kind met, leaving empty groups for kinds without areas:
        // kind 4 first makes five groups, and Finish passes over the four that stay empty.
        if (kind >= 0 && byKind_.size() <= static_cast<std::size_t>(kind)) {
            byKind_.resize(static_cast<std::size_t>(kind) + 1);
        }
        auto& waiting = kind < 0 ? singleKind_ : byKind_[static_cast<std::size_t>(kind)];
        waiting.push_back({std::move(areas[a]), fid, layer, shownValue});
    }
    return true;
}

bool AlongFeatures::Finish()
{
    // Unites one group and gives each resulting area. The geometry is moved out for the union, but
    // the group itself has to stay unchanged until the loop ends, because the members of a merged
    // area are positions in it.
    const auto merge = [&](std::vector<Area>& group, int kind) {
        if (group.empty()) {
            return true;
        }
        std::vector<maps::MapArea> areas;
        areas.reserve(group.size());
        for (auto& area : group) {
            areas.push_back(std::move(area.area));
        }
        const std::string kindName =
            kind >= 0 && static_cast<std::size_t>(kind) < rules_.kinds.size()
                ? rules_.kinds[static_cast<std::size_t>(kind)]
                : std::string();
        const std::string what =
            rules_.file + (kindName.empty() ? std::string() : " (kind " + kindName + ")");
        std::vector<maps::MergedArea> merged = maps::UnionAreas(areas, what);
        areas.clear();
        std::size_t number = 0;
        for (auto& polygon : merged) {
            std::vector<std::string> fids;
            std::vector<std::string> layers;
            std::vector<std::string> values;
            for (const std::size_t member : polygon.members) {
                fids.push_back(std::to_string(group[member].fid));
                layers.push_back(group[member].layer);
                values.push_back(group[member].value);
            }
            const std::string source =
                what + ": merged area " + std::to_string(++number) +
                (fids.empty() ? std::string() : " (features " + Joined(fids) + ")");
            // A merged area names all the features it came from, each distinct id, layer and value
            // once.
            if (!GiveArea(polygon.area, source, kind,
                          OriginOf(rules_.file, Joined(layers), Joined(fids), Joined(values)))) {
                return false;
            }
        }
        // Emptied so that a further Finish doesn't give these areas again.
        group.clear();
        return true;
    };
    if (!merge(singleKind_, -1)) {
        return false;
    }
    for (std::size_t k = 0; k < byKind_.size(); ++k) {
        if (!merge(byKind_[k], static_cast<int>(k))) {
            return false;
        }
    }
    return true;
}

} // namespace quillane::along

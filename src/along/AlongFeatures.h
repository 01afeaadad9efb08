// The features of a GIS layer turned into the lines legends are drawn
// along: each feature's kind resolved, areas walked on the side asked for,
// the touching areas of one kind merged into one boundary, and what each
// line came from kept for the legend layers. The one place these rules
// live: the command, the desktop program and any later front end feed it
// the features a map reader gives.
#pragma once

#include "along/AreaSide.h"
#include "along/KindRules.h"
#include "host/HostPrimitive.h"
#include "maps/MapData.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillane::along {

struct AlongLine {
    // For messages: "FILE: feature 3, ring 2", "FILE: kind K, merged area 4".
    std::string source;
    std::vector<maps::MapPoint> points;
    // The legend kind (its list position); none: the run's own.
    std::optional<int> kind;
    std::shared_ptr<const host::LegendOrigin> origin;
};

struct AlongRules {
    Side side = Side::Inside;
    bool merge = true;
    // The file, as the legend layers name it.
    std::string file;
    // The kinds' names, for messages.
    std::vector<std::string> kinds;
    // The most vertices one legend line takes: a longer boundary of an
    // area (a merged forest's outline can have very many) is drawn as
    // consecutive lines of at most this many, each starting where the one
    // before it ended. 0: no limit.
    std::size_t maxVertices = 0;
};

// Fed feature by feature (one file's); hands each line on as soon as it is
// settled: a line string at once, an area at once without merging, and the
// merged areas, kind by kind in list order, at Finish. A false return of
// `give` stops the feeding (the caller is to read no further).
class AlongFeatures {
public:
    using Give = std::function<bool(AlongLine&& line)>;

    AlongFeatures(AlongRules rules, KindRules& kinds, Give give);

    // One feature's lines as the map reader gave them (line strings, and
    // polygons as an outer ring followed by its holes), with its layer, id
    // and its attribute's value. False when `give` stopped.
    bool Feature(const std::string& layer, std::vector<maps::MapPolyline>& lines,
                 const std::string& value, bool null);
    // The merged areas. Throws maps::MapError when the union fails.
    bool Finish();

    // Features passed over because their value named no kind.
    std::size_t Unmatched() const { return unmatched_; }

private:
    struct Area {
        maps::MapArea area;
        std::int64_t fid = 0;
        std::string layer;
        std::string value;
    };

    bool GiveArea(maps::MapArea& area, const std::string& source, int kind,
                  std::shared_ptr<const host::LegendOrigin> origin);

    AlongRules rules_;
    KindRules& kinds_;
    Give give_;
    std::vector<std::vector<Area>> byKind_; // areas waiting to be merged, by kind
    std::vector<Area> singleKind_;          // the same where the run has one kind
    std::size_t unmatched_ = 0;
};

} // namespace quillane::along

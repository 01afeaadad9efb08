#include "app/cli/AlongReader.h"

#include "app/cli/Commands.h"
#include "app/cli/LegendDrawing.h"
#include "maps/MapReader.h"
#include "tool/PickRule.h"

#include <algorithm>
#include <unordered_set>

namespace quillane::cli {

namespace {

std::string LayerList(const std::vector<std::string>& layers)
{
    std::string list;
    for (const auto& name : layers) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

// The map reader's refusals, in the words of a command that reads lines.
CommandError AlongError(const maps::MapError& error)
{
    const std::string& path = error.Path();
    const std::string reason = error.Detail().empty() ? std::string() : " (" + error.Detail() + ")";
    switch (error.Problem()) {
    case maps::MapProblem::NotAvailable:
        return CommandError(path + ": reading lines from CAD and GIS files is not available in "
                                   "this build of quillane (it was built without GDAL)");
    case maps::MapProblem::Unreadable:
        return CommandError(path + ": cannot be read as a CAD or GIS file of lines" + reason);
    case maps::MapProblem::NoLayers:
        return CommandError(path + ": holds no line");
    default:
        return CommandError(error.what());
    }
}

} // namespace

bool AlongReadingAvailable()
{
    return maps::MapReadingAvailable();
}

AlongLines ReadAlongFile(const std::string& path, const std::vector<std::string>& layers,
                         maps::MapSource source, const maps::MapCrs& target)
{
    maps::MapFile map;
    try {
        maps::OpenOptions options;
        options.raster = false;
        options.source = source;
        options.target = target;
        map = maps::OpenMap(path, options);
    } catch (const maps::MapError& error) {
        throw AlongError(error);
    }
    const auto wanted = [&layers](const std::string& name) {
        return layers.empty() || std::find(layers.begin(), layers.end(), name) != layers.end();
    };

    AlongLines result;
    result.crs = map.crs;
    result.bounds = map.bounds;
    // Features of the wanted layers, and of those the ones that gave a line.
    std::int64_t features = 0;
    std::unordered_set<std::int64_t> withLine;
    for (auto& layer : map.layers) {
        if (!wanted(layer.name)) {
            continue;
        }
        features += layer.features;
        for (auto& polyline : layer.lines) {
            LineToPick line{path + ": " + polyline.source, {}};
            line.points.reserve(polyline.points.size());
            for (const auto& p : polyline.points) {
                line.points.push_back({p.x, p.y});
            }
            // A line whose vertices are all one position is passed over.
            const tool::PickCount count = CountPicked(line);
            if (count.Kept() < 2) {
                continue;
            }
            if (count.OverLimit()) {
                throw CommandError(line.source + ": has " + std::to_string(count.Kept()) +
                                   " vertices; one legend line takes at most " +
                                   std::to_string(tool::kMaxPickPoints));
            }
            withLine.insert(polyline.feature);
            result.lines.push_back(std::move(line));
        }
    }
    result.passedOver = static_cast<int>(features - static_cast<std::int64_t>(withLine.size()));
    if (result.lines.empty()) {
        throw CommandError(path + ": holds no line" +
                           (layers.empty() ? std::string() : " on layer " + LayerList(layers)));
    }
    return result;
}

} // namespace quillane::cli

#include "app/cli/AlongReader.h"

#include "app/cli/Commands.h"
#include "app/cli/LegendDrawing.h"
#include "maps/MapReader.h"
#include "tool/PickRule.h"

#include <algorithm>
#include <map>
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

CommandError TooManyVertices(const LineToPick& line, const tool::PickCount& count)
{
    return CommandError(line.source + ": has " + std::to_string(count.Kept()) +
                        " vertices; one legend line takes at most " +
                        std::to_string(tool::kMaxPickPoints));
}

// Takes the system and stops before the first feature.
class SystemOnly final : public maps::LineSink {
public:
    bool Begin(const maps::MapCrs& crs, const maps::MapCrs&, bool) override
    {
        crs_ = crs;
        return false;
    }
    bool Feature(const std::string&, std::vector<maps::MapPolyline>&) override { return false; }
    maps::MapCrs crs_;
};

// The lines of the wanted layers, in the order of the whole file's
// reading: layer by layer in the order each first appears. Where the
// layers come mixed (a DXF's), the first one's lines pass straight on and
// the others' wait for the end of the file.
class AlongSink final : public maps::LineSink {
public:
    AlongSink(const std::string& path, const std::vector<std::string>& layers,
              const std::function<bool(LineToPick&&)>& take)
        : path_(path), layers_(layers), take_(take)
    {
    }

    bool Begin(const maps::MapCrs&, const maps::MapCrs&, bool layersTogether) override
    {
        together_ = layersTogether;
        return true;
    }

    bool Feature(const std::string& layer, std::vector<maps::MapPolyline>& lines) override
    {
        if (!layers_.empty() && std::find(layers_.begin(), layers_.end(), layer) == layers_.end()) {
            return true;
        }
        if (!together_ && first_.empty()) {
            first_ = layer;
        }
        const bool waits = !together_ && layer != first_;
        auto& waiting = waits ? Waiting(layer) : waitingNone_;
        bool gaveLine = false;
        for (auto& polyline : lines) {
            Checked line{{path_ + ": " + polyline.source, {}}, {}};
            line.line.points.reserve(polyline.points.size());
            for (const auto& p : polyline.points) {
                line.line.points.push_back({p.x, p.y});
            }
            // A line whose vertices are all one position is passed over.
            line.count = CountPicked(line.line);
            if (line.count.Kept() < 2) {
                continue;
            }
            gaveLine = true;
            if (waits) {
                waiting.push_back(std::move(line));
            } else if (!Give(line)) {
                return false;
            }
        }
        count_.passedOver += gaveLine ? 0 : 1;
        return true;
    }

    // The lines that waited for the end of the file.
    void Finish()
    {
        for (auto& layer : waiting_) {
            for (auto& line : layer.second) {
                if (!Give(line)) {
                    return;
                }
            }
        }
    }

    const AlongCount& Count() const { return count_; }

private:
    struct Checked {
        LineToPick line;
        tool::PickCount count;
    };

    std::vector<Checked>& Waiting(const std::string& layer)
    {
        for (auto& waiting : waiting_) {
            if (waiting.first == layer) {
                return waiting.second;
            }
        }
        waiting_.emplace_back(layer, std::vector<Checked>{});
        return waiting_.back().second;
    }

    bool Give(Checked& line)
    {
        if (line.count.OverLimit()) {
            throw TooManyVertices(line.line, line.count);
        }
        ++count_.lines;
        return take_(std::move(line.line));
    }

    const std::string& path_;
    const std::vector<std::string>& layers_;
    const std::function<bool(LineToPick&&)>& take_;
    bool together_ = true;
    std::string first_;
    std::vector<std::pair<std::string, std::vector<Checked>>> waiting_;
    std::vector<Checked> waitingNone_;
    AlongCount count_;
};

// The file's lines into `sink`, the map reader's refusals in our words.
void ReadLinesInto(const std::string& path, maps::MapSource source, const maps::MapCrs& target,
                   maps::LineSink& sink)
{
    try {
        maps::OpenOptions options;
        options.raster = false;
        options.source = source;
        options.target = target;
        maps::ReadMapLines(path, options, sink);
    } catch (const maps::MapError& error) {
        throw AlongError(error);
    }
}

} // namespace

maps::MapCrs ReadAlongSystem(const std::string& path, maps::MapSource source,
                             const maps::MapCrs& target)
{
    SystemOnly sink;
    ReadLinesInto(path, source, target, sink);
    return sink.crs_;
}

AlongCount StreamAlongFile(const std::string& path, const std::vector<std::string>& layers,
                           maps::MapSource source, const maps::MapCrs& target,
                           const std::function<bool(LineToPick&& line)>& take)
{
    bool stopped = false;
    const std::function<bool(LineToPick&&)> counted = [&](LineToPick&& line) {
        stopped = !take(std::move(line));
        return !stopped;
    };
    AlongSink sink(path, layers, counted);
    ReadLinesInto(path, source, target, sink);
    if (!stopped) {
        sink.Finish();
    }
    if (!stopped && sink.Count().lines == 0) {
        throw CommandError(path + ": holds no line" +
                           (layers.empty() ? std::string() : " on layer " + LayerList(layers)));
    }
    return sink.Count();
}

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
                throw TooManyVertices(line, count);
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

/*
 * Reads the lines of a CAD or GIS file that legends are to follow, passing them on as they come or
 * gathering them first. AlongFile opens the file on construction; Stream and ReadWhole each build
 * an AlongSink and give it to Read. In the sink, Feature filters and hands on to features_, which
 * calls back into Take, and Take lets a line wait or sends it on through Give. After a full read
 * the sink's Finish must be called, or the waiting lines and merged areas are lost. The map
 * reader's errors leave as CommandError or UsageError.
 */
#include "app/cli/AlongReader.h"

#include "app/cli/Commands.h"
#include "app/cli/LegendDrawing.h"
#include "app/cli/LineProgress.h"
#include "maps/MapReader.h"
#include "tool/PickRule.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include <unistd.h>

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
    // A missing field does not get here, as Refuse turns it into a UsageError first.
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

// The lines of the wanted layers, in the order of the whole file's
// reading: layer by layer in the order each first appears. Where the
// layers come mixed (a DXF's), the first one's lines pass straight on and
// the others' wait for the end of the file. The areas go through the
// rules of along/AlongFeatures: merged areas come at the end of the file.
class AlongSink final : public maps::LineSink {
public:
    // `path`, `layers` and `take` are kept by reference and must outlive the sink. The callback
    // given to features_ holds `this`, so the sink must stay where it was built. Where the reading
    // names no kinds, single_ stands in, which resolves to -1 for every feature.
    AlongSink(const std::string& path, const std::vector<std::string>& layers,
              const AlongReading& reading, const std::function<bool(LineToPick&&)>& take,
              LineProgress* read = nullptr)
        : path_(path), layers_(layers), take_(take), read_(read),
          single_(along::KindRules::Single(-1)),
          features_(along::AlongRules{reading.side, reading.merge, path, reading.kindNames,
                                      static_cast<std::size_t>(tool::kMaxPickPoints)},
                    reading.kinds != nullptr ? *reading.kinds : single_,
                    [this](along::AlongLine&& line) { return Take(std::move(line)); })
    {
    }

    bool Begin(const maps::MapCrs&, const maps::MapCrs&, bool layersTogether) override
    {
        together_ = layersTogether;
        return true;
    }

    void Value(const std::string& value, bool null) override
    {
        // Kept for the Feature call that follows, which passes both on to features_.
        value_ = value;
        null_ = null;
    }

    bool Feature(const std::string& layer, std::vector<maps::MapPolyline>& lines,
                 const maps::MapBounds& drawn) override
    {
        // Progress and bounds are taken ahead of the layer filter, so they cover the features of
        // unwanted layers too.
        if (read_ != nullptr) {
            read_->LineDone();
        }
        bounds_.Add(drawn);
        // An empty list lets every layer through. Returning true passes over this feature and lets
        // the reading go on.
        if (!layers_.empty() && std::find(layers_.begin(), layers_.end(), layer) == layers_.end()) {
            return true;
        }
        if (!together_ && first_.empty()) {
            first_ = layer;
        }
        // With features of the layers A, B, A, C not grouped by layer, both of A's pass at once
        // while those of B and C are held for Finish. Where the reader says that layers come
        // together, none has to wait.
        waits_ = !together_ && layer != first_;
        // Looked up anew for each feature, because adding a layer to waiting_ can move the entries
        // and leave an older pointer dangling.
        waitingLayer_ = waits_ ? &Waiting(layer) : nullptr;
        // A line whose vertices are all one position is passed over, and
        // so are the holes of an outer ring that is.
        std::vector<maps::MapPolyline> kept;
        bool outerKept = false;
        for (auto& polyline : lines) {
            // outerKept speaks for the latest outer ring, so this relies on holes coming after
            // their own outer ring; a hole ahead of any outer ring is dropped.
            if (polyline.ring == maps::MapRing::Hole && !outerKept) {
                continue;
            }
            tool::PickCount count;
            for (const auto& p : polyline.points) {
                count.Click(host::HostPoint(p.x, p.y));
            }
            const bool usable = count.Kept() >= 2;
            if (polyline.ring == maps::MapRing::Outer) {
                outerKept = usable;
            }
            if (usable) {
                kept.push_back(std::move(polyline));
            }
        }
        // An unmatched kind value shows as a rise in this counter, hence the look before and after
        // the call. passedOver counts features, not lines: one goes in once, whether it had no
        // usable line or its value named no kind.
        const std::size_t unmatched = features_.Unmatched();
        const bool go = features_.Feature(layer, kept, value_, null_);
        count_.passedOver += kept.empty() || features_.Unmatched() > unmatched ? 1 : 0;
        return go && !stopped_;
    }

    // The lines that waited for the end of the file, then the merged areas.
    void Finish()
    {
        for (auto& layer : waiting_) {
            for (auto& line : layer.second) {
                // Give checks the vertex limit, so a waiting line that is too long is refused
                // here, after the whole file has been read.
                if (!Give(line)) {
                    return;
                }
            }
        }
        // The merged areas come back through Take. With waits_ still set by the last feature they
        // would be added to a waiting list that has already been handed out, and be lost.
        waits_ = false;
        features_.Finish();
    }

    const AlongCount& Count() const { return count_; }
    // Where the content of the whole file lies, every layer's.
    const maps::MapBounds& Bounds() const { return bounds_; }

private:
    struct Checked {
        LineToPick line;
        tool::PickCount count;
    };

    bool Take(along::AlongLine&& found)
    {
        Checked line{{std::move(found.source), {}, found.kind, std::move(found.origin)}, {}};
        line.line.points.reserve(found.points.size());
        for (const auto& p : found.points) {
            line.line.points.push_back({p.x, p.y});
        }
        // Counted afresh on the points that features_ gives back, since merging can make a line
        // that Feature has not counted. The count travels with the line so that Give need not
        // repeat it.
        line.count = CountPicked(line.line);
        if (line.count.Kept() < 2) {
            return true;
        }
        if (waits_) {
            waitingLayer_->push_back(std::move(line));
            return true;
        }
        // Remembers that the taker wants no more, so that Feature returns false to the reader.
        stopped_ = !Give(line);
        return !stopped_;
    }

    std::vector<Checked>& Waiting(const std::string& layer)
    {
        for (auto& waiting : waiting_) {
            if (waiting.first == layer) {
                return waiting.second;
            }
        }
        // Appending keeps the layers in the order they were first met, which is the order Finish
        // hands them out in.
        waiting_.emplace_back(layer, std::vector<Checked>{});
        return waiting_.back().second;
    }

    bool Give(Checked& line)
    {
        if (line.count.OverLimit()) {
            throw TooManyVertices(line.line, line.count);
        }
        // Counted before the call, so the line at which the taker stops is included.
        ++count_.lines;
        return take_(std::move(line.line));
    }

    const std::string& path_;
    const std::vector<std::string>& layers_;
    const std::function<bool(LineToPick&&)>& take_;
    LineProgress* read_;
    // Must stay declared before features_: members are built in this order, and features_ may be
    // built from single_.
    along::KindRules single_;
    along::AlongFeatures features_;
    bool together_ = true;
    bool waits_ = false;
    bool stopped_ = false;
    std::vector<Checked>* waitingLayer_ = nullptr;
    std::string value_;
    bool null_ = true;
    std::string first_;
    std::vector<std::pair<std::string, std::vector<Checked>>> waiting_;
    AlongCount count_;
    maps::MapBounds bounds_;
};

CommandError HoldsNoLine(const std::string& path, const std::vector<std::string>& layers,
                         const AlongReading& reading)
{
    // Lines there were, but every one of a value that names no kind.
    if (reading.kinds != nullptr && !reading.kinds->Unmatched().empty()) {
        // Builds a list such as: no value: 3 features, '7': 1 feature.
        std::string values;
        for (const auto& [value, count] : reading.kinds->Unmatched()) {
            values += (values.empty() ? "" : ", ") +
                      (value.empty() ? std::string("no value") : "'" + value + "'") + ": " +
                      std::to_string(count) + (count == 1 ? " feature" : " features");
        }
        return CommandError(path + ": no value of --kind-field " + reading.field +
                            " names a legend kind (" + values + ")");
    }
    return CommandError(path + ": holds no line" +
                        (layers.empty() ? std::string() : " on layer " + LayerList(layers)));
}

// The map reader's refusals as the command says them: a field that a
// layer lacks is a bad --kind-field, the rest AlongError's.
[[noreturn]] void Refuse(const maps::MapError& error)
{
    if (error.Problem() == maps::MapProblem::NoField) {
        throw UsageError(error.Path() + ": has no field " + error.Detail() + " (--kind-field)");
    }
    throw AlongError(error);
}

} // namespace

AlongFile::AlongFile(std::string path, maps::MapSource source, maps::MapCrs target,
                     AlongReading reading)
    : path_(std::move(path)), source_(source), target_(std::move(target)),
      reading_(std::move(reading))
{
    // Opening happens here, so a file that cannot be opened or lacks the field is refused before
    // any line is taken, and crs_ is known before the reading.
    try {
        maps::OpenOptions options;
        options.raster = false;
        options.source = source_;
        options.target = target_;
        options.field = reading_.field;
        lines_ = std::make_unique<maps::MapLines>(maps::OpenMapLines(path_, options));
    } catch (const maps::MapError& error) {
        Refuse(error);
    }
    crs_ = lines_->Crs();
}

AlongFile::~AlongFile() = default;
AlongFile::AlongFile(AlongFile&&) noexcept = default;
AlongFile& AlongFile::operator=(AlongFile&&) noexcept = default;

void AlongFile::Release()
{
    lines_.reset();
}

void AlongFile::Read(maps::LineSink& sink)
{
    // A file that was released or already read is opened again from the stored settings. These are
    // copied into the new object before the assignment replaces them, and path_ keeps its address
    // and text, so a sink that refers to it stays valid.
    if (!lines_) {
        *this = AlongFile(path_, source_, target_, reading_);
    }
    // Moved out of the member, so that the reader is destroyed on leaving, by an exception too,
    // and another Read opens the file afresh.
    const std::unique_ptr<maps::MapLines> lines = std::move(lines_);
    try {
        lines->Read(sink);
    } catch (const maps::MapError& error) {
        Refuse(error);
    }
}

AlongCount AlongFile::Stream(const std::vector<std::string>& layers,
                             const std::function<bool(LineToPick&& line)>& take)
{
    bool stopped = false;
    // Records a stop by the taker, to tell it from the end of the file. It has to be a named
    // std::function: the sink keeps a reference, and a lambda passed directly would become a
    // temporary that is gone before Read runs.
    const std::function<bool(LineToPick&&)> counted = [&](LineToPick&& line) {
        stopped = !take(std::move(line));
        return !stopped;
    };
    AlongSink sink(path_, layers, reading_, counted);
    Read(sink);
    if (!stopped) {
        sink.Finish();
    }
    // Checked after Finish, since all the lines may come from there, as merged areas do. A taker
    // that stopped early is no error.
    if (!stopped && sink.Count().lines == 0) {
        throw HoldsNoLine(path_, layers, reading_);
    }
    return sink.Count();
}

AlongLines AlongFile::ReadWhole(const std::vector<std::string>& layers)
{
    AlongLines result;
    result.crs = crs_;
    // Named for the same reason as in Stream: the sink refers to it until its Finish is done.
    const std::function<bool(LineToPick&&)> keep = [&](LineToPick&& line) {
        result.lines.push_back(std::move(line));
        return true;
    };
    // Nothing is drawn while the file is read whole: its reading shows how
    // far it has got.
    LineProgress read(0, std::cerr, ::isatty(STDERR_FILENO) == 1,
                      {"features read", 10000, 100000, path_ + ": "});
    AlongSink sink(path_, layers, reading_, keep, &read);
    try {
        Read(sink);
    } catch (...) {
        // Ends the progress before the error goes on to the caller.
        read.Finish();
        throw;
    }
    read.Finish();
    // Comes after the progress has ended, as it may still throw for a line with too many vertices.
    // No check for a stop is needed, because `keep` takes every line.
    sink.Finish();
    if (result.lines.empty()) {
        throw HoldsNoLine(path_, layers, reading_);
    }
    result.passedOver = static_cast<int>(sink.Count().passedOver);
    // Covers the whole file, including layers that were not asked for.
    result.bounds = sink.Bounds();
    return result;
}

bool AlongReadingAvailable()
{
    return maps::MapReadingAvailable();
}

AlongLines ReadAlongFile(const std::string& path, const std::vector<std::string>& layers,
                         maps::MapSource source, const maps::MapCrs& target)
{
    return AlongFile(path, source, target).ReadWhole(layers);
}

} // namespace quillane::cli

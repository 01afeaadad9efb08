// Legends composed along lines drawn elsewhere (see LegendAlong.h).
#include "headless/LegendAlong.h"

#include "base/Message.h"

#include "cad/model/BuiltinHost.h"
#include "cad/primitives/ArcAngles.h"
#include "cad/primitives/DrawingWalk.h"
#include "headless/HeadlessRun.h"
#include "headless/LegendPicking.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace quillane::headless {

tool::ProgramFiles ScratchFiles(tool::ProgramFiles files)
{
    // Below a file, never a folder: reading finds nothing (the window's
    // defaults), writing fails quietly.
    files.settings = "/dev/null/ZudeVava.ini";
    return files;
}

LegendComposer::LegendComposer(tool::ProgramFiles files) : files_(ScratchFiles(std::move(files)))
{
}

// Defined here, where HeadlessRun is a complete type: the header only declares it, and the map's
// unique_ptrs need its destructor.
LegendComposer::~LegendComposer() = default;

HeadlessRun& LegendComposer::RunFor(const LegendOptions& options)
{
    // The kind is not part of the key, because Compose selects it anew in the run for each line.
    const auto key = std::make_tuple(options.curveType, options.magnification,
                                     options.scaleNumerator, options.scaleDenominator);
    // Indexing inserts an empty slot for a new key, so the size tested below already counts it.
    // The ninth option set therefore clears the map, and at most eight runs are kept.
    auto& run = runs_[key];
    if (!run) {
        // A handful of option sets is what a map uses; more are started
        // again when they come back.
        if (runs_.size() > 8) {
            runs_.clear();
            // Clearing has destroyed the slot that `run` refers to, so the lookup starts over. It
            // ends there: the map then holds one slot, well under the limit.
            return RunFor(options);
        }
        auto fresh = std::make_unique<HeadlessRun>(files_);
        fresh->QuietSettings();
        ToolSettings settings;
        settings.scaleNumerator = options.scaleNumerator;
        settings.scaleDenominator = options.scaleDenominator;
        settings.curveType = options.curveType;
        settings.magnification = options.magnification;
        StartTool(*fresh, settings);
        // Stored only once the tool has started. If starting throws, the slot stays empty and the
        // next call with these options tries again.
        run = std::move(fresh);
    }
    return *run;
}

const std::vector<std::string>& LegendComposer::Kinds()
{
    return RunFor(LegendOptions{}).Window().CombinationEntries();
}

namespace {

constexpr int kArcSteps = 32; // pieces of a full circle

std::vector<std::array<double, 2>> ArcPoints(const host::HostPoint& centre, double radius,
                                             double from, double sweep)
{
    // The piece count follows the share of the circle, rounded up: a quarter circle gives 32 / 4 =
    // 8 pieces and so 9 points. The minimum of 2 gives even a tiny arc a point between its ends.
    const int steps = std::max(2, static_cast<int>(std::ceil(kArcSteps * sweep /
                                                             (2.0 * std::numbers::pi))));
    std::vector<std::array<double, 2>> points;
    for (int i = 0; i <= steps; ++i) {
        const double angle = from + sweep * i / steps;
        points.push_back({centre.X() + radius * std::cos(angle),
                          centre.Y() + radius * std::sin(angle)});
    }
    return points;
}

LegendStroke StrokeOf(const host::HostPrimitive& leaf)
{
    LegendStroke stroke;
    stroke.style2 = leaf.Style2();
    stroke.part = static_cast<std::uint8_t>(leaf.Part());
    // The casts below are unchecked and rely on Kind() naming the leaf's actual type.
    switch (leaf.Kind()) {
    case host::PrimitiveKind::Line: {
        const auto& line = static_cast<const host::HostLine&>(leaf);
        stroke.points = {{line.StartPoint().X(), line.StartPoint().Y()},
                         {line.EndPoint().X(), line.EndPoint().Y()}};
        break;
    }
    case host::PrimitiveKind::Polyline: {
        const auto& curve = static_cast<const host::HostPolyline&>(leaf).CurvePoints();
        for (std::int32_t i = 0; i < curve.Count(); ++i) {
            stroke.points.push_back({curve.Item(i).X(), curve.Item(i).Y()});
        }
        break;
    }
    case host::PrimitiveKind::Circle: {
        const auto& circle = static_cast<const host::HostCircle&>(leaf);
        stroke.points = ArcPoints(circle.Center(), circle.Radius(), 0.0, 2.0 * std::numbers::pi);
        // A full sweep gives 33 points, the last falling on the first again but for rounding. It
        // is dropped, and `closed` stands for the piece back to the start.
        stroke.points.pop_back();
        stroke.closed = true;
        break;
    }
    case host::PrimitiveKind::Arc: {
        const auto& arc = static_cast<const host::HostArc&>(leaf);
        stroke.points = ArcPoints(arc.Center(), arc.Radius(),
                                  cad::AngleOf(arc.Center(), arc.StartPoint()), cad::SweepOf(arc));
        break;
    }
    case host::PrimitiveKind::Mark: {
        const auto& mark = static_cast<const host::HostMark&>(leaf);
        // The position is given twice, making a stroke of no length that still has the two ends of
        // a line.
        stroke.points = {{mark.Position().X(), mark.Position().Y()},
                         {mark.Position().X(), mark.Position().Y()}};
        break;
    }
    case host::PrimitiveKind::Group:
    // The points stay empty here, which is how LegendStrokesOf knows to leave the leaf out.
    case host::PrimitiveKind::Text:
        break;
    }
    return stroke;
}

} // namespace

std::vector<LegendStroke> LegendStrokesOf(const host::HostPrimitive& primitive)
{
    std::vector<LegendStroke> strokes;
    cad::ForEachLeaf(primitive, [&](const host::HostPrimitive& leaf) {
        LegendStroke stroke = StrokeOf(leaf);
        if (!stroke.points.empty()) {
            strokes.push_back(std::move(stroke));
        }
    });
    return strokes;
}

std::vector<LegendStroke> LegendComposer::Compose(const std::vector<std::array<double, 2>>& points,
                                                  const LegendOptions& options)
{
    HeadlessRun& run = RunFor(options);
    const auto& kinds = run.Window().CombinationEntries();
    const auto kind = std::find(kinds.begin(), kinds.end(), options.kind);
    if (kind == kinds.end()) {
        throw Failure(Message(MessageId::NoKindNamed, {options.kind, files_.combination}));
    }
    // The selection goes by position in the window's list, so the iterator's offset serves as the
    // index.
    run.Window().SelectCombination(static_cast<int>(kind - kinds.begin()));
    auto& drawing = *run.Host().ActiveDocument();
    // Only primitives from this index on are read and later removed, so anything already in the
    // drawing stays out of the result. With 3 there before and 5 after, items 3 and 4 are the
    // legend.
    const std::int32_t before = drawing.Primitives().Count();
    PickLine(run, points, "legend kind " + options.kind);
    std::vector<LegendStroke> strokes;
    for (std::int32_t i = before; i < drawing.Primitives().Count(); ++i) {
        if (const auto& primitive = drawing.Primitives().Item(i)) {
            auto more = LegendStrokesOf(*primitive);
            strokes.insert(strokes.end(), std::make_move_iterator(more.begin()),
                           std::make_move_iterator(more.end()));
        }
    }
    // The strokes hold their own coordinates, so the primitives can go once they are read. Taking
    // them off the end until the old count is back leaves the kept run ready for the next line,
    // which would otherwise add to a growing drawing.
    while (drawing.Primitives().Count() > before) {
        drawing.RemoveLast();
    }
    return strokes;
}

} // namespace quillane::headless

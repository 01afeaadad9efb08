// Straight samples of legend kinds (see KindSamples.h).
#include "headless/samples/KindSamples.h"

#include "base/FileOutput.h"
#include "cad/model/BuiltinHost.h"
#include "cad/model/DrawingExtent.h"
#include "cad/primitives/DrawingWalk.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>

namespace quillane::headless {

namespace {

void DrawSample(HeadlessRun& run, const std::string& kind, double x, double y, double length)
{
    PickLine(run, {{x, y}, {x + length, y}}, "legend kind " + kind);
}

} // namespace

// Measures in a run of its own, so the caller's drawing is not touched. The result has one entry
// per element of `kinds`, in the same order, which the layout relies on.
std::vector<Reach> MeasureKinds(const tool::ProgramFiles& files, const ToolSettings& settings,
                                double length, const std::vector<int>& kinds)
{
    HeadlessRun run(files);
    run.QuietSettings();
    StartTool(run, settings);
    const auto& names = run.Window().CombinationEntries();
    std::vector<Reach> reaches;
    for (const int i : kinds) {
        run.Window().SelectCombination(i);
        DrawSample(run, names.at(static_cast<std::size_t>(i)), 0.0, 0.0, length);
        auto& drawing = *run.Host().ActiveDocument();
        Reach reach;
        // The line starts at the origin, so the extent gives the reach directly: minX -2, minY
        // -1.5 and maxY 3 become left 2, below 1.5 and above 3. A side that does not pass the
        // origin counts as 0. Without an extent the reach stays all zero, but is still added to
        // keep the order.
        if (const auto extent = cad::DrawingExtent(drawing)) {
            reach = {std::max(0.0, -extent->minX), std::max(0.0, -extent->minY),
                     std::max(0.0, extent->maxY)};
        }
        reaches.push_back(reach);
        // The next kind must be measured alone; a sample left here would widen every later extent.
        drawing.RemoveLast();
    }
    run.Window().ClickEnd();
    return reaches;
}

SampleRows LayOutSamples(const std::vector<std::string>& names, const std::vector<Reach>& reaches,
                         double height, bool namesColumn)
{
    double nameWidth = 0.0;
    for (const auto& name : names) {
        nameWidth = std::max(nameWidth, cad::TextWidth(name) * height);
    }
    double reachLeft = 0.0;
    for (const auto& reach : reaches) {
        reachLeft = std::max(reachLeft, reach.left);
    }
    SampleRows layout;
    // All samples start at the same x, far enough right for the one reaching furthest left. With a
    // widest name of 20, height 3.5 and left reach 2, that is 25.5 with names and 2 without.
    layout.sampleX = (namesColumn ? nameWidth + height : 0.0) + reachLeft;
    double y = 0.0;
    for (std::size_t i = 0; i < reaches.size(); ++i) {
        const double above = std::max(reaches[i].above, kTextHalf * height);
        const double below = std::max(reaches[i].below, kTextHalf * height);
        // On entry `y` is the bottom edge of the previous row. For height 3.5 and two legends
        // reaching 5 above and 3 below, the first line is at 0 with its bottom at -3, and the
        // second is at -3 - 8.5 = -11.5.
        if (i > 0) {
            y -= above + height;
        }
        layout.rowY.push_back(y);
        y -= below;
    }
    return layout;
}

// `kinds`, `names` and `layout.rowY` are matched by row, so `names[i]` belongs to `kinds[i]`, not
// to list position i. The tool must already be started.
void DrawSamples(HeadlessRun& run, const std::vector<int>& kinds,
                 const std::vector<std::string>& names, const SampleRows& layout, double length,
                 double height, bool withNames)
{
    auto& drawing = *run.Host().ActiveDocument();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const double y = layout.rowY[i];
        run.Window().SelectCombination(kinds[i]);
        DrawSample(run, names[i], layout.sampleX, y, length);
        if (!withNames) {
            continue;
        }
        const auto name = run.Host().NewText();
        name->SetText(names[i]);
        name->SetHeight(height);
        // Lowers the baseline so that the middle of the letters falls on the sample's line.
        name->Position() = host::HostPoint(0.0, y - kBaselineDrop * height);
        name->SetLayer(drawing.CurrentAttributes().CurrentLayer());
        // The operation name is recorded by the next Add, so it is set before it for each name.
        drawing.Primitives().SetOperationName(run.Window().Window().caption);
        drawing.Primitives().Add(name);
    }
}

std::vector<int> KindsUsed(const cad::BuiltinDocument& document,
                           const std::vector<std::string>& entries)
{
    std::set<std::string> names;
    cad::ForEachPrimitive(document.Primitives(),
                          [&](const host::HostPrimitive& primitive, std::int32_t) {
                              if (primitive.Kind() == host::PrimitiveKind::Group) {
                                  names.insert(
                                      static_cast<const host::HostGroup&>(primitive).Name());
                              }
                          });
    // Walking the list, not the set, gives list order and drops groups whose name is not listed.
    // Entries A, B, C with groups C, A, C, X give 0 and 2.
    std::vector<int> used;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (names.count(entries[i]) != 0) {
            used.push_back(static_cast<int>(i));
        }
    }
    return used;
}

sheet::KindSamples DrawTableSamples(const tool::ProgramFiles& files,
                                    const cad::BuiltinDocument& document, double length,
                                    double textHeight)
{
    auto run = std::make_shared<HeadlessRun>(files);
    run->QuietSettings();
    SettingsKeeper settings(run->Window().SettingsPath());
    ToolSettings tool;
    tool.curveType = 0;
    tool.magnification = 100;
    StartTool(*run, tool);
    const auto entries = run->Window().CombinationEntries();
    const std::vector<int> kinds = KindsUsed(document, entries);
    std::vector<std::string> names;
    for (const int i : kinds) {
        names.push_back(entries[static_cast<std::size_t>(i)]);
    }
    // Measured with the same options and length as the samples drawn below, so the reaches fit
    // them.
    const auto reaches = MeasureKinds(files, tool, length, kinds);
    const SampleRows rows = LayOutSamples(names, reaches, textHeight, false);
    DrawSamples(*run, kinds, names, rows, length, textHeight, false);
    run->Window().ClickEnd();
    settings.Restore();

    sheet::KindSamples samples;
    // The samples' drawing lives as long as the run that holds it.
    samples.drawing = std::shared_ptr<const cad::BuiltinDocument>(
        run, run->Host().ActiveDocument().get());
    samples.length = length;
    samples.lineX = rows.sampleX;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        samples.rows.push_back({names[i], rows.rowY[i], reaches[i].above, reaches[i].below});
    }
    return samples;
}

} // namespace quillane::headless

/*
 * Replays a stored legend source through the tool window and hands back the resulting group
 * instead of leaving it in the drawing. A run is started on a drawing that is already open, then
 * the source's kind, curve, direction and magnification are set and its points picked. The scratch
 * variant wraps this in a run of its own and puts the settings file back afterwards.
 */
#include "headless/LegendRedraw.h"

#include "headless/LegendPicking.h"
#include "headless/SettingsKeeper.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace quillane::headless {

void StartToolOnOpenDrawing(HeadlessRun& run)
{
    auto& window = run.Window();
    if (!window.Load()) {
        throw std::runtime_error("the tool window closed at start-up");
    }
    window.ClickStart();
    if (!run.Tool() || !run.Tool()->Started()) {
        throw std::runtime_error("the tool did not start");
    }
}

std::shared_ptr<host::HostGroup> RedrawLegend(HeadlessRun& run,
                                              const std::shared_ptr<cad::BuiltinDocument>& document,
                                              const host::LegendSource& source,
                                              const std::string& place)
{
    auto& window = run.Window();
    const auto& entries = window.CombinationEntries();
    const auto kind = std::find(entries.begin(), entries.end(), source.kind);
    // Returns before any option or the active drawing is changed.
    if (kind == entries.end()) {
        return nullptr;
    }
    window.SelectCombination(static_cast<int>(kind - entries.begin()));
    window.SelectCurveType(source.curve);
    window.SelectDir(source.dir);
    run.TypeMag(std::to_string(source.mag));

    // PickLine clicks in whichever drawing is active, so this has to come before it.
    run.Host().SetActiveDocument(document);
    std::vector<std::array<double, 2>> points;
    points.reserve(source.points.Points().size());
    for (const auto& p : source.points.Points()) {
        points.push_back({p.X(), p.Y()});
    }
    const std::int32_t before = document->Primitives().Count();
    PickLine(run, points, place);
    // Exactly one primitive must have been added, 4 becoming 5 for example; otherwise RemoveLast
    // below could take out something that is not this line.
    if (document->Primitives().Count() != before + 1) {
        throw std::runtime_error(place + ": the legend line was not drawn");
    }
    auto drawn = std::dynamic_pointer_cast<host::HostGroup>(document->RemoveLast());
    if (!drawn) {
        throw std::runtime_error(place + ": the legend line was not drawn as a group");
    }
    return drawn;
}

ScratchRedraw::ScratchRedraw(tool::ProgramFiles files) : files_(std::move(files)) {}

std::shared_ptr<host::HostGroup> ScratchRedraw::operator()(const cad::BuiltinDocument& document,
                                                           const host::LegendSource& source) const
{
    HeadlessRun run(files_);
    // Read before the tool starts, so the bytes kept are those from before this run's drawing.
    headless::SettingsKeeper settings(run.Window().SettingsPath());
    const cad::ScaleRatio scale = document.MapScale();
    run.Host().SetNewDrawingUnits(document.Units());
    const auto scratch = run.Host().AddDocument(document.Name(), scale.numerator, scale.denominator,
                                                document.Units());
    StartToolOnOpenDrawing(run);
    auto drawn = RedrawLegend(run, scratch, source, "legend line of \"" + source.kind + "\"");
    run.Window().ClickEnd();
    // Called explicitly because the destructor swallows a failed write, whereas here it reaches
    // the caller. If an earlier step throws, the destructor does the restoring. A null result also
    // passes through here.
    settings.Restore();
    return drawn;
}

} // namespace quillane::headless

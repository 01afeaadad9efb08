// Drawing legend lines headless, through the same path as a user: the
// window is loaded, its options set, Start pressed, each point clicked in
// the drawing and Enter pressed for each line.
#pragma once

#include "app/cli/HeadlessRun.h"
#include "cad/output/RunInputs.h"
#include "headless/LegendPicking.h"
#include "tool/PickRule.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::cli {

// The points of one line to pick, and where they came from (for messages).
struct LineToPick {
    std::string source;
    std::vector<std::array<double, 2>> points;
    // The legend kind of this line (its list position); none: the run's.
    std::optional<int> kind = std::nullopt;
    // Where it came from, for the legend layers; none for a points file.
    std::shared_ptr<const host::LegendOrigin> origin = nullptr;
};

struct LegendOptions {
    std::optional<std::string> kindName;
    std::optional<int> kindIndex;
    std::optional<int> curveType;
    std::optional<int> magnification;
    std::int32_t scaleNumerator = 1;
    std::int32_t scaleDenominator = 1;
    cad::DrawingUnit units = cad::DrawingUnit::Millimetre;
};

// Reads a points file as the desktop program's import does
// (headless/PointsFile.h): one point a line, "X Y" or "X,Y"; errors name
// the file and the line. With `swapXY` each line is read northing first.
LineToPick ReadPointsFile(const std::string& path, bool swapXY = false);

// Parses "NUM:DEN"; a UsageError for anything else, its message starting
// with `name` (the option or script word that gave the text) and the text.
std::array<std::int32_t, 2> ParseScale(const std::string& text,
                                       std::string_view name = "--scale");

// Parses a --units value: "mm", "m" or "ft"; a UsageError for anything else.
cad::DrawingUnit ParseUnits(const std::string& text);
// Refuses (as bad usage) a scale that cannot be used in `units`, the
// message starting with `name` and the scale.
void CheckScaleInUnits(const LegendOptions& options);
void CheckScaleInUnits(cad::ScaleRatio scale, cad::DrawingUnit units,
                       std::string_view name = "--scale");

// Refuses (as bad usage) an output whose extension names no format or
// whose folder does not exist; called for every output before anything is
// drawn or any setting written.
void CheckOutputPath(const std::string& path);

// Refuses (as bad usage, naming both) the first of `outputs` that would
// write over one of the run's `inputs`; called with CheckOutputPath, before
// anything is drawn.
void CheckOutputsAgainstInputs(const std::vector<std::string>& outputs,
                               const cad::RunInputs& inputs);

// The help of an --out option that takes a drawing file or - (JSON).
std::string OutputOptionHelp();

// The options as the headless run takes them (the kind aside).
headless::ToolSettings ToolSettingsOf(const LegendOptions& options);

// Opens the drawing, loads the window, sets the options and presses Start.
void StartLegendTool(HeadlessRun& run, const LegendOptions& options);

// The points of `line` that picking keeps, by the window's own rule: a
// click that repeats the point before it is dropped, so this is what the
// window accepts with the built-in host's free snapping.
tool::PickCount CountPicked(const LineToPick& line);

// Refuses a line that gives fewer than two accepted points or more than
// one line takes, so that a run can check every line before it draws any.
void CheckPickable(const LineToPick& line);

// Picks one line and finishes it with Enter, in its own kind where it
// has one (selected in the list as a user would). Throws when it gives
// fewer than two accepted points or the legend could not be drawn. Returns
// whether the line is shorter than one copy of its legend sequence.
bool DrawPickedLine(HeadlessRun& run, const LineToPick& line);

// Ends the tool (End), closing the window.
void EndLegendTool(HeadlessRun& run);

} // namespace quillane::cli

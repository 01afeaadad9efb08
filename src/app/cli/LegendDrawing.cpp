/*
 * Turns the options of a command into checked values and into steps on a headless tool window. The
 * parsers and the checks of scales and paths throw UsageError, so a command can refuse bad input
 * before it draws. StartLegendTool then sets up the window and chooses the kind, DrawPickedLine
 * takes one line at a time, and EndLegendTool finishes the run.
 */
#include "app/cli/LegendDrawing.h"

#include "app/cli/Commands.h"
#include "app/cli/ScriptText.h"
#include "cad/output/DrawingOutput.h"
#include "headless/LegendPicking.h"
#include "headless/PointsFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillane::cli {

LineToPick ReadPointsFile(const std::string& path, bool swapXY)
{
    return LineToPick{path, headless::ReadPointsFile(path, swapXY)};
}

// Splits at the first colon and reads each side as a whole number: "1:500" gives {1, 500}. "1:2:3"
// is refused because "2:3" is not used up to its end, and a number too large for 32 bits because
// from_chars reports an error. Without a colon the loop is never entered, so substr is not called
// with a position past the end.
std::array<std::int32_t, 2> ParseScale(const std::string& text, std::string_view name)
{
    const std::string given = std::string(name) + " " + text;
    const auto colon = text.find(':');
    std::array<std::int32_t, 2> ratio{};
    bool ok = colon != std::string::npos;
    for (int i = 0; ok && i < 2; ++i) {
        const std::string_view part = i == 0 ? std::string_view(text).substr(0, colon)
                                             : std::string_view(text).substr(colon + 1);
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), ratio[i]);
        // Zero passes here on purpose, so that it gets its own message below instead of the one
        // about the form NUM:DEN.
        ok =
            !part.empty() && ec == std::errc() && end == part.data() + part.size() && ratio[i] >= 0;
    }
    // A drawing's scale is a ratio of positive numbers; a 0 on either side
    // is a bad argument, not a drawing that cannot be made.
    if (ok && ratio[1] == 0) {
        throw UsageError(given + ": the denominator of a scale cannot be 0");
    }
    if (ok && ratio[0] == 0) {
        throw UsageError(given + ": the numerator of a scale cannot be 0");
    }
    if (!ok) {
        throw UsageError(given + ": write the scale as NUM:DEN, e.g. 1:500");
    }
    return ratio;
}

std::string OutputOptionHelp()
{
    return "Output file: " + cad::FormatExtensions(", ", ", ") + ", or - (JSON)";
}

cad::DrawingUnit ParseUnits(const std::string& text)
{
    if (const auto unit = cad::ParseUnitName(text)) {
        return *unit;
    }
    throw UsageError("--units " + text + ": write mm, m or ft");
}

void CheckScaleInUnits(const LegendOptions& options)
{
    CheckScaleInUnits({options.scaleNumerator, options.scaleDenominator}, options.units);
}

void CheckScaleInUnits(cad::ScaleRatio scale, cad::DrawingUnit units, std::string_view name)
{
    if (!cad::ReportedScale(scale, units)) {
        throw UsageError(std::string(name) + " " + std::to_string(scale.numerator) + ":" +
                         std::to_string(scale.denominator) +
                         ": the numerator is too large for a drawing in " +
                         std::string(cad::UnitName(units)));
    }
}

// The dash is let through first, as it has no extension to look up. The rest goes from the
// extension to the folder to the path itself, and the message names the first of these that fails.
void CheckOutputPath(const std::string& path)
{
    if (path == "-") {
        return;
    }
    if (!cad::FormatOfPath(path)) {
        throw UsageError("--out " + path + ": write " + cad::FormatExtensions(", ", ", ") +
                         " or - (JSON to stdout)");
    }
    if (const auto folder = cad::MissingFolderOf(path)) {
        throw UsageError("--out " + path + ": there is no folder " + *folder);
    }
    // With an error code the query does not throw; a path that does not exist yet simply counts as
    // no folder.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw UsageError("--out " + path + ": is a folder, not a file");
    }
}

void CheckOutputsAgainstInputs(const std::vector<std::string>& outputs,
                               const cad::RunInputs& inputs)
{
    for (const auto& output : outputs) {
        if (const auto clash = inputs.ClashOf(output)) {
            throw UsageError(clash->EnglishText());
        }
    }
}

headless::ToolSettings ToolSettingsOf(const LegendOptions& options)
{
    headless::ToolSettings settings;
    settings.scaleNumerator = options.scaleNumerator;
    settings.scaleDenominator = options.scaleDenominator;
    settings.units = options.units;
    settings.curveType = options.curveType;
    settings.magnification = options.magnification;
    return settings;
}

// The kind is chosen in the callback, where the window's list can be searched. A name wins over an
// index, and with neither the window's own selection stands. Where several entries share a name,
// the first is taken.
void StartLegendTool(HeadlessRun& run, const LegendOptions& options)
{
    headless::StartTool(run, ToolSettingsOf(options), [&](tool::F_Main& window) {
        const auto& entries = window.CombinationEntries();
        if (options.kindName) {
            const auto it = std::find(entries.begin(), entries.end(), *options.kindName);
            if (it == entries.end()) {
                throw UsageError("--kind " + *options.kindName +
                                 ": no such legend kind (quillane kinds lists them)");
            }
            window.SelectCombination(static_cast<int>(it - entries.begin()));
        } else if (options.kindIndex) {
            // With 12 kinds, 0 to 11 pass. An empty list refuses any index, and its message is
            // worded apart because size() - 1 would wrap round to a huge number.
            if (*options.kindIndex < 0 || *options.kindIndex >= static_cast<int>(entries.size())) {
                const std::string range =
                    entries.empty() ? "no legend kinds"
                                    : std::to_string(entries.size()) + " legend kinds (0 to " +
                                          std::to_string(entries.size() - 1) + ")";
                throw UsageError("--kind-index " + std::to_string(*options.kindIndex) +
                                 ": the list holds " + range);
            }
            window.SelectCombination(*options.kindIndex);
        }
    });
}

// Counts on a PickCount of its own, so the window is not touched and no line is begun.
tool::PickCount CountPicked(const LineToPick& line)
{
    tool::PickCount count;
    for (const auto& point : line.points) {
        count.Click(host::HostPoint(point[0], point[1]));
    }
    return count;
}

void CheckPickable(const LineToPick& line)
{
    headless::CheckPickable(line.source, line.points);
}

// The check comes before the kind is selected, so a refused line leaves the window's selection as
// it was.
bool DrawPickedLine(HeadlessRun& run, const LineToPick& line)
{
    CheckPickable(line);
    if (line.kind && run.Window().CombinationIndex() != *line.kind) {
        run.Window().SelectCombination(*line.kind);
    }
    headless::PickLine(run, line.points, line.source);
    // Whether the line is shorter than one copy of the legend (a warning
    // counts such lines).
    double length = 0.0;
    // Points (0,0), (3,4) and (3,10) give 5 + 6 = 11, which is shorter than a copy of 12; an equal
    // length does not count as shorter. Repeated points add 0, so the sum need not leave them out.
    // The copy length is read after PickLine, once this line has been drawn.
    for (std::size_t i = 1; i < line.points.size(); ++i) {
        length += std::hypot(line.points[i][0] - line.points[i - 1][0],
                             line.points[i][1] - line.points[i - 1][1]);
    }
    return length < run.Window().LastCopyLength();
}

void EndLegendTool(HeadlessRun& run)
{
    run.Window().ClickEnd();
}

} // namespace quillane::cli

// Straight samples of legend kinds (see KindSamples.h).
#include "app/cli/KindSamples.h"

#include "base/FileOutput.h"
#include "cad/DrawingExtent.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillane::cli {

// Keeps a settings file as it was, and measures, lays out and draws straight samples of legend
// kinds. SettingsKeeper reads the file when constructed and puts it back on Restore, or in its
// destructor if Restore was not called. MeasureKinds draws on a run of its own and returns
// reaches, from which LayOutSamples works out the rows that DrawSamples then follows on the
// caller's run.
SettingsKeeper::SettingsKeeper(std::string path) : path_(std::move(path))
{
    std::ifstream file(path_, std::ios::binary);
    if (file) {
        std::ostringstream bytes;
        bytes << file.rdbuf();
        bytes_ = bytes.str();
    }
}

SettingsKeeper::~SettingsKeeper()
{
    if (!restored_) {
        try {
            Restore();
        } catch (...) {
            // Already on the way out with another failure, which is the
            // one to report.
        }
    }
}

void SettingsKeeper::Restore()
{
    // Set before the write, so that a write that throws is not tried again by the destructor.
    restored_ = true;
    if (bytes_) {
        WriteFileAtomically(path_, *bytes_);
    } else {
        // Nothing was read at construction, so a file found at the path now is taken as made
        // since.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

LineToPick SampleLine(const std::string& kind, double x, double y, double length)
{
    return LineToPick{"legend kind " + kind, {{x, y}, {x + length, y}}};
}

// Each sample starts at the origin, so its extent gives the reaches directly: minX -3, minY -2 and
// maxY 5 become 3, 2 and 5. An extent that stays on one side of the line counts as 0 on the other.
std::vector<Reach> MeasureKinds(const tool::ProgramFiles& files, const LegendOptions& options,
                                double length, const std::vector<int>& kinds)
{
    HeadlessRun run(files);
    StartLegendTool(run, options);
    const auto& names = run.Window().CombinationEntries();
    std::vector<Reach> reaches;
    for (const int i : kinds) {
        run.Window().SelectCombination(i);
        DrawPickedLine(run, SampleLine(names.at(static_cast<std::size_t>(i)), 0.0, 0.0, length));
        auto& drawing = *run.Host().ActiveDocument();
        Reach reach;
        if (const auto extent = cad::DrawingExtent(drawing)) {
            reach = {std::max(0.0, -extent->minX), std::max(0.0, -extent->minY),
                     std::max(0.0, extent->maxY)};
        }
        reaches.push_back(reach);
        // Without this the next extent would take in this sample too.
        drawing.RemoveLast();
    }
    EndLegendTool(run);
    return reaches;
}

// Rows run downwards from y 0 with one text height between them. At height 2, a first row reaching
// 3 below and a second reaching 4 above put the second at -(3 + 4 + 2) = -9, provided neither
// reach is less than the room its text needs.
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
    layout.sampleX = (namesColumn ? nameWidth + height : 0.0) + reachLeft;
    double y = 0.0;
    for (std::size_t i = 0; i < reaches.size(); ++i) {
        const double above = std::max(reaches[i].above, kTextHalf * height);
        const double below = std::max(reaches[i].below, kTextHalf * height);
        if (i > 0) {
            y -= above + height;
        }
        layout.rowY.push_back(y);
        y -= below;
    }
    return layout;
}

// The three lists run in step: names[i] and rowY[i] belong to kinds[i], unlike in MeasureKinds,
// where a name is looked up by its kind's list position.
void DrawSamples(HeadlessRun& run, const std::vector<int>& kinds,
                 const std::vector<std::string>& names, const SampleRows& layout, double length,
                 double height, bool withNames)
{
    auto& drawing = *run.Host().ActiveDocument();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const double y = layout.rowY[i];
        run.Window().SelectCombination(kinds[i]);
        DrawPickedLine(run, SampleLine(names[i], layout.sampleX, y, length));
        if (!withNames) {
            continue;
        }
        const auto name = run.Host().NewText();
        name->SetText(names[i]);
        name->SetHeight(height);
        name->Position() = host::HostPoint(0.0, y - kBaselineDrop * height);
        name->SetLayer(drawing.CurrentAttributes().CurrentLayer());
        drawing.Primitives().SetOperationName(run.Window().Window().caption);
        drawing.Primitives().Add(name);
    }
}

} // namespace quillane::cli

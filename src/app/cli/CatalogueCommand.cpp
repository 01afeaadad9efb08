// `quillane catalogue`: the legend sheet, one row per legend kind in list
// order: the kind's name, and beside it a straight sample of the legend
// drawn by the same clicks and Enter as any legend line.
#include "app/cli/Commands.h"
#include "app/cli/LegendDrawing.h"
#include "app/cli/OutputOptions.h"
#include "app/cli/ProgramFolder.h"
#include "app/cli/SettingsKeeper.h"
#include "base/FileOutput.h"
#include "cad/DrawingExtent.h"
#include "cad/DrawingOutput.h"
#include "cad/ReferenceMaps.h"
#include "cad/TextShape.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace quillane::cli {

namespace {

// Sizes on the sheet, in paper millimetres at 100 %: a drawing at 1:500 has
// them 500 times as large, one in metres at 1:25000 25 times, so the sheet
// looks the same on paper.
constexpr double kSampleLength = 60.0; // with the legend's magnification
constexpr double kTextHeight = 3.5;    // with the drawing's scale only
// Where the baseline of a name lies below the middle of its letters, and
// how far they reach above and below that middle, in text heights.
constexpr double kBaselineDrop = (cad::kTextAscent - cad::kTextDescent) / 2.0;
constexpr double kTextHalf = (cad::kTextAscent + cad::kTextDescent) / 2.0;

struct CatalogueArguments {
    std::string definitions;
    std::string scale = "1:1";
    std::string units;
    int mag = -1;
    std::vector<std::string> outputs;
    OutputArguments output;
};

// How far a kind's legend reaches around its line, from a sample drawn
// along the x axis from 0.
struct Reach {
    double left = 0.0; // before the start of the line (0 or more)
    double below = 0.0;
    double above = 0.0;
};

LineToPick SampleLine(const std::string& kind, double x, double y, double length)
{
    return LineToPick{"legend kind " + kind, {{x, y}, {x + length, y}}};
}

// Draws each kind once on a scratch drawing to see how much room it takes.
std::vector<Reach> MeasureKinds(const tool::ProgramFiles& files, const LegendOptions& options,
                                double length)
{
    HeadlessRun run(files);
    StartLegendTool(run, options);
    const auto& kinds = run.Window().CombinationEntries();
    std::vector<Reach> reaches;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        run.Window().SelectCombination(static_cast<int>(i));
        DrawPickedLine(run, SampleLine(kinds[i], 0.0, 0.0, length));
        auto& drawing = *run.Host().ActiveDocument();
        Reach reach;
        if (const auto extent = cad::DrawingExtent(drawing)) {
            reach = {std::max(0.0, -extent->minX), std::max(0.0, -extent->minY),
                     std::max(0.0, extent->maxY)};
        }
        reaches.push_back(reach);
        drawing.RemoveLast();
    }
    EndLegendTool(run);
    return reaches;
}

// What the arguments ask for: the options of every sample and the sheet's
// scale as the factor that sizes on paper are multiplied by (drawing units
// per paper millimetre).
struct SheetRequest {
    tool::ProgramFiles files;
    LegendOptions options;
    double scale = 1.0;
    cad::OutputOptions outputOptions;
};

SheetRequest ParseArguments(const CatalogueArguments& args)
{
    SheetRequest request;
    request.files = FindProgramFiles(args.definitions).files;
    CheckDefinitionFiles(request.files, true);
    // Straight samples: two points joined by a polyline.
    request.options.curveType = 0;
    if (args.mag >= 0) {
        request.options.magnification = args.mag;
    }
    const auto ratio = ParseScale(args.scale);
    request.options.scaleNumerator = ratio[0];
    request.options.scaleDenominator = ratio[1];
    if (ratio[0] == 0) {
        throw UsageError("--scale " + args.scale +
                         ": the numerator of the sheet's scale cannot be 0");
    }
    if (!args.units.empty()) {
        request.options.units = ParseUnits(args.units);
    }
    CheckScaleInUnits(request.options);
    request.scale = 1.0 / cad::PaperMillimetresPerUnit({ratio[0], ratio[1]}, request.options.units);
    for (const auto& output : args.outputs) {
        CheckOutputPath(output);
    }
    request.outputOptions = ParseOutputOptions(args.output, args.outputs);
    return request;
}

// Where each row goes: the names in one column, the samples to the right
// of the widest as the readers draw it (cad/TextShape.h), one text height
// apart; rows downwards from y = 0, each
// as tall as its legend or its name, whichever is taller.
struct SheetLayout {
    double sampleX = 0.0;
    std::vector<double> rowY; // of each sample's line
};

SheetLayout LayOutSheet(const std::vector<std::string>& kinds, const std::vector<Reach>& reaches,
                        double height)
{
    double nameWidth = 0.0;
    for (const auto& kind : kinds) {
        nameWidth = std::max(nameWidth, cad::TextWidth(kind) * height);
    }
    double reachLeft = 0.0;
    for (const auto& reach : reaches) {
        reachLeft = std::max(reachLeft, reach.left);
    }
    SheetLayout layout;
    layout.sampleX = nameWidth + height + reachLeft;
    double y = 0.0;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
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

// Draws each row: the sample legend line as a user would pick it, and the
// kind's name beside it on the legend's layer.
void DrawSheet(HeadlessRun& run, const std::vector<std::string>& kinds, const SheetLayout& layout,
               double length, double height)
{
    auto& drawing = *run.Host().ActiveDocument();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const double y = layout.rowY[i];
        run.Window().SelectCombination(static_cast<int>(i));
        DrawPickedLine(run, SampleLine(kinds[i], layout.sampleX, y, length));

        const auto name = run.Host().NewText();
        name->SetText(kinds[i]);
        name->SetHeight(height);
        name->Position() = host::HostPoint(0.0, y - kBaselineDrop * height);
        name->SetLayer(drawing.CurrentAttributes().CurrentLayer());
        drawing.Primitives().SetOperationName(run.Window().Window().caption);
        drawing.Primitives().Add(name);
    }
}

int RunCatalogue(const CatalogueArguments& args)
{
    const SheetRequest request = ParseArguments(args);

    HeadlessRun run(request.files);
    SettingsKeeper settings(run.Window().SettingsPath());
    StartLegendTool(run, request.options);
    const auto kinds = run.Window().CombinationEntries();
    if (kinds.empty()) {
        throw CommandError("Combination.ini lists no legend kinds: " + request.files.combination);
    }
    const int mag = args.mag >= 0 ? args.mag : run.Window().MagValue();
    const double length = kSampleLength * request.scale * mag / 100.0;
    const double height = kTextHeight * request.scale;
    const auto reaches = MeasureKinds(request.files, request.options, length);
    const SheetLayout layout = LayOutSheet(kinds, reaches, height);
    DrawSheet(run, kinds, layout, length, height);
    EndLegendTool(run);
    // A sheet for a map in a given system keeps that system, as its GIS
    // layers state it.
    if (!request.outputOptions.crs.Empty()) {
        run.Host().ActiveDocument()->Maps().SetCrs(request.outputOptions.crs);
    }
    settings.Restore();
    for (const auto& output : args.outputs) {
        cad::CheckDrawingOutput(run.Host(), output, request.outputOptions);
    }
    for (const auto& output : args.outputs) {
        cad::WriteDrawing(run.Host(), output, request.outputOptions);
    }
    return 0;
}

// Fills the subcommand with its options; returns what runs it.
std::function<int()> SetUp(CLI::App& app)
{
    auto args = std::make_shared<CatalogueArguments>();
    app.add_option("--definitions", args->definitions,
                   "Folder of Pattern.ini, Combination.ini and ZudeVava.ini");
    app.add_option("--scale", args->scale, "The sheet's scale NUM:DEN (default 1:1)");
    app.add_option("--units", args->units, "The sheet's drawing unit: mm (default), m, ft");
    app.add_option("--mag", args->mag, "Magnification of the samples in percent")
        ->check(CLI::Range(1, 1000));
    app.add_option("--out", args->outputs, OutputOptionHelp())->required();
    AddOutputOptions(app, args->output);
    return [args]() { return RunCatalogue(*args); };
}

} // namespace

Command CatalogueCommand()
{
    return Command{"catalogue", "Draw the legend sheet: a sample and the name of every legend kind",
                   SetUp};
}

} // namespace quillane::cli

// `quillane catalogue`: the legend sheet, one row per legend kind in list
// order: the kind's name, and beside it a straight sample of the legend
// drawn by the same clicks and Enter as any legend line.
#include "app/cli/Commands.h"
#include "app/cli/LegendDrawing.h"
#include "app/cli/OutputOptions.h"
#include "app/cli/ProgramFolder.h"
#include "base/FileOutput.h"
#include "cad/look/TextShape.h"
#include "cad/model/DrawingExtent.h"
#include "cad/output/DrawingOutput.h"
#include "cad/refmaps/ReferenceMaps.h"
#include "headless/SettingsKeeper.h"
#include "headless/samples/KindSamples.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace quillane::cli {

namespace {

using namespace headless;

struct CatalogueArguments {
    std::string definitions;
    std::string scale = "1:1";
    std::string units;
    int mag = -1;
    std::vector<std::string> outputs;
    OutputArguments output;
};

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
    cad::RunInputs inputs;
    inputs.AddDefinitions(request.files.pattern, request.files.combination, request.files.settings);
    CheckOutputsAgainstInputs(args.outputs, inputs);
    request.outputOptions = ParseOutputOptions(args.output, args.outputs);
    return request;
}

int RunCatalogue(const CatalogueArguments& args)
{
    const SheetRequest request = ParseArguments(args);

    HeadlessRun run(request.files);
    run.QuietSettings();
    headless::SettingsKeeper settings(run.Window().SettingsPath());
    StartLegendTool(run, request.options);
    const auto kinds = run.Window().CombinationEntries();
    if (kinds.empty()) {
        throw CommandError("Combination.ini lists no legend kinds: " + request.files.combination);
    }
    const int mag = args.mag >= 0 ? args.mag : run.Window().MagValue();
    const double length = kSampleLength * request.scale * mag / 100.0;
    const double height = kTextHeight * request.scale;
    std::vector<int> every(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        every[i] = static_cast<int>(i);
    }
    const auto reaches = MeasureKinds(request.files, ToolSettingsOf(request.options), length, every);
    const SampleRows layout = LayOutSamples(kinds, reaches, height, true);
    DrawSamples(run, every, kinds, layout, length, height, true);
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

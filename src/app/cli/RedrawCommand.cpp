// `quillane redraw`: every legend line of a drawing drawn again from the
// source it keeps, with the definitions in force and at the drawing's scale
// (or a new one), so that old drawings follow an edited Pattern.ini or a
// change of scale. Everything else of the drawing is kept as it was.
#include "app/cli/Commands.h"
#include "app/cli/LegendDrawing.h"
#include "headless/LegendRedraw.h"
#include "app/cli/OutputOptions.h"
#include "app/cli/ProgramFolder.h"
#include "app/cli/ScriptText.h"
#include "headless/SettingsKeeper.h"
#include "cad/drawing/DrawingJson.h"
#include "cad/output/DrawingOutput.h"

#include <filesystem>
#include <iostream>
#include <optional>

namespace quillane::cli {

namespace {

struct RedrawArguments {
    std::string definitions;
    std::string drawing;
    std::string scale;
    std::vector<std::string> outputs;
    OutputArguments output;
};

// Refuses an output that is the drawing read: the input is never changed.
void CheckNotInput(const std::string& output, const std::string& input)
{
    if (output == "-") {
        return;
    }
    namespace fs = std::filesystem;
    // A file that exists is compared by identity, so a link to the drawing or another spelling of
    // its path is caught as well. An output still to be created has no identity, so its resolved
    // path is compared instead.
    std::error_code error;
    const bool same = fs::exists(output, error) ? fs::equivalent(output, input, error)
                                                : fs::weakly_canonical(output, error) ==
                                                      fs::weakly_canonical(input, error);
    if (same && !error) {
        throw UsageError("--out " + output + ": is the drawing being redrawn; " +
                         "write the redrawn drawing to another file");
    }
}

std::string LegendLines(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " legend line" : " legend lines");
}

// Loads the drawing, replaces its legend lines in memory one by one and writes the outputs at the
// end. A line without a source, or of a kind no longer defined, is kept and told on stderr, and
// the run still returns 0.
int RunRedraw(const RedrawArguments& args)
{
    const auto files = FindProgramFiles(args.definitions).files;
    CheckDefinitionFiles(files, true);
    std::optional<std::array<std::int32_t, 2>> scale;
    if (!args.scale.empty()) {
        scale = ParseScale(args.scale);
    }
    CheckInputFile(args.drawing, Message(MessageId::InputDrawing));
    for (const auto& output : args.outputs) {
        CheckOutputPath(output);
        CheckNotInput(output, args.drawing);
    }
    const cad::OutputOptions outputOptions = ParseOutputOptions(args.output, args.outputs);

    HeadlessRun run(files);
    // Set up before the tool starts and restored after it has ended, so that the tool's whole run
    // lies between the two.
    headless::SettingsKeeper settings(run.Window().SettingsPath());
    // A bare file name such as plan.json has an empty parent path; "." then stands for the folder
    // it is in.
    const auto folder = std::filesystem::path(args.drawing).parent_path();
    const auto documents =
        cad::LoadDrawingJson(run.Host(), cad::ReadDrawingFile(args.drawing), args.drawing,
                             folder.empty() ? std::filesystem::path(".") : folder);
    // All drawings are checked before the first is given the new scale, so a refused scale changes
    // none of them. This has to come before the redrawing below, which is to use the new scale.
    if (scale) {
        for (const auto& document : documents) {
            CheckScaleInUnits({(*scale)[0], (*scale)[1]}, document->Units());
        }
        for (const auto& document : documents) {
            document->SetScale((*scale)[0], (*scale)[1]);
        }
    }
    // Remembered before the redrawing and set active again before the outputs are written, as the
    // writers are handed the host and not a drawing.
    const auto active = run.Host().ActiveDocument();

    std::size_t withoutSource = 0;
    bool started = false;
    for (const auto& document : documents) {
        auto& primitives = document->Primitives();
        for (std::int32_t i = 0; i < primitives.Count(); ++i) {
            // Primitives that are not groups are passed over without a word; groups lacking a
            // source are counted for the message at the end.
            const auto group = std::dynamic_pointer_cast<host::HostGroup>(primitives.Item(i));
            if (!group) {
                continue;
            }
            const auto source = group->Source();
            if (!source) {
                ++withoutSource;
                continue;
            }
            // The tool is started at the first line that has a source, and once for all drawings.
            // Without such a line it is never started, and ending it is skipped as well.
            if (!started) {
                headless::StartToolOnOpenDrawing(run);
                started = true;
            }
            // Counted from 1 for the reader: i = 2 is told as primitive 3.
            const std::string place = args.drawing + ": drawing \"" + document->Name() +
                                      "\", primitive " + std::to_string(i + 1);
            auto drawn = headless::RedrawLegend(run, document, *source, place);
            if (!drawn) {
                std::cerr << place << ": the legend kind \"" << source->kind
                          << "\" is no longer in Combination.ini; the line is kept as it was\n";
                continue;
            }
            // Drawn again from the same feature: the GIS layers still say which.
            if (const auto* origin = group->Origin()) {
                drawn->SetOrigin(std::make_shared<const host::LegendOrigin>(*origin));
            }
            // One primitive takes the place of another at the same index, which the loop relies on
            // to go on with i + 1. The origin has to be set before this, as drawn is moved away
            // here.
            document->ReplacePrimitive(i, std::move(drawn));
        }
    }
    if (started) {
        EndLegendTool(run);
    }
    settings.Restore();
    if (active) {
        run.Host().SetActiveDocument(active);
    }
    if (withoutSource > 0) {
        std::cerr << LegendLines(withoutSource)
                  << (withoutSource == 1 ? " has no source and is kept as it was\n"
                                         : " have no source and are kept as they were\n");
    }
    // A separate pass, so that a refusal of the second output comes before the first has been
    // written.
    for (const auto& output : args.outputs) {
        cad::CheckDrawingOutput(run.Host(), output, outputOptions);
    }
    for (const auto& output : args.outputs) {
        cad::WriteDrawing(run.Host(), output, outputOptions);
    }
    return 0;
}

// Fills the subcommand with its options; returns what runs it.
std::function<int()> SetUp(CLI::App& app)
{
    auto args = std::make_shared<RedrawArguments>();
    app.add_option("--definitions", args->definitions,
                   "Folder of Pattern.ini, Combination.ini and ZudeVava.ini");
    app.add_option("drawing", args->drawing, "The drawing file (.json) to redraw; never changed")
        ->required();
    app.add_option("--scale", args->scale,
                   "Draw at this scale NUM:DEN, which becomes the drawing's (default: the "
                   "drawing's own)");
    app.add_option("--out", args->outputs, OutputOptionHelp())->required();
    AddOutputOptions(app, args->output);
    return [args]() { return RunRedraw(*args); };
}

} // namespace

Command RedrawCommand()
{
    return Command{"redraw", "Draw every legend line of a drawing again from the source it keeps",
                   SetUp};
}

} // namespace quillane::cli

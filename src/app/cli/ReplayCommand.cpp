// `quillane replay`: runs a script of window and host events against the
// tool and the built-in host, and prints what the tool asked of the host.
#include "app/cli/Commands.h"
#include "app/cli/HeadlessRun.h"
#include "app/cli/LegendDrawing.h"
#include "app/cli/LegendEditScript.h"
#include "app/cli/OutputOptions.h"
#include "app/cli/LineProgress.h"
#include "app/cli/ProgramFolder.h"
#include "app/cli/ScriptText.h"
#include "base/NumberFormat.h"
#include "cad/output/DrawingOutput.h"
#include "cad/refmaps/ReferenceMaps.h"
#include "maps/MapReader.h"
#include "maps/MapSource.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <utility>

#include <unistd.h>

namespace quillane::cli {

namespace {

// Writes one transcript line for each call the tool makes on the host.
class Transcript final : public cad::HostObserver {
public:
    explicit Transcript(std::ostream& out) : out_(out) {}

    void StartTool() override { Line("StartTool"); }
    void EndTool() override { Line("EndTool"); }
    void SetToolName(std::string_view text) override { Line("SetToolName ", text); }
    void SetPrompt(std::string_view text) override { Line("SetPrompt ", text); }
    void InitView(const cad::BuiltinDocument&) override { Line("InitView"); }
    void ClearMarks() override { Line("ClearMarks"); }
    void RemoveLastMark() override { Line("RemoveLastMark"); }
    void AddMark(const host::HostPoint& position) override
    {
        Line("AddMark " + FormatNumber(position.X()) + " " + FormatNumber(position.Y()));
    }
    void ShowRubber(const host::HostPrimitive& shape) override
    {
        const auto* polyline = dynamic_cast<const host::HostPolyline*>(&shape);
        Line("ShowRubber " + std::to_string(polyline ? polyline->SourceCount() : 0));
    }
    void PrimitiveAdded(const cad::BuiltinDocument&, const std::string& operation,
                        const host::HostPrimitive& primitive) override
    {
        const auto* group = dynamic_cast<const host::HostGroup*>(&primitive);
        Line("Add " + operation + " " + std::to_string(group ? group->Count() : 0));
    }
    void Closed() { Line("Closed"); }

private:
    void Line(std::string_view head, std::string_view tail = {})
    {
        out_ << head << tail << '\n';
        out_.flush();
    }
    std::ostream& out_;
};

// The file a script's `map NAME` line opens: a relative file name from the
// script's folder; a name that is no file name is refused as it stands.
std::string ScriptMapPath(const std::string& name, const std::filesystem::path& scriptFolder)
{
    if (maps::CheckMapName(name) == maps::MapProblem::None &&
        std::filesystem::path(name).is_relative()) {
        return (scriptFolder / name).lexically_normal().string();
    }
    return name;
}

// The maps a script file's `map` lines name, read before it runs, so that an
// output that is one of them is refused before anything is drawn.
void AddScriptMaps(const std::string& script, cad::RunInputs& inputs)
{
    std::ifstream in(script, std::ios::binary);
    std::string text;
    int lineNumber = 0;
    while (std::getline(in, text)) {
        ++lineNumber;
        const ScriptLine line(script, lineNumber, text);
        if (!line.Empty() && line.Verb() == "map" && !line.Rest().empty()) {
            inputs.Add(cad::InputRole::ReferenceMap,
                       ScriptMapPath(std::string(line.Rest()),
                                     std::filesystem::path(script).parent_path()));
        }
    }
}

// The script's words for using the window's controls, dispatched by the
// controls' own actions.
struct ControlVerb {
    std::string_view verb;
    tool::ControlAction action;
    bool takesValue;
    std::int64_t lowest;
    std::int64_t highest;
};

constexpr ControlVerb kControlVerbs[] = {
    {"start", tool::ControlAction::Start, false, 0, 0},
    {"end", tool::ControlAction::End, false, 0, 0},
    {"select", tool::ControlAction::SelectKind, true, -1, 1 << 30},
    {"curve", tool::ControlAction::SelectCurveType, true, 0, 2},
    {"dir", tool::ControlAction::SelectDir, true, 0, 1},
};

const ControlVerb* ControlVerbNamed(std::string_view verb)
{
    for (const ControlVerb& control : kControlVerbs) {
        if (control.verb == verb) {
            return &control;
        }
    }
    return nullptr;
}

std::string ValueText(cad::DrawingUnit unit)
{
    return std::string(cad::UnitName(unit));
}

std::string ValueText(cad::ScaleRatio scale)
{
    return std::to_string(scale.numerator) + ":" + std::to_string(scale.denominator);
}

bool SameValue(cad::DrawingUnit a, cad::DrawingUnit b)
{
    return a == b;
}

// 1:500 and 2:1000 are one scale.
bool SameValue(cad::ScaleRatio a, cad::ScaleRatio b)
{
    return std::int64_t{a.numerator} * b.denominator == std::int64_t{b.numerator} * a.denominator;
}

// What every drawing of the script has, given by an option, by a line of
// the script, or by both: its unit (--units, `units U`) and its scale
// (--scale, `scale NUM:DEN`). The script's coordinates are lengths in that
// unit at that scale, so a line that gives it stands before the first
// drawing is opened, and it may not say otherwise than the option or an
// earlier line: the same coordinates would then mean two different lengths.
template <typename Value>
class DrawingSetting {
public:
    // `word`: the script's word and the option's name without its dashes;
    // `noun`: what the value is, in messages.
    DrawingSetting(std::string_view word, std::string_view noun, std::optional<Value> option)
        : word_(word), noun_(noun), option_(option)
    {
    }

    // The option's value, else the script's; none before either gave one.
    std::optional<Value> Given() const
    {
        if (option_) {
            return option_;
        }
        if (fromScript_) {
            return fromScript_->first;
        }
        return std::nullopt;
    }
    // How the value in force was given, for messages: "--scale" or "scale".
    std::string GivenBy() const { return (option_ ? "--" : "") + word_; }

    // Takes `value` from `line`, refused (naming the line) when a drawing
    // is open already or when it differs from the option or an earlier line.
    void Take(const ScriptLine& line, const Value& value, bool drawingOpen)
    {
        const std::string said = word_ + " " + ValueText(value);
        if (drawingOpen) {
            line.Fail(word_ + " must come before the first drawing is opened (by start, view " +
                      "or map), as the " + noun_ + " is that of every drawing of the script");
        }
        if (option_ && !SameValue(*option_, value)) {
            line.Fail(said + " differs from --" + word_ + " " + ValueText(*option_) +
                      " on the command line; give the " + noun_ + " once");
        }
        if (fromScript_ && !SameValue(fromScript_->first, value)) {
            line.Fail(said + " differs from " + word_ + " " + ValueText(fromScript_->first) +
                      " at line " + std::to_string(fromScript_->second));
        }
        if (!fromScript_) {
            fromScript_ = {value, line.LineNumber()};
        }
    }

private:
    std::string word_;
    std::string noun_;
    std::optional<Value> option_;
    // The value of the script's first line that gave it, and that line's number.
    std::optional<std::pair<Value, int>> fromScript_;
};

class ScriptRunner {
public:
    // `optionUnits`, `optionScale`: what --units and --scale gave, none
    // when they were not given.
    ScriptRunner(HeadlessRun& run, std::string scriptName, std::filesystem::path scriptFolder,
                 std::optional<cad::DrawingUnit> optionUnits,
                 std::optional<cad::ScaleRatio> optionScale, LegendEditScript& edits)
        : run_(run), scriptName_(std::move(scriptName)), scriptFolder_(std::move(scriptFolder)),
          units_("units", "unit", optionUnits), scale_("scale", "scale", optionScale), edits_(edits)
    {
    }

    void Run(std::istream& in)
    {
        std::string text;
        int lineNumber = 0;
        while (std::getline(in, text)) {
            ++lineNumber;
            if (lineNumber == 1) {
                text = std::string(CheckedText(text, scriptName_));
            }
            ScriptLine line(scriptName_, lineNumber, text);
            if (!line.Empty()) {
                Execute(line);
            }
        }
    }

private:
    void Execute(ScriptLine& line)
    {
        const std::string& verb = line.Verb();
        auto& window = run_.Window();
        if (const ControlVerb* control = ControlVerbNamed(verb)) {
            line.ExpectArguments(control->takesValue ? 1 : 0);
            // A kind past the end of the list is a mistake in the script,
            // like a curve type past 2 (-1 selects nothing).
            const std::int64_t highest =
                control->action == tool::ControlAction::SelectKind
                    ? static_cast<std::int64_t>(window.CombinationEntries().size()) - 1
                    : control->highest;
            const int value = control->takesValue
                                  ? static_cast<int>(line.Integer(0, control->lowest, highest))
                                  : 0;
            window.Use(control->action, value);
        } else if (verb == "back" || verb == "rubber" || verb == "connect") {
            line.ExpectArguments(0);
            RaiseSimple(verb);
        } else if (verb == "click" || verb == "dblclick" || verb == "move") {
            line.ExpectArguments(2);
            const double x = line.Number(0);
            const double y = line.Number(1);
            if (auto* tool = run_.Tool()) {
                auto& view = CurrentView();
                if (verb == "click") {
                    tool->RaiseLButtonDown(view, x, y);
                } else if (verb == "dblclick") {
                    tool->RaiseLButtonDblck(view, x, y);
                } else {
                    tool->RaiseMouseMove(view, x, y);
                }
            }
        } else if (verb == "key") {
            line.ExpectArguments(1);
            const auto code = static_cast<std::int16_t>(line.Integer(0, -32768, 32767));
            if (auto* tool = run_.Tool()) {
                tool->RaiseKeyDown(CurrentView(), code, 0);
            }
        } else if (verb == "view") {
            line.ExpectArguments(1);
            viewNumber_ = static_cast<int>(line.Integer(0, 1, 1000));
            run_.ViewOf(viewNumber_);
        } else if (verb == "snap") {
            Snap(line);
        } else if (verb == "map") {
            AddMap(line);
        } else if (verb == "mag") {
            run_.TypeMag(line.Rest());
        } else if (verb == "units") {
            SetUnits(line);
        } else if (verb == "scale") {
            SetScale(line);
        } else if (LegendEditScript::Handles(verb)) {
            edits_.Execute(
                line, std::static_pointer_cast<cad::BuiltinDocument>(CurrentView().Document()));
        } else {
            line.Fail("unknown command '" + verb + "'");
        }
    }

    void RaiseSimple(const std::string& verb)
    {
        auto* tool = run_.Tool();
        if (!tool) {
            return;
        }
        auto& view = CurrentView();
        if (verb == "back") {
            tool->RaiseBackOperation(view);
        } else if (verb == "rubber") {
            tool->RaiseRubberDisp(view);
        } else {
            tool->RaiseConnect(view);
        }
    }

    // A map beneath the current drawing; a relative name is found from the
    // script's folder. Like a drawing's maps it must be a plain local file.
    void AddMap(ScriptLine& line)
    {
        const std::string name(line.Rest());
        if (name.empty()) {
            line.Fail("map needs a FILE");
        }
        const std::string path = ScriptMapPath(name, scriptFolder_);
        auto document = CurrentView().Document();
        auto& drawing = static_cast<cad::BuiltinDocument&>(*document);
        // A long map shows how far its reading has got.
        LineProgress read(0, std::cerr, ::isatty(STDERR_FILENO) == 1,
                          {"features read", maps::kProgressStep, 10 * maps::kProgressStep,
                           path + ": "});
        try {
            drawing.Maps().Add(path, maps::MapSource::LocalFile,
                               [&](std::uint64_t features) { read.Reached(features); });
        } catch (const maps::MapError& error) {
            read.Finish();
            throw CommandError(line.Where() + ": " + error.what());
        }
        read.Finish();
    }

    void Snap(ScriptLine& line)
    {
        if (line.ArgumentCount() == 0) {
            line.Fail("snap needs free, grid G, reject, vertex T or line T");
        }
        const std::string& mode = line.Argument(0);
        cad::SnapSettings settings;
        if (mode == "free") {
            line.ExpectArguments(1);
            settings.mode = cad::SnapMode::Free;
        } else if (mode == "reject") {
            line.ExpectArguments(1);
            settings.mode = cad::SnapMode::Reject;
        } else if (mode == "grid") {
            line.ExpectArguments(2);
            settings.mode = cad::SnapMode::Grid;
            settings.grid = line.Number(1);
            if (!(settings.grid > 0)) {
                line.Fail("the grid spacing must be a positive number");
            }
        } else if (mode == "vertex" || mode == "line") {
            line.ExpectArguments(2);
            settings.mode = mode == "vertex" ? cad::SnapMode::Vertex : cad::SnapMode::Line;
            settings.tolerance = line.Number(1);
            if (!(settings.tolerance >= 0)) {
                line.Fail("the snap tolerance must be a number of at least 0");
            }
        } else {
            line.Fail("snap needs free, grid G, reject, vertex T or line T, not '" + mode + "'");
        }
        run_.Host().SetSnapping(settings);
    }

    // `units U` means what --units U means, `scale NUM:DEN` what --scale
    // NUM:DEN means: the unit and the scale of every drawing the script opens.
    void SetUnits(ScriptLine& line)
    {
        line.ExpectArguments(1);
        const std::string& name = line.Argument(0);
        const auto unit = cad::ParseUnitName(name);
        if (!unit) {
            line.Fail("units " + name + ": write mm, m or ft");
        }
        units_.Take(line, *unit, DrawingOpen());
        CheckScaleInUnit(line);
        run_.Host().SetNewDrawingUnits(*unit);
    }

    void SetScale(ScriptLine& line)
    {
        line.ExpectArguments(1);
        cad::ScaleRatio scale;
        try {
            const auto ratio = ParseScale(line.Argument(0), "scale");
            scale = {ratio[0], ratio[1]};
        } catch (const UsageError& error) {
            line.Fail(error.what());
        }
        scale_.Take(line, scale, DrawingOpen());
        CheckScaleInUnit(line);
        // The first value given stays, as 1:500 and 2:1000 are one scale.
        run_.Host().SetNewDrawingScale(*scale_.Given());
    }

    // The scale and the unit together, once a line has given either: a
    // scale the host cannot report in the unit is refused as draw refuses it.
    void CheckScaleInUnit(const ScriptLine& line)
    {
        try {
            CheckScaleInUnits(scale_.Given().value_or(cad::ScaleRatio{}),
                              units_.Given().value_or(cad::DrawingUnit::Millimetre),
                              scale_.GivenBy());
        } catch (const UsageError& error) {
            line.Fail(error.what());
        }
    }

    bool DrawingOpen() const { return !run_.Host().Documents().empty(); }

    cad::BuiltinView& CurrentView() { return run_.ViewOf(viewNumber_); }

    HeadlessRun& run_;
    std::string scriptName_;
    std::filesystem::path scriptFolder_;
    DrawingSetting<cad::DrawingUnit> units_;
    DrawingSetting<cad::ScaleRatio> scale_;
    LegendEditScript& edits_;
    int viewNumber_ = 1;
};

// Fills the subcommand with its options; returns what runs it.
std::function<int()> SetUp(CLI::App& app)
{
    auto definitions = std::make_shared<std::string>();
    auto script = std::make_shared<std::string>("-");
    auto outputs = std::make_shared<std::vector<std::string>>();
    auto units = std::make_shared<std::string>();
    auto scale = std::make_shared<std::string>();
    auto dxfUnit = std::make_shared<std::string>();
    app.add_option("--definitions", *definitions,
                   "Folder of Pattern.ini, Combination.ini and ZudeVava.ini");
    app.add_option("script", *script, "The script file, or - for standard input");
    app.add_option("--out", *outputs,
                   "Write the drawings to FILE (" + cad::FormatExtensions(", ", ", ") + ", -)");
    app.add_option("--units", *units,
                   "The unit of the script's coordinates and its drawings: mm (default), m, ft; "
                   "a script's own units line must agree");
    app.add_option("--scale", *scale,
                   "The scale NUM:DEN of every drawing the script opens (default 1:1); a "
                   "script's own scale line must agree");
    AddDxfUnitOption(app, *dxfUnit);
    return [=]() {
        const auto files = FindProgramFiles(*definitions).files;
        const auto optionUnits =
            units->empty() ? std::nullopt : std::optional<cad::DrawingUnit>(ParseUnits(*units));
        const auto drawingUnits = optionUnits.value_or(cad::DrawingUnit::Millimetre);
        std::optional<cad::ScaleRatio> optionScale;
        if (!scale->empty()) {
            const auto ratio = ParseScale(*scale);
            optionScale = cad::ScaleRatio{ratio[0], ratio[1]};
            CheckScaleInUnits(*optionScale, drawingUnits);
        }
        for (const auto& output : *outputs) {
            CheckOutputPath(output);
        }
        cad::RunInputs inputs;
        inputs.AddDefinitions(files.pattern, files.combination, files.settings);
        inputs.Add(cad::InputRole::Script, *script);
        if (*script != "-" && !outputs->empty()) {
            AddScriptMaps(*script, inputs);
        }
        CheckOutputsAgainstInputs(*outputs, inputs);
        cad::OutputOptions outputOptions;
        outputOptions.dxfUnit = ParseDxfUnitOption(*dxfUnit, *outputs);
        std::ifstream file;
        std::istream* in = &std::cin;
        if (*script != "-") {
            CheckInputFile(*script, Message(MessageId::InputScript));
            file.open(*script, std::ios::binary);
            if (!file) {
                throw CommandError(*script + ": cannot open the script");
            }
            in = &file;
        }
        HeadlessRun run(files);
        run.Host().SetNewDrawingUnits(drawingUnits);
        run.Host().SetNewDrawingScale(optionScale.value_or(cad::ScaleRatio{}));
        Transcript transcript(std::cout);
        run.Host().AddObserver(&transcript);
        run.OnClosed([&] { transcript.Closed(); });
        try {
            if (run.Window().Load()) {
                run.Window().Activate();
            }
            LegendEditScript edits(run, files, std::cout);
            ScriptRunner(run, *script == "-" ? "<stdin>" : *script,
                         *script == "-" ? std::filesystem::path()
                                        : std::filesystem::path(*script).parent_path(),
                         optionUnits, optionScale, edits)
                .Run(*in);
        } catch (...) {
            run.Host().RemoveObserver(&transcript);
            throw;
        }
        run.Host().RemoveObserver(&transcript);
        if (in->bad()) {
            throw CommandError(*script + ": cannot read the script");
        }
        // A transcript that could not be written (a full disk, a closed
        // standard output) is a failed run, not an empty success.
        std::cout.flush();
        if (!std::cout) {
            throw CommandError("cannot write the transcript to standard output");
        }
        // The maps of a script on standard input are known once it has run;
        // an output that is one of them is refused before any is written.
        for (const auto& document : run.Host().Documents()) {
            inputs.AddReferenceMaps(*document);
        }
        CheckOutputsAgainstInputs(*outputs, inputs);
        for (const auto& output : *outputs) {
            cad::WriteDrawing(run.Host(), output, outputOptions);
        }
        return 0;
    };
}

} // namespace

Command ReplayCommand()
{
    return Command{"replay", "Run a script of window and host events and print the transcript",
                   SetUp};
}

} // namespace quillane::cli

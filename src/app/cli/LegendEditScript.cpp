/*
 * Carries out the script lines that edit legends already drawn, and writes the result of each to
 * the output stream. Handles tells whether a verb belongs here; Execute then checks the arguments,
 * calls the document's editor and prints either the selection or one line for each legend
 * concerned. An editor is kept for each document, so the selection made by one line is what the
 * next line works on, and undo can reach back over earlier lines.
 */
#include "app/cli/LegendEditScript.h"

#include "headless/LegendRedraw.h"

#include <stdexcept>

namespace quillane::cli {

namespace {

// A verb added here needs a branch in Execute as well; without one the line would be accepted and
// do nothing, with no message.
constexpr std::string_view kVerbs[] = {"pick",      "pick-add",    "select-box",   "select-none",
                                       "delete",    "legend-kind", "legend-curve", "legend-mag",
                                       "move-pick", "insert-pick", "remove-pick",  "undo",
                                       "redo"};

} // namespace

bool LegendEditScript::Handles(std::string_view verb)
{
    for (const auto known : kVerbs) {
        if (known == verb) {
            return true;
        }
    }
    return false;
}

LegendEditScript::LegendEditScript(HeadlessRun& run, tool::ProgramFiles files, std::ostream& out)
    : run_(run), files_(std::move(files)), out_(out)
{
}

// The map gives an empty pointer for a document it has not met, and the editor is made then.
// Making a new one on each call would lose the selection and the steps to undo.
cad::LegendEditor& LegendEditScript::EditorOf(const std::shared_ptr<cad::BuiltinDocument>& document)
{
    auto& editor = editors_[document.get()];
    if (!editor) {
        editor = std::make_unique<cad::LegendEditor>(document, headless::ScratchRedraw(files_));
    }
    return *editor;
}

// Indexes 2 and 5 are written as "Selection 2 5"; an empty selection leaves the word alone.
void LegendEditScript::ShowSelection(const cad::LegendEditor& editor)
{
    out_ << "Selection";
    for (const auto index : editor.Selection()) {
        out_ << ' ' << index;
    }
    out_ << '\n';
}

// A legend redrawn as a group of 17 primitives at index 4 is written as "Redrawn 4 17", with 0 as
// the count when the item is no group. One left unchanged is written as "Kept 4" and the reason,
// if there is one.
void LegendEditScript::Show(const std::vector<cad::LegendEditor::Outcome>& outcomes,
                            const cad::LegendEditor& editor, std::string_view done)
{
    // The cast holds because EditorOf makes editors for built-in documents only.
    const auto& primitives =
        static_cast<const cad::BuiltinDocument&>(editor.Document()).Primitives();
    for (const auto& outcome : outcomes) {
        if (!outcome.changed) {
            out_ << "Kept " << outcome.index << ' '
                 << (outcome.reason ? outcome.reason->English() : "") << '\n';
        } else if (done == "Deleted") {
            // Handled before the lookup below, since the deleted legend is no longer there to be
            // counted.
            out_ << "Deleted " << outcome.index << '\n';
        } else {
            const auto group =
                std::dynamic_pointer_cast<host::HostGroup>(primitives.Item(outcome.index));
            out_ << done << ' ' << outcome.index << ' ' << (group ? group->Count() : 0) << '\n';
        }
    }
    out_.flush();
}

void LegendEditScript::Execute(const ScriptLine& line,
                               const std::shared_ptr<cad::BuiltinDocument>& document)
{
    const std::string& verb = line.Verb();
    // Legends already drawn are edited only between picks, as in the
    // drawing window: a click then belongs to the line being picked.
    if (run_.Window().PointCount() > 0) {
        out_ << "Refused a legend line is being picked\n";
        out_.flush();
        return;
    }
    auto& editor = EditorOf(document);
    // The upper limit of 1 << 30 keeps the value within 32 bits, so the cast cannot change it.
    const auto pickIndex = [&](std::size_t argument) {
        return static_cast<std::int32_t>(line.Integer(argument, 0, 1 << 30));
    };
    const auto which = [&]() { return static_cast<std::size_t>(line.Integer(0, 0, 1 << 30)); };
    try {
        if (verb == "pick" || verb == "pick-add") {
            line.ExpectArguments(3);
            const double tolerance = line.Number(2);
            // Written as a negated comparison so that NaN is refused too; "tolerance < 0" would
            // let it through.
            if (!(tolerance >= 0)) {
                line.Fail("the pick tolerance must be a number of at least 0");
            }
            editor.SelectAt({line.Number(0), line.Number(1)}, tolerance, verb == "pick-add");
            ShowSelection(editor);
        } else if (verb == "select-box") {
            line.ExpectArguments(4);
            editor.SelectBox({line.Number(0), line.Number(1)}, {line.Number(2), line.Number(3)},
                             false);
            ShowSelection(editor);
        } else if (verb == "select-none") {
            line.ExpectArguments(0);
            editor.ClearSelection();
            ShowSelection(editor);
        } else if (verb == "delete") {
            line.ExpectArguments(0);
            Show(editor.DeleteSelection(), editor, "Deleted");
        } else if (verb == "legend-kind") {
            line.ExpectArguments(1);
            const auto& entries = run_.Window().CombinationEntries();
            // The size is made signed before 1 is taken off, so an empty list gives an upper limit
            // of -1, which no index can meet, and not a huge number.
            const auto entry = line.Integer(0, 0, static_cast<std::int64_t>(entries.size()) - 1);
            Show(editor.SetKind(entries[static_cast<std::size_t>(entry)]), editor, "Redrawn");
        } else if (verb == "legend-curve") {
            line.ExpectArguments(1);
            Show(editor.SetCurve(static_cast<std::int32_t>(line.Integer(0, 0, 2))), editor,
                 "Redrawn");
        } else if (verb == "legend-mag") {
            line.ExpectArguments(1);
            Show(editor.SetMagnification(static_cast<std::int32_t>(
                     line.Integer(0, host::kLegendMagMin, host::kLegendMagMax))),
                 editor, "Redrawn");
        } else if (verb == "move-pick" || verb == "insert-pick" || verb == "remove-pick") {
            line.ExpectArguments(verb == "remove-pick" ? 2 : 4);
            // This is a position within the selection, not an index in the drawing: with legends 4
            // and 9 selected, 1 means legend 9. A position past the end skips the test below and
            // is left to the editor call.
            const std::size_t legend = which();
            if (legend < editor.Selection().size()) {
                if (auto reason = editor.NotEditableReason(editor.Selection()[legend])) {
                    // A legend that cannot be edited is reported as kept and the script goes on;
                    // the pick and the coordinates are not read in that case.
                    Show({{editor.Selection()[legend], false, std::move(reason)}}, editor,
                         "Redrawn");
                    return;
                }
            }
            const std::int32_t pick = pickIndex(1);
            cad::LegendEditor::Outcome outcome;
            if (verb == "remove-pick") {
                outcome = editor.RemovePick(legend, pick);
            } else {
                const host::HostPoint p(line.Number(2), line.Number(3));
                outcome = verb == "move-pick" ? editor.MovePick(legend, pick, p)
                                              : editor.InsertPick(legend, pick, p);
            }
            Show({outcome}, editor, "Redrawn");
        } else if (verb == "undo" || verb == "redo") {
            line.ExpectArguments(0);
            // The selection is printed even when there was nothing to undo or redo, so both verbs
            // always answer with two lines.
            const bool done = verb == "undo" ? editor.Undo() : editor.Redo();
            out_ << (done ? (verb == "undo" ? "Undone" : "Redone")
                          : (verb == "undo" ? "Nothing to undo" : "Nothing to redo"))
                 << '\n';
            ShowSelection(editor);
        }
    } catch (const std::invalid_argument& error) {
        // Hands the editor's complaint about an argument to the script line, so that it is
        // reported as an error of that line. Other exceptions pass through.
        line.Fail(error.what());
    }
}

} // namespace quillane::cli

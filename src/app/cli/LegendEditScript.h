// The lines of a replay script that select and edit legend lines already
// drawn (cad::LegendEditor), with a transcript line for what each did.
#pragma once

#include "app/cli/HeadlessRun.h"
#include "app/cli/ScriptText.h"
#include "cad/model/LegendEditor.h"
#include "tool/ProgramFiles.h"

#include <map>
#include <memory>
#include <ostream>
#include <string_view>

namespace quillane::cli {

class LegendEditScript {
public:
    LegendEditScript(HeadlessRun& run, tool::ProgramFiles files, std::ostream& out);

    // Whether `verb` is one of these lines'.
    static bool Handles(std::string_view verb);
    // Runs `line` (a verb it handles) on `document`.
    void Execute(const ScriptLine& line, const std::shared_ptr<cad::BuiltinDocument>& document);

private:
    cad::LegendEditor& EditorOf(const std::shared_ptr<cad::BuiltinDocument>& document);
    void ShowSelection(const cad::LegendEditor& editor);
    void Show(const std::vector<cad::LegendEditor::Outcome>& outcomes,
              const cad::LegendEditor& editor, std::string_view done);

    HeadlessRun& run_;
    tool::ProgramFiles files_;
    std::ostream& out_;
    std::map<const cad::BuiltinDocument*, std::unique_ptr<cad::LegendEditor>> editors_;
};

} // namespace quillane::cli

// The desktop program's entry, free of Qt types so that the `quillane`
// command can start it.
#pragma once

#include "tool/ProgramFiles.h"

#include <string>

namespace quillane::gui {

// Runs the desktop program until the user closes it: the tool window with
// the definitions and settings of `files` (tool::LocateProgramFiles), and on
// Start the drawing window with `drawingPath` (empty: a new drawing).
// Returns the exit status.
int RunGui(int argc, char** argv, const tool::ProgramFiles& files, const std::string& drawingPath);

} // namespace quillane::gui

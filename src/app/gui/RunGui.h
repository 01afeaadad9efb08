// The desktop program's entry, free of Qt types so that the `quillane`
// command can start it.
#pragma once

#include "tool/ProgramFiles.h"

#include <string>
#include <vector>

namespace quillane::gui {

// Runs the desktop program until the user closes it: the tool window with
// the definitions and settings of `files` (tool::LocateProgramFiles), and on
// Start the drawing window with `drawingPath` (empty: a new drawing) and the
// map files `maps` beneath it. Returns the exit status; throws
// std::runtime_error with the reason when the program cannot start (a
// drawing or map that cannot be read).
int RunGui(int argc, char** argv, const tool::ProgramFiles& files, const std::string& drawingPath,
           const std::vector<std::string>& maps = {});

} // namespace quillane::gui

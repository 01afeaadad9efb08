// The desktop program's entry, free of Qt types so that the `quillane`
// command can start it.
#pragma once

#include <string>

namespace quillane::gui {

// Runs the desktop program until the user closes it: the tool window with
// the definitions of `definitions` (the program folder), and on Start the
// drawing window with `drawingPath` (empty: a new drawing). Returns the exit
// status.
int RunGui(int argc, char** argv, const std::string& definitions, const std::string& drawingPath);

} // namespace quillane::gui

// Where the command finds the definition files and the settings.
#pragma once

#include "tool/ProgramFiles.h"

#include <iosfwd>
#include <string>

namespace quillane::cli {

// The files of one run: all three in `definitions` when given (the
// --definitions option; the folder must exist), else where
// tool::LocateProgramFiles finds them for this program and user.
tool::FileLocations FindProgramFiles(const std::string& definitions);

// One line per file, "Pattern.ini: PATH (where from)", for --verbose.
void PrintProgramFiles(std::ostream& out, const tool::FileLocations& locations);

// Refuses a run without a readable Combination.ini (and, with `patterns`,
// Pattern.ini), naming the file: what every command that reads the
// definitions says the same way.
void CheckDefinitionFiles(const tool::ProgramFiles& files, bool patterns);

} // namespace quillane::cli

// The program folder: where the definition files and the settings lie.
#pragma once

#include <string>

namespace quillane::cli {

// The folder of the running executable.
std::string ProgramFolder();

// `definitions` when given (the --definitions option), else the program
// folder. A given folder must exist.
std::string DefinitionsFolder(const std::string& definitions);

// Refuses a folder without a readable Combination.ini (and, with
// `patterns`, Pattern.ini), naming the file: what every command that reads
// the definitions says the same way.
void CheckDefinitionFiles(const std::string& folder, bool patterns);

} // namespace quillane::cli

/*
 * Locates the definition and settings files of a run, prints where they were found, and checks
 * that the definitions can be used. A given folder is used without asking for the surroundings of
 * the program and user, which are looked up only when there is none.
 */
#include "app/cli/ProgramFolder.h"

#include "definitions/DefinitionText.h"

#include "app/cli/Commands.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <system_error>

namespace quillane::cli {

tool::FileLocations FindProgramFiles(const std::string& definitions)
{
    if (!definitions.empty()) {
        // With an error code the test does not throw: a path that cannot be examined gives false
        // and ends in the same UsageError as a missing folder.
        std::error_code error;
        if (!std::filesystem::is_directory(definitions, error)) {
            throw UsageError("--definitions " + definitions + ": no such folder");
        }
        return tool::LocateProgramFiles(definitions, {});
    }
    tool::Surroundings surroundings;
    try {
        surroundings = tool::CurrentSurroundings();
    } catch (const std::runtime_error& e) {
        throw CommandError(e.what());
    }
    return tool::LocateProgramFiles({}, surroundings);
}

void PrintProgramFiles(std::ostream& out, const tool::FileLocations& locations)
{
    // The bracket stays open after the origin so that the remark on a missing file can go inside
    // it, as in "Pattern.ini: PATH (ORIGIN, not there)".
    const auto line = [&out](const char* name, const std::string& path, tool::FileOrigin origin,
                             const char* missing) {
        out << name << ": " << path << " (" << tool::OriginText(origin);
        std::error_code error;
        // A failed lookup also gives false, so such a file is listed as missing and the printing
        // goes on.
        if (!std::filesystem::exists(path, error)) {
            out << ", " << missing;
        }
        out << ")\n";
    };
    line("Pattern.ini", locations.files.pattern, locations.pattern, "not there");
    line("Combination.ini", locations.files.combination, locations.combination, "not there");
    line("ZudeVava.ini", locations.files.settings, locations.settings,
         "made when the first legend line is drawn");
    if (!locations.configFolder.empty()) {
        out << "User's folder: " << locations.configFolder
            << " (a Pattern.ini or Combination.ini there takes the place of the shipped one)\n";
    }
}

void CheckDefinitionFiles(const tool::ProgramFiles& files, bool patterns)
{
    // Comes first, so a run lacking both files is told of Combination.ini.
    definitions::CheckDefinitionFile(files.combination);
    if (patterns) {
        definitions::CheckDefinitionFile(files.pattern);
    }
}

} // namespace quillane::cli

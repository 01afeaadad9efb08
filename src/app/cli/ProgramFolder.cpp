#include "app/cli/ProgramFolder.h"

#include "definitions/DefinitionText.h"

#include "app/cli/Commands.h"

#include <filesystem>
#include <system_error>

namespace quillane::cli {

std::string ProgramFolder()
{
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw CommandError("cannot find the program folder: " + error.message());
    }
    return executable.parent_path().string();
}

std::string DefinitionsFolder(const std::string& definitions)
{
    if (definitions.empty()) {
        return ProgramFolder();
    }
    std::error_code error;
    if (!std::filesystem::is_directory(definitions, error)) {
        throw UsageError("--definitions " + definitions + ": no such folder");
    }
    return definitions;
}

void CheckDefinitionFiles(const std::string& folder, bool patterns)
{
    const std::filesystem::path base(folder);
    definitions::CheckDefinitionFile((base / "Combination.ini").string());
    if (patterns) {
        definitions::CheckDefinitionFile((base / "Pattern.ini").string());
    }
}

} // namespace quillane::cli

// Running the built `quillane` command from a test, as a user would.
#pragma once

#include "support/TestFolders.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quillane::testing {

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The names of the folders under `root` that hold a file named `marker`,
// sorted: the cases of a table of golden runs.
inline std::vector<std::string> CaseFolders(const std::filesystem::path& root,
                                            const std::string& marker)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (std::filesystem::exists(entry.path() / marker)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `quillane` with `arguments` (already quoted) in `workDir`; `prefix`
// (a shell word or two, such as environment settings) goes before it.
inline CommandResult RunQuillane(const std::string& arguments, const std::filesystem::path& workDir,
                                 const std::string& input = {}, const std::string& prefix = {},
                                 const std::string& program = {})
{
    const auto outFile = workDir / "stdout.txt";
    const auto errFile = workDir / "stderr.txt";
    const auto inFile = workDir / "stdin.txt";
    std::ofstream(inFile, std::ios::binary) << input;
    const std::string command =
        "cd " + ShellQuote(workDir.string()) + " && " + prefix + " " +
        ShellQuote(program.empty() ? std::string(QUILLANE_BINARY_DIR) + "/quillane" : program) +
        " " + arguments + " <" + ShellQuote(inFile.string()) + " >" + ShellQuote(outFile.string()) +
        " 2>" + ShellQuote(errFile.string());
    const int raw = std::system(command.c_str());
    CommandResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadText(outFile);
    result.err = ReadText(errFile);
    return result;
}

} // namespace quillane::testing

// Running a shell command from a test and keeping what it prints.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace quillane::testing {

struct ShellResult {
    int status = -1; // -1: the command could not be run or did not exit
    std::string output;
};

// Runs `command` through the shell and keeps its standard output (add
// " 2>&1" to the command to keep its errors too).
inline ShellResult RunShell(const std::string& command)
{
    ShellResult result;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace quillane::testing

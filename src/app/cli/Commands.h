// The subcommands of the `quillane` command: each command file gives one
// Command, and the program hands the list it wants to RunCommandLine.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillane::cli {

// A failure that the command reports as one line on stderr, exit status 1.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A bad argument or script line: exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills a subcommand with its options and returns what runs it; the
// returned function gives the exit status.
using CommandSetup = std::function<std::function<int()>(CLI::App& subcommand)>;

struct Command {
    std::string name;
    std::string description;
    CommandSetup setup;
};

Command CatalogueCommand();
Command DrawCommand();
Command KindsCommand();
Command PrintCommand();
Command RedrawCommand();
Command ReplayCommand();
// The desktop program (`quillane gui`); part of the executable, which alone
// links the GUI library.
Command GuiCommand();

// The commands of this library, without the desktop program.
std::vector<Command> LibraryCommands();

// Parses the arguments, runs the chosen command and returns the exit
// status: 0, 1 for a failure, 2 for bad usage. Every failure is one line on
// stderr. Help lists the commands by name.
int RunCommandLine(int argc, char** argv, std::vector<Command> commands);

} // namespace quillane::cli

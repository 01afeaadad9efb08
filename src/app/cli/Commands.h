// The subcommands of the `quillane` command: each command file registers
// itself here and is handed its CLI11 subcommand to fill.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <stdexcept>
#include <string>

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

struct CommandRegistration {
    CommandRegistration(std::string name, std::string description, CommandSetup setup);
};

} // namespace quillane::cli

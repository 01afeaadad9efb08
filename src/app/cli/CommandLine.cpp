// The `quillane` command line: one subcommand per Command.
#include "app/cli/Commands.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace quillane::cli {

std::vector<Command> LibraryCommands()
{
    return {CatalogueCommand(), DrawCommand(), KindsCommand(), PrintCommand(),
            RedrawCommand(), ReplayCommand()};
}

namespace {

// A standard stream that the caller closed (`>&-`) would be taken by the
// first file the command opens, and what is meant for the stream would go
// into that file. /dev/null, opened read-only, takes its place instead: a
// write to it fails, and the command reports that it could not write.
void HoldClosedStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int held = ::open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

} // namespace

int RunCommandLine(int argc, char** argv, std::vector<Command> commands)
{
    HoldClosedStandardStreams();
    std::sort(commands.begin(), commands.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    CLI::App app{"Quillane: legend lines of the protection-forest kind for 2-D CAD drawings"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("quillane ") + QUILLANE_VERSION,
                         "Print the version and exit");
    std::vector<std::pair<CLI::App*, std::function<int()>>> runs;
    for (const auto& command : commands) {
        CLI::App* sub = app.add_subcommand(command.name, command.description);
        runs.emplace_back(sub, command.setup(*sub));
    }
    if (argc > 1 && argv[1][0] != '-' &&
        std::none_of(commands.begin(), commands.end(),
                     [&](const Command& command) { return command.name == argv[1]; })) {
        std::string names;
        for (const auto& command : commands) {
            names += (names.empty() ? "" : ", ") + command.name;
        }
        std::cerr << "quillane: unknown command '" << argv[1] << "' (commands: " << names << ")\n";
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            return app.exit(e); // --help and the like
        }
        // One line that names what was wrong, as for every other failure.
        std::cerr << "quillane: " << e.what() << '\n';
        return 2;
    }
    try {
        for (auto& [sub, run] : runs) {
            if (sub->parsed()) {
                return run();
            }
        }
    } catch (const UsageError& e) {
        std::cerr << "quillane: " << e.what() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "quillane: " << e.what() << '\n';
        return 1;
    }
    return 2;
}

} // namespace quillane::cli

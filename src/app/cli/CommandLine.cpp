// The `quillane` command line: one subcommand per Command.
#include "app/cli/Commands.h"

#include <algorithm>
#include <exception>
#include <iostream>

namespace quillane::cli {

std::vector<Command> LibraryCommands()
{
    return {CatalogueCommand(), DrawCommand(), KindsCommand(), ReplayCommand()};
}

int RunCommandLine(int argc, char** argv, std::vector<Command> commands)
{
    std::sort(commands.begin(), commands.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    CLI::App app{"Quillane: legend lines of the protection-forest kind for 2-D CAD drawings"};
    app.require_subcommand(1);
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

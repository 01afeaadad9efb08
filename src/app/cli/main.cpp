// The `quillane` command: kinds, draw, replay and the rest.
#include "app/cli/Commands.h"

#include <exception>
#include <iostream>
#include <map>
#include <vector>

namespace quillane::cli {

namespace {

struct Entry {
    std::string description;
    CommandSetup setup;
};

std::map<std::string, Entry>& Registry()
{
    static std::map<std::string, Entry> registry;
    return registry;
}

} // namespace

CommandRegistration::CommandRegistration(std::string name, std::string description,
                                         CommandSetup setup)
{
    Registry().emplace(std::move(name), Entry{std::move(description), std::move(setup)});
}

} // namespace quillane::cli

int main(int argc, char** argv)
{
    using namespace quillane::cli;
    CLI::App app{"Quillane: legend lines of the protection-forest kind for 2-D CAD drawings"};
    app.require_subcommand(1);
    std::function<int()> run;
    std::vector<std::pair<CLI::App*, std::function<int()>>> commands;
    for (auto& [name, entry] : Registry()) {
        CLI::App* sub = app.add_subcommand(name, entry.description);
        commands.emplace_back(sub, entry.setup(*sub));
    }
    if (argc > 1 && argv[1][0] != '-' && Registry().count(argv[1]) == 0) {
        std::string names;
        for (const auto& [name, entry] : Registry()) {
            names += (names.empty() ? "" : ", ") + name;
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
        for (auto& [sub, command] : commands) {
            if (sub->parsed()) {
                return command();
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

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
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : 2;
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

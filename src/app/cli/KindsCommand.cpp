// `quillane kinds`: the legend kinds, one a line, as the window lists them.
#include "app/cli/Commands.h"
#include "app/cli/ProgramFolder.h"
#include "cad/model/BuiltinHost.h"
#include "definitions/clsCombination.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace quillane::cli {

namespace {

// Fills the subcommand with its options; returns what runs it.
std::function<int()> SetUp(CLI::App& app)
{
    auto definitions = std::make_shared<std::string>();
    auto verbose = std::make_shared<bool>(false);
    app.add_option("--definitions", *definitions,
                   "Folder of Pattern.ini, Combination.ini and ZudeVava.ini");
    app.add_flag("--verbose", *verbose,
                 "First print which Pattern.ini, Combination.ini and ZudeVava.ini are used");
    return [definitions, verbose]() {
        const auto locations = FindProgramFiles(*definitions);
        if (*verbose) {
            PrintProgramFiles(std::cout, locations);
        }
        // The window would show an empty list; a command that prints
        // nothing for a missing file would hide the mistake.
        CheckDefinitionFiles(locations.files, false);
        cad::BuiltinHost host;
        definitions::clsCombination combination(host);
        combination.SetCombinationFilePath(locations.files.combination);
        for (std::int32_t i = 1; i <= combination.Count(); ++i) {
            std::cout << combination.Item(i) << '\n';
        }
        std::cout.flush();
        if (!std::cout) {
            throw CommandError("cannot write the list of kinds");
        }
        return 0;
    };
}

} // namespace

Command KindsCommand()
{
    return Command{"kinds", "Print the legend kinds, one a line, in list order", SetUp};
}

} // namespace quillane::cli

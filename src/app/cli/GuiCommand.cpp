// `quillane gui`: the desktop program. It is an executable of its own,
// quillane-gui, built from this file with QUILLANE_HAVE_GUI, so that the
// command itself never loads Qt; `quillane gui` starts it in its place with
// the same options.
#include "app/cli/Commands.h"
#include "app/cli/ProgramFolder.h"

#ifdef QUILLANE_HAVE_GUI
#include "app/gui/RunGui.h"
#else
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#endif

#include <memory>
#include <string>
#include <vector>

namespace quillane::cli {

namespace {

struct GuiArguments {
    std::string definitions;
    std::string drawing;
    std::vector<std::string> maps;
};

#ifndef QUILLANE_HAVE_GUI
// Replaces this process with the desktop program beside the executable,
// handing on the options as given; returns only when it cannot.
int StartDesktopProgram(const GuiArguments& args)
{
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto program = executable.parent_path() / "quillane-gui";
    if (error || !std::filesystem::is_regular_file(program, error)) {
        throw CommandError("the desktop program is not part of this build (built without Qt 6)");
    }
    std::vector<std::string> arguments{program.string()};
    if (!args.definitions.empty()) {
        arguments.insert(arguments.end(), {"--definitions", args.definitions});
    }
    for (const auto& map : args.maps) {
        arguments.insert(arguments.end(), {"--map", map});
    }
    if (!args.drawing.empty()) {
        arguments.insert(arguments.end(), {"--", args.drawing});
    }
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    throw CommandError(program.string() +
                       ": cannot start the desktop program: " + std::strerror(errno));
}
#endif

// Fills the subcommand with its options; returns what runs it.
std::function<int()> SetUp(CLI::App& app)
{
    auto args = std::make_shared<GuiArguments>();
    app.add_option("--definitions", args->definitions,
                   "Folder of Pattern.ini, Combination.ini and ZudeVava.ini");
    app.add_option("DRAWING", args->drawing,
                   "The drawing (JSON) to open; made on the first save when it does not exist");
    app.add_option("--map", args->maps,
                   "A map file (DXF, GeoPackage, Shapefile, GeoJSON, GeoTIFF, ...) shown beneath "
                   "the drawing as a reference map; repeat for more")
        // One file for each --map: the drawing may follow.
        ->allow_extra_args(false);
    return [args]() -> int {
#ifdef QUILLANE_HAVE_GUI
        const auto files = FindProgramFiles(args->definitions).files;
        // Qt keeps a reference to the argument count for the whole run.
        static int argc = 1;
        static char name[] = "quillane";
        static char* argv[] = {name, nullptr};
        return gui::RunGui(argc, argv, files, args->drawing, args->maps);
#else
        return StartDesktopProgram(*args);
#endif
    };
}

} // namespace

Command GuiCommand()
{
    return Command{"gui", "Open the tool window; Start opens the drawing window with DRAWING.json",
                   SetUp};
}

} // namespace quillane::cli

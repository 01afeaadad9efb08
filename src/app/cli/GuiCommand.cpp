// `quillane gui`: the desktop program, when this build has it.
#include "app/cli/Commands.h"
#include "app/cli/ProgramFolder.h"

#ifdef QUILLANE_HAVE_GUI
#include "app/gui/RunGui.h"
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
        throw CommandError("the desktop program is not part of this build (built without Qt 6)");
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

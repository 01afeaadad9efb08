// The `quillane` command: the library's commands and the desktop program.
#include "app/cli/Commands.h"
#include "base/Interruption.h"

int main(int argc, char** argv)
{
    using namespace quillane::cli;
    // Ctrl-C or a kill during a long write leaves no temporary file behind.
    quillane::RemoveListedFilesOnInterrupt();
    auto commands = LibraryCommands();
    commands.push_back(GuiCommand());
    return RunCommandLine(argc, argv, std::move(commands));
}

// The `quillane` command: the library's commands and the desktop program.
#include "app/cli/Commands.h"

int main(int argc, char** argv)
{
    using namespace quillane::cli;
    auto commands = LibraryCommands();
    commands.push_back(GuiCommand());
    return RunCommandLine(argc, argv, std::move(commands));
}

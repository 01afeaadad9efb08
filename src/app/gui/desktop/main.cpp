// quillane-gui: the desktop program, which `quillane gui` starts. It takes
// the options of `quillane gui` and reads them the same way.
#include "app/cli/Commands.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace quillane::cli;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "quillane-gui " << QUILLANE_VERSION << '\n';
        return 0;
    }
    // Read as the command line `quillane gui ...`.
    static char gui[] = "gui";
    std::vector<char*> arguments{argv[0], gui};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    arguments.push_back(nullptr);
    return RunCommandLine(static_cast<int>(arguments.size()) - 1, arguments.data(), {GuiCommand()});
}

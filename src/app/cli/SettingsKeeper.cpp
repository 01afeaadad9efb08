#include "app/cli/SettingsKeeper.h"

#include "base/FileOutput.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillane::cli {

SettingsKeeper::SettingsKeeper(std::string path) : path_(std::move(path))
{
    std::ifstream file(path_, std::ios::binary);
    if (file) {
        std::ostringstream bytes;
        bytes << file.rdbuf();
        bytes_ = bytes.str();
    }
}

SettingsKeeper::~SettingsKeeper()
{
    if (!restored_) {
        try {
            Restore();
        } catch (...) {
            // Already on the way out with another failure, which is the
            // one to report.
        }
    }
}

void SettingsKeeper::Restore()
{
    restored_ = true;
    if (bytes_) {
        WriteFileAtomically(path_, *bytes_);
    } else {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

} // namespace quillane::cli

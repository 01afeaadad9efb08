#include "headless/SettingsKeeper.h"

#include "base/FileOutput.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace quillane::headless {

namespace {

std::optional<std::string> BytesOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace

SettingsKeeper::SettingsKeeper(std::string path) : path_(std::move(path)), bytes_(BytesOf(path_)) {}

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
    // A file as it was is left alone: lines drawn again one after another
    // (a pick dragged in the desktop program) would write it at every one.
    const auto now = BytesOf(path_);
    if (now == bytes_) {
        return;
    }
    if (bytes_) {
        WriteFileAtomically(path_, *bytes_);
    } else {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

} // namespace quillane::headless

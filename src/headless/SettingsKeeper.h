// The user's settings file kept as it was found while a command draws legend
// lines that are no choice of the user's (the legend sheet's samples, lines
// drawn again from their sources): each such line stores its curve type and
// magnification as any legend line does, so the file is put back.
#pragma once

#include <optional>
#include <string>

namespace quillane::headless {

class SettingsKeeper {
public:
    // Reads the file at `path` as it is now (none: it is removed again).
    explicit SettingsKeeper(std::string path);
    // Puts it back unless Restore did; a failure then is passed over, for
    // the command is already on its way out with another.
    ~SettingsKeeper();
    SettingsKeeper(const SettingsKeeper&) = delete;
    SettingsKeeper& operator=(const SettingsKeeper&) = delete;

    void Restore();

private:
    std::string path_;
    std::optional<std::string> bytes_;
    bool restored_ = false;
};

} // namespace quillane::headless

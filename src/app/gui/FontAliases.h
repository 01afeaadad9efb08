// The Japanese font names of the tool window's control table, mapped to the
// IPA fonts that Linux systems carry.
#pragma once

#include <string>

namespace quillane::gui {

// The fontconfig file that maps the window's font names to IPA fonts on top
// of `baseConfig` (the configuration in force before).
std::string FontAliasConfig(const std::string& baseConfig);

// Writes that file into the per-user configuration folder and points
// FONTCONFIG_FILE at it. Must run before the QApplication is made, since
// fontconfig reads its configuration once. Returns the file written, or an
// empty string when it could not be written (the fonts then fall back to
// whatever fontconfig picks by itself).
std::string InstallFontAliases();

} // namespace quillane::gui

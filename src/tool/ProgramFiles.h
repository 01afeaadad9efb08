// Where the definition files and the settings file of one run lie.
//
// The program folder, the folder of the executable, holds Pattern.ini,
// Combination.ini and ZudeVava.ini, as in the build folder or a copy of it
// that a user keeps. An installed program has its shipped definitions in
// share/quillane beside its bin folder instead, and that folder is the
// package's: it is never written. When the program's definitions lie in a
// folder that is not the user's to write (an installed program, a copy on a
// read-only share), the user's configuration folder,
// $XDG_CONFIG_HOME/quillane (~/.config/quillane by default), takes the
// settings file, made there on the first save, and a Pattern.ini or
// Combination.ini found there takes the place of the shipped one.
// `--definitions DIR` means DIR for all three files, whatever DIR is.
//
// Both front ends find their files here, before the window model loads.
#pragma once

#include <string>
#include <string_view>

namespace quillane::tool {

// The three files one run of the tool window reads and writes.
struct ProgramFiles {
    std::string pattern;     // Pattern.ini
    std::string combination; // Combination.ini
    std::string settings;    // ZudeVava.ini

    // All three in `folder`.
    static ProgramFiles InFolder(const std::string& folder);
};

// Where a file of ProgramFiles was found.
enum class FileOrigin {
    Given,         // in the folder of --definitions
    ProgramFolder, // in the program folder, which is the user's to write
    Shipped,       // shipped with the program, in a folder not written
    UserConfig,    // in the user's configuration folder
};

// A few words for the user: "program folder", "shipped, read-only", ...
std::string_view OriginText(FileOrigin origin);

struct FileLocations {
    ProgramFiles files;
    FileOrigin pattern = FileOrigin::ProgramFolder;
    FileOrigin combination = FileOrigin::ProgramFolder;
    FileOrigin settings = FileOrigin::ProgramFolder;
    // The folder of the shipped definitions (or of --definitions).
    std::string programFolder;
    // The user's configuration folder when it is in use, else empty.
    std::string configFolder;
};

// What the rule looks at. CurrentSurroundings() reads it from the running
// program; tests set their own.
struct Surroundings {
    // The folder of the running executable.
    std::string executableFolder;
    // The installed definitions relative to executableFolder
    // ("../share/quillane"); empty when the program has no installed layout.
    std::string installedDefinitions;
    // $XDG_CONFIG_HOME, and the user's home folder ($HOME, else the
    // password database's).
    std::string xdgConfigHome;
    std::string home;
};

// Throws std::runtime_error when the executable's folder cannot be found.
Surroundings CurrentSurroundings();

// The user's configuration folder for the program: $XDG_CONFIG_HOME/quillane
// when XDG_CONFIG_HOME is an absolute path, else ~/.config/quillane; empty
// when neither can be told.
std::string ConfigFolder(const Surroundings& surroundings);

// True when this user may make and replace files in `folder`: the system
// allows it (access(2): permissions, ACLs, read-only mounts) and so do the
// folder's permission bits as they apply to this user. The bits are asked
// as well because the superuser passes access(2) on every folder of a
// writable file system: a folder its owner made read-only (a shared copy of
// the program) is not written even when root runs the program.
bool FolderWritable(const std::string& folder);

// The rule above. `definitions` is the --definitions folder, empty when not
// given.
FileLocations LocateProgramFiles(const std::string& definitions, const Surroundings& surroundings);

// Makes the folder of `settingsFile` and its missing parents (mode 0700, as
// a configuration folder is made) so that the first save can create the
// file. False when the folder is not there and cannot be made.
bool MakeSettingsFolder(const std::string& settingsFile);

} // namespace quillane::tool

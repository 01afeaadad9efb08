/*
 * Works out which three files a run uses and, separately, makes the folder for the first save.
 * CurrentSurroundings gathers what the running process knows, and LocateProgramFiles turns that
 * into paths by probing the disk, without reading the environment itself. Where the program's
 * folder may not be written, the folder from ConfigFolder is laid over it file by file. Locating
 * creates nothing on disk; MakeSettingsFolder does that later, given the settings path.
 */
#include "tool/ProgramFiles.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane::tool {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPattern = "Pattern.ini";
constexpr const char* kCombination = "Combination.ini";
constexpr const char* kSettings = "ZudeVava.ini";

// An empty folder adds no slash, so the name stays relative to the current directory instead of
// landing in the root.
std::string Join(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

// The error_code overload turns a missing or unreachable path into false instead of an exception.
bool IsFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// A folder that holds at least one definition file.
bool HoldsDefinitions(const std::string& folder)
{
    return IsFile(Join(folder, kPattern)) || IsFile(Join(folder, kCombination));
}

// The effective group is compared first because POSIX leaves open whether getgroups lists it.
bool InGroup(gid_t group)
{
    if (group == ::getegid()) {
        return true;
    }
    // A size of 0 asks just for the number of groups, which sizes the vector below.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    // If the second call fails, got is -1 and the loop does not run, so the answer is false.
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == group) {
            return true;
        }
    }
    return false;
}

std::string PasswordHome()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, so found has to be checked too. The
    // entry's strings lie in buffer; returning a std::string copies the path before buffer goes.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir) {
        return {};
    }
    return found->pw_dir;
}

// An unset variable and an empty one both come back as an empty string.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

ProgramFiles ProgramFiles::InFolder(const std::string& folder)
{
    return {Join(folder, kPattern), Join(folder, kCombination), Join(folder, kSettings)};
}

std::string_view OriginText(FileOrigin origin)
{
    switch (origin) {
    case FileOrigin::Given:
        return "the --definitions folder";
    case FileOrigin::ProgramFolder:
        return "program folder";
    case FileOrigin::Shipped:
        return "shipped, read-only";
    case FileOrigin::UserConfig:
        return "the user's own";
    }
    // Reached just by a value outside the enumerators.
    return "";
}

Surroundings CurrentSurroundings()
{
    std::error_code error;
    const auto executable = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        throw std::runtime_error("cannot find the program folder: " + error.message());
    }
    Surroundings surroundings;
    surroundings.executableFolder = executable.parent_path().string();
#ifdef QUILLANE_DATA_FROM_BIN
    surroundings.installedDefinitions = QUILLANE_DATA_FROM_BIN;
#endif
    surroundings.xdgConfigHome = Environment("XDG_CONFIG_HOME");
    surroundings.home = Environment("HOME");
    // Only an empty HOME is replaced. A relative one is kept here and then passed over by
    // ConfigFolder.
    if (surroundings.home.empty()) {
        surroundings.home = PasswordHome();
    }
    return surroundings;
}

std::string ConfigFolder(const Surroundings& surroundings)
{
    // A relative XDG_CONFIG_HOME is invalid and passed over.
    if (!surroundings.xdgConfigHome.empty() && surroundings.xdgConfigHome.front() == '/') {
        return Join(surroundings.xdgConfigHome, "quillane");
    }
    if (!surroundings.home.empty() && surroundings.home.front() == '/') {
        return Join(Join(surroundings.home, ".config"), "quillane");
    }
    return {};
}

bool FolderWritable(const std::string& folder)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return false;
    }
    // Making or replacing a file in a folder takes both write and search permission. AT_EACCESS
    // asks for the effective user, the same one the bits below are checked for.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return false;
    }
    // One class of bits applies, picked in the order owner, group, others. A folder of mode 0555
    // owned by this user gives 0555 & 0300 = 0100, not 0300, so it counts as read-only.
    mode_t write = S_IWOTH | S_IXOTH;
    if (status.st_uid == ::geteuid()) {
        write = S_IWUSR | S_IXUSR;
    } else if (InGroup(status.st_gid)) {
        write = S_IWGRP | S_IXGRP;
    }
    return (status.st_mode & write) == write;
}

FileLocations LocateProgramFiles(const std::string& definitions, const Surroundings& surroundings)
{
    FileLocations found;
    if (!definitions.empty()) {
        found.files = ProgramFiles::InFolder(definitions);
        found.pattern = found.combination = found.settings = FileOrigin::Given;
        found.programFolder = definitions;
        return found;
    }

    // Beside the executable (a build, a copy), else the installed layout.
    std::string folder = surroundings.executableFolder;
    bool installed = false;
    if (!HoldsDefinitions(folder) && !surroundings.installedDefinitions.empty()) {
        // Normalizing works on the text alone: /usr/bin with ../share/quillane becomes
        // /usr/share/quillane.
        const std::string shared =
            (fs::path(folder) / surroundings.installedDefinitions).lexically_normal().string();
        if (HoldsDefinitions(shared)) {
            folder = shared;
            installed = true;
        }
    }
    found.programFolder = folder;
    found.files = ProgramFiles::InFolder(folder);
    // The installed flag is tested first, so a shared folder stays unwritten even where its
    // permissions would allow writing.
    if (!installed && FolderWritable(folder)) {
        return found;
    }

    const FileOrigin shipped = installed ? FileOrigin::Shipped : FileOrigin::ProgramFolder;
    found.pattern = found.combination = found.settings = shipped;
    const std::string config = ConfigFolder(surroundings);
    if (config.empty()) {
        // Nowhere else to turn: the settings stay where they are, unsaved.
        return found;
    }
    found.configFolder = config;
    // The settings path moves whether or not the file exists yet, while the two definition files
    // move one at a time and only if found. A user's Pattern.ini can thus be paired with the
    // shipped Combination.ini.
    found.files.settings = Join(config, kSettings);
    found.settings = FileOrigin::UserConfig;
    if (IsFile(Join(config, kPattern))) {
        found.files.pattern = Join(config, kPattern);
        found.pattern = FileOrigin::UserConfig;
    }
    if (IsFile(Join(config, kCombination))) {
        found.files.combination = Join(config, kCombination);
        found.combination = FileOrigin::UserConfig;
    }
    return found;
}

bool MakeSettingsFolder(const std::string& settingsFile)
{
    const fs::path folder = fs::path(settingsFile).parent_path();
    // A bare file name has no parent and belongs in the current directory, so there is nothing to
    // make.
    if (folder.empty()) {
        return true;
    }
    std::error_code error;
    if (fs::is_directory(folder, error)) {
        return true;
    }
    // From the top down, each missing folder made for this user alone.
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (fs::is_directory(partial, error)) {
            continue;
        }
        // EEXIST is let through because another process may make the folder between the check and
        // this call. If a plain file holds the name instead, the last is_directory gives false.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return fs::is_directory(folder, error);
}

} // namespace quillane::tool

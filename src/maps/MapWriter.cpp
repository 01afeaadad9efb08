#include "maps/MapWriter.h"

#include "maps/MapBackend.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace quillane::maps {

namespace {

// The folder a file at `path` goes into, "." for a bare name.
std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary folder beside the output, removed with what it holds when it
// goes out of scope.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& besidePath)
    {
        std::string pattern = FolderOf(besidePath) + "/.quillane-gis-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw MapError(MapProblem::ReadFailed, besidePath,
                           std::string("cannot make a temporary folder beside it: ") +
                               std::strerror(errno));
        }
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The library leaves what it wrote to the system's cache; flushed to the
// disk before it is renamed over the old file, a crash leaves the old file
// or the new one, whole. False with errno set.
bool SyncToDisk(const std::string& path, bool folder = false)
{
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace

std::vector<std::string> GisFilesOf(const std::string& path, GisFormat format)
{
    if (format != GisFormat::Shapefile) {
        return {path};
    }
    const std::string stem = path.substr(0, path.size() - 4);
    const std::string extension = path.substr(path.size() - 4);
    std::vector<std::string> files;
    for (const std::string& base : {stem, stem + "_marks", stem + "_texts"}) {
        for (const char* companion : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            files.push_back(base + (std::string_view(companion) == ".shp" ? extension : companion));
        }
    }
    return files;
}

void WriteGisLayers(const std::string& path, GisFormat format, const FeatureSet& layers)
{
    MapBackend* backend = LinkedMapBackend();
    if (backend == nullptr) {
        throw MapError(MapProblem::NotAvailable, path);
    }
    const ScratchFolder scratch(path);
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string scratchPath = scratch.Path() + "/" + name;
    const BackendStatus status = backend->Write(scratchPath, format, layers);
    if (status.problem != MapProblem::None) {
        throw MapError(status.problem, path, status.detail);
    }
    // Every file the library made goes into place; a companion of an earlier
    // write that this one did not make (a marks layer of a drawing that no
    // longer has marks) goes, so that the set stays one drawing's.
    const std::vector<std::string> finals = GisFilesOf(path, format);
    const std::vector<std::string> made = GisFilesOf(scratchPath, format);
    for (const std::string& file : made) {
        std::error_code error;
        if (std::filesystem::exists(file, error) && !SyncToDisk(file)) {
            throw MapError(MapProblem::ReadFailed, path,
                           "cannot flush " + file + " to the disk: " + std::strerror(errno));
        }
    }
    for (std::size_t i = 0; i < finals.size(); ++i) {
        std::error_code error;
        if (std::filesystem::exists(made[i], error)) {
            std::filesystem::rename(made[i], finals[i], error);
            if (error) {
                throw MapError(MapProblem::ReadFailed, path,
                               "cannot move " + finals[i] + " into place: " + error.message());
            }
        } else if (i > 0) {
            std::filesystem::remove(finals[i], error);
        }
    }
    // The renames themselves; a failure here is not reported, the files
    // being complete and in place by then.
    SyncToDisk(FolderOf(path), true);
}

} // namespace quillane::maps

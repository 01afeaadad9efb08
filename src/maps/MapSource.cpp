#include "maps/MapSource.h"

#include "base/TextRules.h"

#include <sys/stat.h>

#include <cctype>

namespace quillane::maps {

namespace {

// "http://", "file://", "s3://": a scheme and "://".
bool IsUrl(const std::string& path)
{
    const auto colon = path.find("://");
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) {
            return false;
        }
    }
    return true;
}

// "PG:dbname=...", "WFS:https://...", "GPKG:file.gpkg:table": a driver's
// prefix of two or more letters before the first colon, with no slash in
// front of it. "./PG:x" is a file in the current folder.
bool IsConnectionString(const std::string& path)
{
    if (!path.empty() && (path.front() == '<' || path.front() == '{')) {
        return true; // inline XML (VRT) or JSON that the readers take as data
    }
    const auto colon = path.find(':');
    // A single letter before the colon is let through, as in "C:/maps/a.tif", where the colon is
    // at index 1.
    if (colon == std::string::npos || colon < 2) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        // Spaces count as part of a prefix, so "my map:1.dxf" is taken for a data source name
        // while "./my map:1.dxf" is not.
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == ' ')) {
            return false;
        }
    }
    return true;
}

} // namespace

MapProblem CheckMapName(const std::string& path)
{
    if (path.empty()) {
        return MapProblem::NotFound;
    }
    if (StartsWithNoCase(path, "/vsi")) {
        return MapProblem::VirtualFile;
    }
    if (IsUrl(path)) {
        return MapProblem::Url;
    }
    if (IsConnectionString(path)) {
        return MapProblem::ConnectionString;
    }
    return MapProblem::None;
}

MapProblem CheckMapSource(const std::string& path, MapSource source)
{
    if (source == MapSource::Any) {
        return MapProblem::None;
    }
    // A name refused here stays refused even if a file of that name exists.
    if (const MapProblem named = CheckMapName(path); named != MapProblem::None) {
        return named;
    }
    struct stat status {};
    // Any failure of stat ends here, including a symbolic link whose target is gone; stat follows
    // links, so the tests below see the target's type.
    if (::stat(path.c_str(), &status) != 0) {
        return MapProblem::NotFound;
    }
    if (S_ISREG(status.st_mode)) {
        return MapProblem::None;
    }
    if (S_ISDIR(status.st_mode)) {
        return MapProblem::Folder;
    }
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        return MapProblem::Device;
    }
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        return MapProblem::Pipe;
    }
    return MapProblem::NotRegularFile;
}

} // namespace quillane::maps

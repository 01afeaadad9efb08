// The file rules shared by every output and input.
#include "base/FileRules.h"

#include <ctime>
#include <sys/file.h>
#include <sys/stat.h>

namespace quillane {

namespace {

// Longer than any write takes between making its temporary and locking it.
constexpr std::time_t kAbandonedAfterSeconds = 10;

} // namespace

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsWriteProtected(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (::access(path.c_str(), W_OK) != 0 || (status.st_mode & 0222) == 0);
}

bool IsAbandoned(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 &&
           std::time(nullptr) - status.st_mtime > kAbandonedAfterSeconds &&
           ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool IsFolder(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace quillane

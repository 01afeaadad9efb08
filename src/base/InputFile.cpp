// Input files that are read whole: only a regular file is one.
#include "base/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quillane {

int OpenInputFile(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

std::string NotRegularFile(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return "a special file";
    }
    const auto mode = status.st_mode;
    if (S_ISREG(mode)) {
        return "";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a pipe";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "a special file";
}

} // namespace quillane

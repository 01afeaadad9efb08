// Input files that are read whole: only a regular file is one.
#include "base/InputFile.h"
#include "base/Message.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quillane {

// Opens an input file, then judges the open descriptor by fstat rather than by its path, so the
// answer holds for the very file the caller goes on to read.
int OpenInputFile(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

std::optional<Message> NotRegularFile(int fd)
{
    struct stat status {};
    // A descriptor that fstat cannot describe is reported as a special file, so a failed check
    // does not pass for a regular one.
    if (::fstat(fd, &status) != 0) {
        return Message(MessageId::KindSpecialFile);
    }
    const auto mode = status.st_mode;
    if (S_ISREG(mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(mode)) {
        return Message(MessageId::KindFolder);
    }
    if (S_ISFIFO(mode)) {
        return Message(MessageId::KindPipe);
    }
    if (S_ISSOCK(mode)) {
        return Message(MessageId::KindSocket);
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return Message(MessageId::KindDevice);
    }
    return Message(MessageId::KindSpecialFile);
}

} // namespace quillane

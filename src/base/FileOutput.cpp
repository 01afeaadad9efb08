// Atomic file output through a temporary file and rename(2).
#include "base/FileOutput.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane {

namespace {

[[noreturn]] void Fail(const std::string& path, const char* what, int error)
{
    throw std::runtime_error("cannot write " + path + ": " + what + ": " + std::strerror(error));
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens a new temporary file beside `path`. O_EXCL with a random name rather
// than mkstemp, because mkstemp creates the file 0600 and the finished file
// should carry the umask's permissions like any other new file.
int OpenTemporary(const std::string& path, std::string& temporary)
{
    std::random_device seed;
    std::mt19937_64 random(seed() ^ (static_cast<std::uint64_t>(::getpid()) << 32));
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".tmp-%016llx",
                      static_cast<unsigned long long>(random()));
        temporary = path + suffix;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable. A failure here is not reported: the new
// file is complete and in place by then, and saying otherwise would be wrong.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    if (path.empty()) {
        throw std::runtime_error("cannot write a file with an empty name");
    }
    std::string temporary;
    const int fd = OpenTemporary(path, temporary);
    if (fd < 0) {
        Fail(path, "cannot create a temporary file in its folder", errno);
    }

    const auto abandon = [&](const char* what) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temporary.c_str());
        Fail(path, what, error);
    };

    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd, existing.st_mode & 07777) != 0) {
        abandon("cannot copy the permissions of the existing file");
    }
    if (!WriteAll(fd, bytes)) {
        abandon("write failed");
    }
    if (::fsync(fd) != 0) {
        abandon("flushing to disk failed");
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail(path, "closing failed", error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail(path, "cannot replace the file", error);
    }
    SyncFolder(FolderOf(path));
}

} // namespace quillane

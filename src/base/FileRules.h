// Rules every writer and reader of files keeps alike: where a file's folder
// is, which files are not replaced, when a temporary left behind may go,
// how a file is read at an offset, and which file is a folder.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace quillane {

// The folder a file at `path` goes into: "." for a bare name, "/" for a
// file at the root.
std::string FolderOf(const std::string& path);
// The file's name without its folder.
std::string NameOf(const std::string& path);

// Whether `path` is an existing regular file that an output does not
// replace: the user may not write it, or it has no write permission at all
// (which the owner or root could override, but a file made read-only says
// it is to stay).
bool IsWriteProtected(const std::string& path);

// Whether the temporary file or folder open at `fd` was left behind by a
// write that is gone: older than a write takes to lock its own (10 s), and
// no writer holds its lock. When true, `fd` holds the lock.
bool IsAbandoned(int fd);

// Whether the file open at `fd` is a folder.
bool IsFolder(int fd);

// Up to `size` bytes of the file at `fd` from `offset` into `into`, read on
// through interruptions and short reads until `size` or the file's end:
// the count read, or -1 with errno set. Inline, for the map library's
// module, which links nothing of this layer.
inline ssize_t ReadAt(int fd, char* into, std::size_t size, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Exactly `size` bytes from `offset`; false with errno set, EIO for a file
// that ends before.
inline bool ReadAllAt(int fd, char* into, std::size_t size, std::uint64_t offset)
{
    const ssize_t n = ReadAt(fd, into, size, offset);
    if (n >= 0 && static_cast<std::size_t>(n) != size) {
        errno = EIO;
    }
    return n >= 0 && static_cast<std::size_t>(n) == size;
}

} // namespace quillane

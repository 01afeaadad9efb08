// Atomic file output through a temporary file and rename(2).
#include "base/FileOutput.h"
#include "base/Message.h"

#include "base/FileRules.h"
#include "base/TextRules.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <random>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane {

namespace {

// "cannot write PATH: step: reason", the step and the system's reason kept
// as values.
[[noreturn]] void Fail(const std::string& path, MessageId step, int error)
{
    throw Failure(Message(MessageId::CannotWrite, {path, Message(step), SystemReason{error}}));
}

} // namespace

std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return current;
        }
        std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
        ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            return current;
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.empty() || target.front() != '/') {
            const auto slash = current.find_last_of('/');
            if (slash != std::string::npos) {
                target = current.substr(0, slash + 1) + target;
            }
        }
        current = target;
    }
    Fail(path, MessageId::StepSymbolicLink, ELOOP);
}

namespace {

// The temporary files of earlier writes of this file whose writer is gone:
// no writer holds their lock, and they are older than a write takes to get
// it. Failures are passed over; the files only take space.
void RemoveAbandonedTemporaries(const std::string& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + 20 || name.substr(0, prefix.size()) != prefix ||
            name.substr(name.size() - 4) != ".tmp") {
            continue;
        }
        const std::string temporary = folder + "/" + std::string(name);
        const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && IsAbandoned(fd)) {
            ::unlink(temporary.c_str());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// A name for a temporary file beside `path`: its prefix and 16 random hex
// digits.
class TemporaryNames {
public:
    explicit TemporaryNames(const std::string& path)
        : prefix_(FolderOf(path) + "/" + TemporaryPrefixFor(NameOf(path))),
          random_(std::random_device{}() ^ (static_cast<std::uint64_t>(::getpid()) << 32))
    {
    }
    std::string Next()
    {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%016llx.tmp",
                      static_cast<unsigned long long>(random_()));
        return prefix_ + suffix;
    }

private:
    std::string prefix_;
    std::mt19937_64 random_;
};

// Opens a new temporary file beside `path`, locked while it is written.
// O_EXCL with a random name rather than mkstemp, because mkstemp creates the
// file 0600 and the finished file should carry the umask's permissions like
// any other new file.
int OpenTemporary(const std::string& path, std::string& temporary)
{
    TemporaryNames names(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = names.Next();
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// An unnamed file in the folder of `path` that can be linked in later
// (through /proc/self/fd, which needs no privilege), locked while it is
// written; -1 with errno set, EOPNOTSUPP where the folder or the system
// cannot have one.
int OpenUnnamed(const std::string& path)
{
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    if (!linkable) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::open(FolderOf(path).c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::flock(fd, LOCK_EX | LOCK_NB);
    } else if (errno == EISDIR || errno == EINVAL) {
        errno = EOPNOTSUPP; // a kernel or file system without O_TMPFILE
    }
    return fd;
}

// Gives the unnamed file at `fd` a new temporary name beside `path`.
bool LinkUnnamed(int fd, const std::string& path, std::string& temporary)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    TemporaryNames names(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = names.Next();
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            temporary.clear();
            return false;
        }
    }
    temporary.clear();
    errno = EEXIST;
    return false;
}

// Disk writes started this far apart as a file grows; the one before the
// last is waited for, so that what is not yet on the disk stays bounded.
constexpr std::uint64_t kWritebackStep = 8u << 20;
// And flushed whole, on a thread of its own, this far apart.
constexpr std::uint64_t kFlushStep = 64u << 20;

} // namespace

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

bool CopyFileBytes(int from, int to, std::uint64_t length, std::uint64_t start)
{
    off_t offset = static_cast<off_t>(start);
    std::uint64_t left = length;
    bool kernel = true;
    while (left > 0 && kernel) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, 1u << 30));
        const ssize_t n = ::copy_file_range(from, &offset, to, nullptr, chunk, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Files the kernel does not copy between: through a buffer.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                errno == EBADF) {
                kernel = false;
                break;
            }
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        left -= static_cast<std::uint64_t>(n);
    }
    std::string buffer;
    while (left > 0) {
        buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, 1u << 20)));
        const ssize_t n =
            ReadAt(from, buffer.data(), buffer.size(), static_cast<std::uint64_t>(offset));
        if (n <= 0) {
            errno = n == 0 ? EIO : errno;
            return false;
        }
        if (!WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            return false;
        }
        offset += n;
        left -= static_cast<std::uint64_t>(n);
    }
    return true;
}

namespace {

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

std::string TemporaryPrefixFor(std::string_view fileName)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, ".quillane-%016llx-",
                  static_cast<unsigned long long>(Fnv1a(fileName)));
    return prefix;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    AtomicFileWriter file(path);
    file.Write(bytes);
    file.Commit();
}

AtomicFileWriter::AtomicFileWriter(std::string requested) : requested_(std::move(requested))
{
    if (requested_.empty()) {
        throw std::runtime_error("cannot write a file with an empty name");
    }
    path_ = FollowLinks(requested_);
    if (IsWriteProtected(path_)) {
        quillane::Fail(requested_, MessageId::StepWriteProtected, EACCES);
    }
    RemoveAbandonedTemporaries(FolderOf(path_), TemporaryPrefixFor(NameOf(path_)));
    struct stat existing {};
    const bool exists = ::stat(path_.c_str(), &existing) == 0;
    Open();
    if (exists && S_ISREG(existing.st_mode) && ::fchmod(fd_, existing.st_mode & 07777) != 0) {
        Fail(MessageId::StepPermissions, errno);
    }
}

void AtomicFileWriter::Open()
{
    fd_ = OpenUnnamed(path_);
    if (fd_ < 0 && errno == EOPNOTSUPP) {
        fd_ = OpenTemporary(path_, temporary_);
        if (fd_ >= 0) {
            listed_.List(temporary_);
        }
    }
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        quillane::Fail(requested_, MessageId::StepTemporaryFile, error);
    }
    written_ = started_ = waited_ = startedBefore_ = flushed_ = 0;
}

AtomicFileWriter::~AtomicFileWriter()
{
    Abandon();
}

void AtomicFileWriter::StopFlushing()
{
    if (flusher_.joinable()) {
        {
            const std::lock_guard lock(flushing_);
            stopFlushing_ = true;
        }
        flushWanted_.notify_all();
        flusher_.join();
    }
    stopFlushing_ = false;
}

void AtomicFileWriter::Abandon()
{
    StopFlushing();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    listed_.Release();
}

void AtomicFileWriter::Fail(MessageId what, int error)
{
    Abandon();
    quillane::Fail(requested_, what, error);
}

void AtomicFileWriter::Wrote(std::uint64_t bytes)
{
    written_ += bytes;
    if (written_ - started_ < kWritebackStep) {
        return;
    }
    // Failures here are the flush's to report, at Commit.
    ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                      SYNC_FILE_RANGE_WRITE);
    if (startedBefore_ > waited_) {
        ::sync_file_range(fd_, static_cast<off_t>(waited_),
                          static_cast<off_t>(startedBefore_ - waited_),
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                              SYNC_FILE_RANGE_WAIT_AFTER);
        waited_ = startedBefore_;
    }
    startedBefore_ = started_;
    started_ = written_;
    if (written_ < kFlushStep) {
        return;
    }
    if (!flusher_.joinable()) {
        flushAt_ = 0;
        flusher_ = std::thread([this, fd = fd_] {
            std::unique_lock lock(flushing_);
            for (;;) {
                flushWanted_.wait(lock, [&] { return stopFlushing_ || flushAt_ > 0; });
                if (stopFlushing_) {
                    return;
                }
                flushAt_ = 0;
                lock.unlock();
                // A failure is the last flush's to report, at Commit.
                ::fdatasync(fd);
                lock.lock();
            }
        });
    }
    if (written_ - flushed_ >= kFlushStep) {
        flushed_ = written_;
        {
            const std::lock_guard lock(flushing_);
            flushAt_ = written_;
        }
        flushWanted_.notify_all();
    }
}

void AtomicFileWriter::Write(std::string_view bytes)
{
    if (fd_ < 0) {
        throw std::logic_error("write to a file that is closed");
    }
    if (!WriteAll(fd_, bytes)) {
        Fail(MessageId::StepWrite, errno);
    }
    Wrote(bytes.size());
}

void AtomicFileWriter::AppendRange(int fd, std::uint64_t offset, std::uint64_t length)
{
    // A step at a time, so that the copy goes out to the disk as it grows.
    while (length > 0) {
        const std::uint64_t step = std::min(length, kWritebackStep);
        if (!CopyFileBytes(fd, fd_, step, offset)) {
            Fail(MessageId::StepWrite, errno);
        }
        Wrote(step);
        offset += step;
        length -= step;
    }
}

void AtomicFileWriter::AppendFrom(int fd, std::uint64_t length)
{
    if (fd_ < 0) {
        throw std::logic_error("write to a file that is closed");
    }
    AppendRange(fd, 0, length);
}

void AtomicFileWriter::Overwrite(std::uint64_t offset, std::string_view bytes)
{
    if (fd_ < 0) {
        throw std::logic_error("write to a file that is closed");
    }
    if (offset > written_ || bytes.size() > written_ - offset) {
        throw std::logic_error("overwriting past what was written");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Fail(MessageId::StepWrite, n < 0 ? errno : EIO);
        }
        done += static_cast<std::size_t>(n);
    }
}

void AtomicFileWriter::ReplaceStart(std::uint64_t length, std::string_view bytes)
{
    if (length > written_) {
        throw std::logic_error("replacing more than was written");
    }
    const std::uint64_t oldSize = written_;
    Rewrite([&](int old) {
        Write(bytes);
        AppendRange(old, length, oldSize - length);
    });
}

void AtomicFileWriter::Rewrite(const std::function<void(int old)>& write)
{
    if (fd_ < 0) {
        throw std::logic_error("write to a file that is closed");
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        Fail(MessageId::StepReadTemporary, errno);
    }
    StopFlushing();
    const int old = fd_;
    const std::string oldName = std::move(temporary_);
    temporary_.clear();
    listed_.Release();
    fd_ = -1;
    // The old file goes whatever happens to the new one.
    struct Drop {
        int fd;
        const std::string& name;
        ~Drop()
        {
            ::close(fd);
            if (!name.empty()) {
                ::unlink(name.c_str());
            }
        }
    } drop{old, oldName};
    Open();
    if (::fchmod(fd_, status.st_mode & 07777) != 0) {
        Fail(MessageId::StepPermissions, errno);
    }
    write(old);
}

void AtomicFileWriter::Commit()
{
    if (fd_ < 0) {
        throw std::logic_error("commit of a file that is closed");
    }
    StopFlushing();
    if (::fsync(fd_) != 0) {
        Fail(MessageId::StepFlush, errno);
    }
    // An unnamed file gets a temporary name first: rename(2) then puts it
    // over the old file at once, as it does a named one.
    if (temporary_.empty()) {
        if (!LinkUnnamed(fd_, path_, temporary_)) {
            Fail(MessageId::StepTemporaryFile, errno);
        }
        listed_.List(temporary_);
    }
    // Renamed while still open and locked, so that no other write of the
    // file takes it for abandoned.
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        Fail(MessageId::StepReplace, errno);
    }
    temporary_.clear();
    listed_.Release();
    // The bytes are on the disk already (fsync above) and the file is in
    // place: nothing that close could say would make that untrue.
    ::close(fd_);
    fd_ = -1;
    SyncFolder(FolderOf(path_));
}

int OpenScratchFile(const std::string& folder)
{
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string where = !folder.empty()                        ? folder
                              : tmpdir != nullptr && *tmpdir != '\0' ? std::string(tmpdir)
                                                                     : std::string("/tmp");
    int fd = ::open(where.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name;
    fd = OpenTemporary(where + "/scratch", name);
    if (fd >= 0) {
        ::unlink(name.c_str());
        return fd;
    }
    throw std::runtime_error("cannot make a scratch file in " + where + ": " +
                             std::strerror(errno));
}

} // namespace quillane

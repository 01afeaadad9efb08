// Output files written whole or not at all.
#pragma once

#include "base/Interruption.h"
#include "base/Message.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace quillane {

// Writes `bytes` to `path` so that readers see either the old file or the
// complete new one, never a part: the bytes go to a temporary file in the
// same folder, are flushed to the disk, and the temporary file is renamed
// over the file. A symbolic link at `path` is followed: its target is
// written (the temporary file beside the target) and the link stays. An
// existing file keeps its permission bits; a new one gets the usual ones
// (0666 less the umask). A file that the user may not write, or one without
// any write permission, is not replaced.
//
// The temporary file is named ".quillane-<digest of the file's name>-
// <random>.tmp", 47 bytes whatever the length of the file's name, so that a
// name of up to 255 bytes can be written. One left behind by a run that was
// killed is removed by the next write of the same file.
//
// On any failure the temporary file is removed, the file is left as it was,
// and std::runtime_error is thrown naming `path` and the system's reason.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same, for a file written piece by piece as it is made: the pieces go
// to the temporary file as they come, and only Commit puts the file in
// place. Where the folder takes unnamed files (O_TMPFILE), the temporary
// file has no name until Commit links it in, so that a process killed in
// any way leaves nothing behind; elsewhere it has its name from the start,
// removed by a writer destroyed without Commit (an exception, a failed
// piece), by an interrupting signal (base/Interruption.h), or, after a
// kill, by the next write of the same file. The file goes out to the disk
// as it grows, so that Commit's flush has little left to do.
class AtomicFileWriter {
public:
    // Creates the temporary file; throws as WriteFileAtomically.
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view bytes);
    // Appends the first `length` bytes of the file open at `fd` (a scratch
    // file), copied by the kernel where the two files allow it rather than
    // through the process.
    void AppendFrom(int fd, std::uint64_t length);
    // Puts `bytes` in place of the first `length` bytes written so far: a
    // new temporary file gets `bytes` and the rest of the old one, copied by
    // the kernel, and the old one is dropped.
    void ReplaceStart(std::uint64_t length, std::string_view bytes);
    // Begins the file again: a new temporary file gets what `write` writes
    // (through Write and AppendFrom), `write` reading the old one's bytes
    // where it needs them from the descriptor it is given; the old one is
    // dropped after.
    void Rewrite(const std::function<void(int old)>& write);
    // Puts `bytes` in place of as many bytes written so far from `offset`
    // (a value held a place for that is known only at the end); the file
    // does not grow.
    void Overwrite(std::uint64_t offset, std::string_view bytes);
    // Bytes written so far.
    std::uint64_t Size() const { return written_; }
    // Flushes the file to the disk and renames it into place.
    void Commit();

private:
    [[noreturn]] void Fail(MessageId what, int error);
    void Abandon();
    // A new temporary file into fd_ (and temporary_ where it has a name).
    void Open();
    void Wrote(std::uint64_t bytes);
    void AppendRange(int fd, std::uint64_t offset, std::uint64_t length);
    void StopFlushing();

    std::string requested_; // as given, for messages
    std::string path_;      // the file written, links followed
    std::string temporary_; // empty while it has no name
    RemovedOnInterrupt listed_;
    int fd_ = -1;
    std::uint64_t written_ = 0;
    std::uint64_t started_ = 0; // written out up to here
    std::uint64_t waited_ = 0;  // and on the disk up to here
    std::uint64_t startedBefore_ = 0;
    // A thread that flushes what the file system keeps of a large file
    // (its blocks' places) while it is still written, so that Commit's
    // flush does not have to do all of it at the end.
    std::thread flusher_;
    std::mutex flushing_;
    std::condition_variable flushWanted_;
    std::uint64_t flushed_ = 0; // asked to flush up to here
    std::uint64_t flushAt_ = 0; // a flush is wanted
    bool stopFlushing_ = false;
};

// An unnamed scratch file in `folder` (the system's temporary folder when
// empty), open for reading and writing, gone as soon as it is closed or the
// process ends. Throws std::runtime_error naming the folder.
int OpenScratchFile(const std::string& folder);

// Writes all of `bytes` to `fd`; false with errno set on failure.
bool WriteAll(int fd, std::string_view bytes);

// Copies the first `length` bytes of the file at `from` to `to` at its
// position, in the kernel where the file systems allow it (copy_file_range),
// else through a buffer; false with errno set on failure, a source shorter
// than `length` failing with EIO. `offset`: where in `from` to begin.
bool CopyFileBytes(int from, int to, std::uint64_t length, std::uint64_t offset = 0);

// The file that writing `path` changes: `path` itself, or the target a
// chain of symbolic links leads to (a link's relative target counts from
// the link's folder). The target need not exist yet. Throws
// std::runtime_error naming `path` for a chain that does not end.
std::string FollowLinks(const std::string& path);

// The temporary file name that WriteFileAtomically uses for a file of this
// name (without the folder), up to the random part: ".quillane-<digest>-".
std::string TemporaryPrefixFor(std::string_view fileName);

} // namespace quillane

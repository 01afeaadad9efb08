// Output files written whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
// place. A writer destroyed without Commit (an exception, a failed piece)
// removes the temporary file and leaves the file as it was; a process
// killed half-way leaves the file as it was too (and its temporary file for
// the next write to clear).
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
    // Flushes the file to the disk and renames it into place.
    void Commit();

private:
    [[noreturn]] void Fail(const char* what, int error);
    void Abandon();

    std::string requested_; // as given, for messages
    std::string path_;      // the file written, links followed
    std::string temporary_;
    int fd_ = -1;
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
// than `length` failing with EIO.
bool CopyFileBytes(int from, int to, std::uint64_t length);

// The temporary file name that WriteFileAtomically uses for a file of this
// name (without the folder), up to the random part: ".quillane-<digest>-".
std::string TemporaryPrefixFor(std::string_view fileName);

} // namespace quillane

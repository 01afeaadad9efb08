// What an interrupted run leaves behind: nothing. Files that must have a
// name while they are written (a temporary file where the folder takes no
// unnamed ones, the folder a GIS library writes into) are listed here while
// they exist; an interrupting signal (SIGINT, SIGTERM, SIGHUP) removes them
// and then ends the process by the same signal, so that its exit status
// says what ended it.
#pragma once

#include <string>

namespace quillane {

// Sets the handlers, once per process; later calls do nothing. A signal
// that the process was started ignoring (a run in the background under
// nohup) stays ignored.
void RemoveListedFilesOnInterrupt();

// Lists `path` for removal on an interrupting signal while the object
// lives: a file, or with `folder` a folder with the files in it. Listing
// takes no lock and allocates nothing the handler reads; more than a few
// dozen listed at once are not listed (and so are only not removed).
class RemovedOnInterrupt {
public:
    RemovedOnInterrupt() = default;
    explicit RemovedOnInterrupt(const std::string& path, bool folder = false)
    {
        List(path, folder);
    }
    ~RemovedOnInterrupt() { Release(); }
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

    // Lists `path` instead of what was listed.
    void List(const std::string& path, bool folder = false);
    // No longer listed (the file was renamed into place or removed).
    void Release();

private:
    int slot_ = -1;
};

} // namespace quillane

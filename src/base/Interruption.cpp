// Removal of listed files on an interrupting signal. The handler uses only
// system calls (open, getdents64, unlinkat, rmdir, close, raise) on paths
// kept in fixed slots, nothing that locks or allocates.
#include "base/Interruption.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillane {

namespace {

constexpr std::size_t kSlots = 48;
constexpr std::size_t kPathBytes = 4096;

enum SlotState : int { kFree = 0, kFilling = 1, kListed = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    bool folder = false;
    char path[kPathBytes] = {};
};

std::array<Slot, kSlots> slots;

// The files in the folder at `path`, then the folder. The GIS library
// writes plain files only.
void RemoveFolder(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            for (long at = 0; at < n;) {
                // struct linux_dirent64: inode, offset, record length, type, name.
                unsigned short length = 0;
                std::memcpy(&length, buffer + at + 16, sizeof length);
                const char* name = buffer + at + 19;
                if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))) {
                    ::unlinkat(fd, name, 0);
                }
                at += length;
            }
        }
        ::close(fd);
    }
    ::rmdir(path);
}

void RemoveListed(int signal)
{
    const int saved = errno;
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) != kListed) {
            continue;
        }
        if (slot.folder) {
            RemoveFolder(slot.path);
        } else {
            ::unlink(slot.path);
        }
    }
    errno = saved;
    // The handler was reset to the default on entry (SA_RESETHAND): the
    // signal, held until the handler returns, then ends the process.
    ::raise(signal);
}

} // namespace

void RemoveListedFilesOnInterrupt()
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) {
        return;
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = RemoveListed;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGTERM);
        sigaddset(&action.sa_mask, SIGHUP);
        ::sigaction(signal, &action, nullptr);
    }
}

void RemovedOnInterrupt::List(const std::string& path, bool folder)
{
    Release();
    if (path.size() >= kPathBytes) {
        return;
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].folder = folder;
            slots[i].state.store(kListed, std::memory_order_release);
            slot_ = static_cast<int>(i);
            return;
        }
    }
}

void RemovedOnInterrupt::Release()
{
    if (slot_ >= 0) {
        slots[static_cast<std::size_t>(slot_)].state.store(kFree, std::memory_order_release);
        slot_ = -1;
    }
}

} // namespace quillane

// A listener on the loopback address for tests that must reach no network:
// it accepts on an ephemeral port on a thread of its own, counts the
// connections and what they asked, and stops within a bounded time.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace quillane::testing {

class LoopbackListener {
public:
    LoopbackListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Accept(); });
    }
    ~LoopbackListener()
    {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // 0 when the listener could not be set up.
    int Port() const { return port_; }
    // "http://127.0.0.1:PORT/" + `path`.
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
    }
    // The connections so far, after waiting a little for one in flight.
    int Connections()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return connections_;
    }
    std::string FirstRequest()
    {
        const std::lock_guard lock(mutex_);
        return firstRequest_;
    }

private:
    void Accept()
    {
        // Polls in short steps so that the destructor never waits long;
        // gives up after a minute whatever happens.
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            pollfd wanted{fd_, POLLIN, 0};
            if (::poll(&wanted, 1, 50) <= 0) {
                continue;
            }
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            ++connections_;
            pollfd readable{client, POLLIN, 0};
            char buffer[512];
            if (::poll(&readable, 1, 500) > 0) {
                const auto got = ::read(client, buffer, sizeof(buffer));
                const std::lock_guard lock(mutex_);
                if (got > 0 && firstRequest_.empty()) {
                    firstRequest_.assign(buffer, static_cast<std::size_t>(got));
                }
            }
            ::close(client);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::string firstRequest_;
    std::thread thread_;
};

} // namespace quillane::testing

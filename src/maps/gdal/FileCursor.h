// A file read in pieces of a bounded size, for the streaming GeoJSON
// parser: bytes one at a time, or a short token scanned in place.
#pragma once

#include "maps/gdal/GeoJsonParser.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quillane::maps::gdal {

constexpr std::size_t kChunk = 1 << 20;
// Room ahead of a number or a short string, so that it is scanned in place.
constexpr std::size_t kAhead = 512;
// A feature's values nest no deeper than this (GDAL's parser has its own
// limit; nothing nearly as deep is left to it to judge).
constexpr int kMaxDepth = 64;
// Members copied out of the head (its name and system) are small.
constexpr std::size_t kMaxCapture = 64 * 1024;
// Files left to GDAL, which reads them otherwise than JSON says: it
// refuses a file with a string of kMaxString bytes or more (the limit of
// its parser, on the string as it reads it; escapes only shorten a
// string), and reads a number out of a double's range whose exponent is
// written in more characters (its sign included) as a whole number.
constexpr std::size_t kMaxString = 10'000'000;
constexpr std::ptrdiff_t kMaxExponentChars = 3;

// Throws NotTaken when the file cannot be read.
class FileCursor {
public:
    explicit FileCursor(int fd) : fd_(fd), buffer_(kChunk + kAhead) {}
    FileCursor(const FileCursor&) = delete;
    FileCursor& operator=(const FileCursor&) = delete;

    // Back at the file's start.
    void Rewind()
    {
        if (::lseek(fd_, 0, SEEK_SET) != 0) {
            Refuse(std::string("cannot be read again: ") + std::strerror(errno));
        }
        p_ = end_ = buffer_.data();
        eof_ = false;
        offset_ = 0;
    }

    // The next byte, -1 at the end.
    [[gnu::always_inline]] int Peek()
    {
        if (p_ == end_ && !Fill()) {
            return -1;
        }
        return static_cast<unsigned char>(*p_);
    }
    [[gnu::always_inline]] void Skip()
    {
        if (capture_ != nullptr) [[unlikely]] {
            Keep(p_, p_ + 1);
        }
        ++p_;
    }
    [[gnu::always_inline]] int SkipSpace()
    {
        for (;;) {
            while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
                ++p_;
            }
            if (p_ != end_) {
                return static_cast<unsigned char>(*p_);
            }
            if (!Fill()) {
                return -1;
            }
        }
    }
    [[gnu::always_inline]] void Expect(char c)
    {
        if (SkipSpace() != static_cast<unsigned char>(c)) [[unlikely]] {
            Missing(std::string("'") + c + "'");
        }
        Skip();
    }
    // Refuses the file: `what` expected here.
    [[noreturn, gnu::noinline, gnu::cold]] void Missing(const std::string& what) const
    {
        if (AtEnd()) {
            // Cut short, or cut while it was read.
            Refuse("the file ends early, at byte " + std::to_string(Offset()));
        }
        Refuse(what + " expected at byte " + std::to_string(Offset()));
    }
    // Nothing is left to read.
    bool AtEnd() const { return p_ == end_ && eof_; }
    // Nothing is left beyond what is held.
    bool Exhausted() const { return eof_; }
    // At least `n` bytes ahead, or all that are left: for scanning a
    // short token in place.
    void Ensure(std::size_t n)
    {
        if (static_cast<std::size_t>(end_ - p_) >= n || eof_) {
            return;
        }
        const std::size_t left = static_cast<std::size_t>(end_ - p_);
        offset_ += static_cast<std::uint64_t>(p_ - buffer_.data());
        std::memmove(buffer_.data(), p_, left);
        p_ = buffer_.data();
        end_ = p_ + left;
        ReadMore();
    }
    const char* Here() const { return p_; }
    const char* End() const { return end_; }
    void Advance(const char* to)
    {
        if (capture_ != nullptr) [[unlikely]] {
            Keep(p_, to);
        }
        p_ = to;
    }
    std::uint64_t Offset() const
    {
        return offset_ + static_cast<std::uint64_t>(p_ - buffer_.data());
    }
    void Capture(std::string* into) { capture_ = into; }

private:
    [[gnu::noinline]] void Keep(const char* begin, const char* end)
    {
        capture_->append(begin, end);
        if (capture_->size() > kMaxCapture) {
            Refuse("a head member is too long");
        }
    }
    [[gnu::noinline]] bool Fill()
    {
        if (eof_) {
            return false;
        }
        offset_ += static_cast<std::uint64_t>(p_ - buffer_.data());
        p_ = end_ = buffer_.data();
        ReadMore();
        return p_ != end_;
    }
    void ReadMore()
    {
        char* const limit = buffer_.data() + buffer_.size();
        while (!eof_ && end_ < buffer_.data() + kChunk) {
            const ssize_t got =
                ::read(fd_, const_cast<char*>(end_), static_cast<std::size_t>(limit - end_));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                Refuse(std::string("cannot be read: ") + std::strerror(errno));
            }
            if (got == 0) {
                eof_ = true;
                break;
            }
            end_ += got;
        }
    }

    int fd_;
    std::vector<char> buffer_;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    bool eof_ = false;
    std::uint64_t offset_ = 0;
    std::string* capture_ = nullptr;
};

} // namespace quillane::maps::gdal

#pragma once
// The one owner of a POSIX descriptor, and the error code of a system call
// that reports failure through errno.

#include "platform/FileIo.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace platform::posix {

// The error of a call that returns 0 on success and sets errno otherwise.
inline OsError Result(int returned) {
    return returned == 0 ? 0 : errno;
}

// A descriptor that closes itself; -1 holds nothing.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Descriptor() { Close(); }

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Hands the descriptor to another owner.
    int Release() { return std::exchange(m_fd, -1); }
    // Closes now and tells the close's own error (a delayed write failure on
    // some file systems). Linux frees the descriptor even when close reports
    // an error, so it is never retried; closing twice is harmless.
    OsError Close() {
        if (m_fd < 0)
            return 0;
        return close(std::exchange(m_fd, -1)) == 0 || errno == EINTR ? 0 : errno;
    }

private:
    int m_fd;
};

} // namespace platform::posix

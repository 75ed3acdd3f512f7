// An owned file descriptor, and the shared form the walks and entries hold.
#pragma once

#include <memory>
#include <utility>

#include <unistd.h>

namespace host {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    void reset() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }
    // A close whose result counts: some file systems report write errors only here.
    int closeChecked() { return fd_ >= 0 ? ::close(std::exchange(fd_, -1)) : 0; }

private:
    int fd_ = -1;
};

using SharedFd = std::shared_ptr<const Fd>;

inline SharedFd share(Fd fd) { return std::make_shared<const Fd>(std::move(fd)); }

}  // namespace host

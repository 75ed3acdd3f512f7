// An owned file descriptor, and the shared open folder the walks and entries hold.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <sys/types.h>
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

// A folder held open. What cannot change while it is open (the file, the mount and the file
// system it lies on) is asked of the host once, when first wanted, not for every file copied
// into it. Used from one thread only.
class OpenFolder : public Fd {
public:
    explicit OpenFolder(Fd fd) noexcept : Fd(std::move(fd)) {}

    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        std::uint64_t mountId = 0;  // 0 when the host cannot tell
        bool mountRoot = false;     // the root of its mount, as far as the host tells

        bool operator==(const Identity&) const = default;
    };
    // Empty when the folder cannot be asked (it never can again, then).
    const std::optional<Identity>& identity() const;
    // The host's magic number of the folder's file system; 0 when unknown.
    long fileSystemType() const;

private:
    mutable bool identityAsked_ = false;
    mutable std::optional<Identity> identity_;
    mutable std::optional<long> fileSystemType_;
};

using SharedFd = std::shared_ptr<const OpenFolder>;

inline SharedFd share(Fd fd) { return std::make_shared<const OpenFolder>(std::move(fd)); }

}  // namespace host

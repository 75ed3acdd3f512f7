// udisks2 on a private system bus, for tests on the real daemon: udev (reused when one runs),
// a dbus-daemon of the test's own, and udisksd. Test media are ext4 images of the bed's image
// folder on loop nodes made and removed here, which udev marks as user media; a loop device whose
// image lies elsewhere stays a system device. Everything the bed starts or makes, it stops and
// removes by its own id when it goes, failed test or not; it never touches other loop devices.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace udisks_bed {

struct Stick {
    int number = -1;  // of /dev/loopN
    std::string image;
    std::string device;  // /dev/loopN
};

class Bed {
public:
    enum class Pieces { All, BusOnly };
    Bed(const std::string& root, Pieces pieces = Pieces::All);
    ~Bed();
    Bed(const Bed&) = delete;
    Bed& operator=(const Bed&) = delete;

    // Starts udev and udisksd on a bed made with the bus only, or udisksd again after
    // stopUdisks; false (and unavailable() says why) when they do not start.
    bool startUdisks();
    void stopUdisks();

    // Why the bed cannot run here; empty when it runs.
    const std::string& unavailable() const { return why_; }
    const std::string& busAddress() const { return address_; }
    // What a program run on the bed needs in its environment.
    std::vector<std::string> environment() const;

    // Makes an ext4 image with the label and plugs it in as a new loop node; returns once udisks2
    // reports its file system. A system stick's image lies outside the user media folder.
    std::optional<Stick> plug(const std::string& label, int megabytes = 16, bool system = false);
    // Pulls a stick out: detached and its node removed (once nothing holds it).
    void pull(Stick& stick);
    // Pulls a mounted stick in the middle of its use: its medium is gone at once.
    void cut(const Stick& stick);

    static bool isAttached(const Stick& stick);
    static std::optional<std::string> mountPoint(const Stick& stick);
    // Waits (up to the patience) until the stick is detached; false when it never was.
    static bool waitUntilDetached(const Stick& stick, int milliseconds);
    // A file of the image, read with debugfs; nullopt when it holds none of that name.
    static std::optional<std::string> fileOnImage(const std::string& image, const std::string& name);

private:
    bool start(Pieces pieces);
    bool startUdisksd();
    bool removeNode(int number);

    std::string root_, images_, systemImages_, rule_, netRule_, address_, why_;
    pid_t udevd_ = -1, bus_ = -1, udisksd_ = -1;
    std::vector<int> nodes_;
};

}  // namespace udisks_bed

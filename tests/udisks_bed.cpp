/*
 * Brings up a private bus, udev and udisksd in stages, then feeds them loop devices that stand in
 * for removable sticks. The constructor calls start, which goes on to startUdisks and startUdisksd
 * unless just the bus is wanted; a stage that fails leaves its reason in why_ and stops the chain.
 * The kernel and the daemons react in their own time, so each step polls with waitFor for proof
 * that the last one took effect. Process ids, rule paths and nodes_ record what was set up, and
 * the destructor decides from them what to undo.
 */
#include "tests/udisks_bed.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/scenario.h"

namespace udisks_bed {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUdevd = "/lib/systemd/systemd-udevd";
constexpr const char* kUdisksd = "/usr/libexec/udisks2/udisksd";
constexpr const char* kRules = "/run/udev/rules.d";

// True only when the shell reports exit status 0, so a missing program counts as failure too.
bool quietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The exit status is dropped: a command that fails without printing looks the same as one with
// nothing to say.
std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        pclose(pipe);
    }
    return text;
}

template <typename Condition>
bool waitFor(Condition condition, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is tried before the deadline is looked at, so one that already holds succeeds
    // even with a patience of 0. A slow condition can overrun the deadline by its own running
    // time.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Ends a process the bed started, politely first.
void stop(pid_t& pid, int signal) {
    // kill with 0 or -1 would signal a whole process group or nearly every process, so an id that
    // was never set must not get through.
    if (pid <= 0) return;
    kill(pid, signal);
    // With WNOHANG, waitpid gives 0 while the child still runs and its id once it is reaped. After
    // 5 seconds SIGKILL follows, and the wait for it blocks.
    if (!waitFor([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 5000)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // Marks the process as gone, so a second stop does nothing, as when the destructor follows
    // stopUdisks.
    pid = -1;
}

std::string nodePath(int number) { return "/dev/loop" + std::to_string(number); }

bool loopControl(unsigned long request, int number) {
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) return false;
    const int result = ioctl(control, request, number);
    close(control);
    // LOOP_CTL_ADD answers with the number of the new device, so any result from 0 up is a
    // success. The requests sent through onNode answer exactly 0.
    return result >= 0;
}

bool onNode(int number, unsigned long request, unsigned long argument = 0) {
    const int node = open(nodePath(number).c_str(), O_RDWR | O_CLOEXEC);
    if (node < 0) return false;
    const int result = ioctl(node, request, argument);
    close(node);
    return result == 0;
}

// Callers append the object path, the method and its arguments. Waiting for the reply makes an
// error answer show in the exit status.
std::string dbusSend(const std::string& address) {
    return "dbus-send --bus=" + address + " --print-reply --dest=org.freedesktop.DBus";
}

// SOCKET is replaced by the real path in start. The default policy lets nobody own a name, so
// udisksd depends on the policy files of the included folder to be allowed its own.
const char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <auth>EXTERNAL</auth>
  <listen>unix:path=SOCKET</listen>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
  </policy>
  <includedir>/usr/share/dbus-1/system.d</includedir>
</busconfig>
)";

}  // namespace

// A failed start does not throw: the object still exists, unavailable() gives the reason, and the
// destructor clears up the part that did start. User and system images get separate folders
// because the udev rule tells them apart by path.
Bed::Bed(const std::string& root, Pieces pieces)
    : root_(root), images_(root + "/images"), systemImages_(root + "/system") {
    fs::create_directories(images_);
    fs::create_directories(systemImages_);
    fs::create_directories(root_ + "/locks");
    start(pieces);
}

bool Bed::start(Pieces pieces) {
    why_.clear();
    if (geteuid() != 0) {
        why_ = "the udisks2 test bed needs root";
        return false;
    }
    if (!fs::exists("/usr/bin/dbus-daemon")) {
        why_ = "dbus-daemon is not installed (package dbus)";
        return false;
    }
    const std::string socket = root_ + "/bus.sock";
    std::string config = kBusConfig;
    config.replace(config.find("SOCKET"), 6, socket);
    // The temporary stream closes at the end of this statement, so the configuration is fully
    // written before the daemon reads it.
    std::ofstream(root_ + "/bus.conf") << config;
    // With --nofork the daemon stays the process that was started, so bus_ is the id to signal and
    // reap later.
    bus_ = scenario::startProcess({"/usr/bin/dbus-daemon", "--config-file=" + root_ + "/bus.conf", "--nofork"},
                                  {"PATH=/usr/bin:/bin"}, "", root_ + "/bus.log");
    if (bus_ <= 0 || !waitFor([&] { return fs::exists(socket); }, 5000)) {
        why_ = "the private system bus did not start: " + scenario::slurp(root_ + "/bus.log");
        return false;
    }
    address_ = "unix:path=" + socket;
    return pieces == Pieces::BusOnly || startUdisks();
}

bool Bed::startUdisks() {
    for (const char* program :
         {kUdevd, kUdisksd, "/usr/bin/udisksctl", "/usr/bin/dbus-send", "/usr/sbin/mkfs.ext4", "/usr/sbin/debugfs"}) {
        if (!fs::exists(program)) {
            why_ = std::string(program) + " is not installed (packages udev, udisks2, e2fsprogs)";
            return false;
        }
    }
    if (access("/dev/loop-control", R_OK | W_OK) != 0) {
        why_ = "no /dev/loop-control here";
        return false;
    }
    // udev is told which loop devices are this bed's user media, and renames no network device.
    fs::create_directories(kRules);
    const std::string net = std::string(kRules) + "/80-net-setup-link.rules";
    std::error_code ignored;
    // symlink_status looks at the link itself, so a link already there counts as present, even a
    // dangling one. The link to /dev/null masks the rules file of the same name in udev's other
    // folders; netRule_ is set only if it was made here, so the destructor leaves one found in
    // place.
    if (!fs::exists(fs::symlink_status(net, ignored))) {
        fs::create_symlink("/dev/null", net, ignored);
        if (!ignored) netRule_ = net;
    }
    // A rule path already set means udev was dealt with by an earlier call, so after stopUdisks
    // just the daemon has to start again.
    if (!rule_.empty()) return startUdisksd();
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's rule.
    rule_ = std::string(kRules) + "/61-tandrel-test-" + std::to_string(getpid()) + ".rules";
    std::ofstream(rule_)
        << "ACTION!=\"remove\", SUBSYSTEM==\"block\", KERNEL==\"loop[0-9]*\", ATTRS{loop/backing_file}==\"" << images_
        << "/*\", ENV{UDISKS_SYSTEM}=\"0\", ENV{UDISKS_AUTO}=\"1\"\n";
    // A udev that answers is told to read the new rule, and udevd_ stays -1 to show that it is not
    // the bed's to stop. One started below finds the rule already in place.
    if (quietly("udevadm control --ping")) {
        quietly("udevadm control --reload");
    } else {
        udevd_ = scenario::startProcess({kUdevd}, {"PATH=/usr/bin:/bin:/usr/sbin:/sbin"}, "", root_ + "/udevd.log");
        if (udevd_ <= 0 || !waitFor([] { return quietly("udevadm control --ping"); }, 5000)) {
            why_ = "systemd-udevd did not start: " + scenario::slurp(root_ + "/udevd.log");
            return false;
        }
    }
    return startUdisksd();
}

bool Bed::startUdisksd() {
    udisksd_ = scenario::startProcess({kUdisksd},
                                      {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "DBUS_SYSTEM_BUS_ADDRESS=" + address_}, "",
                                      root_ + "/udisksd.log");
    // GetNameOwner is answered with an error until udisksd owns its name, so the exit status of
    // dbus-send shows when the daemon can be called.
    if (udisksd_ <= 0 || !waitFor(
                             [&] {
                                 return quietly(dbusSend(address_) +
                                                " /org/freedesktop/DBus org.freedesktop.DBus.GetNameOwner "
                                                "string:org.freedesktop.UDisks2");
                             },
                             10000)) {
        why_ = "udisksd did not take its name on the bus: " + scenario::slurp(root_ + "/udisksd.log");
        return false;
    }
    return true;
}

Bed::~Bed() {
    for (int number : nodes_) {
        Stick stick{number, "", nodePath(number)};
        if (std::optional<std::string> point = mountPoint(stick)) {
            // MNT_DETACH takes the mount out of the tree even while files on it are open.
            umount2(point->c_str(), MNT_DETACH);
            if (point->rfind("/media/", 0) == 0) rmdir(point->c_str());
        }
        onNode(number, LOOP_CLR_FD);
        removeNode(number);
    }
    // The daemon goes before the bus it is connected to.
    stop(udisksd_, SIGINT);
    stop(bus_, SIGTERM);
    // Has to be read before stop sets udevd_ back to -1.
    const bool udevdOfOurOwn = udevd_ > 0;
    stop(udevd_, SIGTERM);
    if (!rule_.empty()) {
        unlink(rule_.c_str());
        // A udev that was running before us forgets our rule.
        if (!udevdOfOurOwn) quietly("udevadm control --reload");
    }
    if (!netRule_.empty()) unlink(netRule_.c_str());
}

void Bed::stopUdisks() { stop(udisksd_, SIGINT); }

std::vector<std::string> Bed::environment() const {
    return {"DBUS_SYSTEM_BUS_ADDRESS=" + address_, "TANDREL_LOCK_DIR=" + root_ + "/locks"};
}

bool Bed::removeNode(int number) {
    // The kernel refuses to remove a node that is still open or bound, so the request is repeated
    // for up to 3 seconds. A node that stays keeps its place in nodes_.
    const bool removed = waitFor([&] { return loopControl(LOOP_CTL_REMOVE, number); }, 3000);
    if (removed) std::erase(nodes_, number);
    return removed;
}

// The label names both the image file and its file system, so plugging a label again truncates and
// formats the same file. An empty result means that some step failed or ran out of time; a node
// made by then is still listed in nodes_.
std::optional<Stick> Bed::plug(const std::string& label, int megabytes, bool system) {
    Stick stick;
    stick.image = (system ? systemImages_ : images_) + "/" + label + ".img";
    {
        std::ofstream(stick.image).close();
        // Widened before the shift, so 2048 megabytes or more do not overflow an int. The default
        // 16 gives 16,777,216 bytes.
        fs::resize_file(stick.image, static_cast<std::uintmax_t>(megabytes) << 20);
    }
    if (!quietly("mkfs.ext4 -q -F -L " + label + " " + stick.image)) return std::nullopt;
    // A node number of our own, far from the ones the system hands out first.
    for (int number = 300 + getpid() % 200; number < 1000 && stick.number < 0; ++number) {
        if (loopControl(LOOP_CTL_ADD, number)) {
            stick.number = number;
            nodes_.push_back(number);
        }
    }
    if (stick.number < 0) return std::nullopt;
    stick.device = nodePath(stick.number);
    if (!waitFor([&] { return fs::exists(stick.device); }, 2000)) return std::nullopt;
    const int image = open(stick.image.c_str(), O_RDWR | O_CLOEXEC);
    const bool attached = image >= 0 && onNode(stick.number, LOOP_SET_FD, static_cast<unsigned long>(image));
    // The loop device holds its own reference to the image once attached, so this descriptor can
    // go.
    if (image >= 0) close(image);
    if (!attached) return std::nullopt;
    const std::string info =
        "DBUS_SYSTEM_BUS_ADDRESS=" + address_ + " udisksctl info -b " + stick.device + " 2>/dev/null";
    // The text must match the column spacing of udisksctl's output exactly. It is looked for
    // through the private bus, so it proves that udev and udisksd have both handled the new
    // medium.
    const bool seen = waitFor(
        [&] { return output(info).find("IdUsage:                    filesystem") != std::string::npos; }, 10000);
    if (!seen) return std::nullopt;
    return stick;
}

void Bed::pull(Stick& stick) {
    onNode(stick.number, LOOP_CLR_FD);
    removeNode(stick.number);
}

void Bed::cut(const Stick& stick) {
    // Emptying the file alone would leave the device at its old size. LOOP_SET_CAPACITY makes the
    // kernel read the size again, so a file system still mounted finds its medium gone. The node
    // itself stays in nodes_.
    truncate(stick.image.c_str(), 0);
    onNode(stick.number, LOOP_SET_CAPACITY);
    onNode(stick.number, LOOP_CLR_FD);
}

bool Bed::isAttached(const Stick& stick) {
    // The kernel shows this sysfs entry only while an image is bound to the node.
    return fs::exists("/sys/block/loop" + std::to_string(stick.number) + "/loop/backing_file");
}

std::optional<std::string> Bed::mountPoint(const Stick& stick) {
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, rest;
    // Each line starts with the device and its mount point; getline takes the rest, so the next
    // round begins on a new line.
    while (mounts >> device >> point && std::getline(mounts, rest)) {
        if (device == stick.device) return point;
    }
    return std::nullopt;
}

bool Bed::waitUntilDetached(const Stick& stick, int milliseconds) {
    return waitFor([&] { return !isAttached(stick); }, milliseconds);
}

std::optional<std::string> Bed::fileOnImage(const std::string& image, const std::string& name) {
    // "ls -p" lines read /inode/mode/uid/gid/name/size/.
    std::istringstream listing(output("debugfs -R 'ls -p /' " + image + " 2>/dev/null"));
    // The listing comes first because debugfs prints nothing on standard output for a missing
    // file, which would look like an empty one. Only the image's top folder is searched.
    bool found = false;
    for (std::string line; std::getline(listing, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '/');) fields.push_back(field);
        // The leading slash makes field 0 empty, so "/12/100644/0/0/note.txt/5/" has its name in
        // field 5. The size check passes over blank lines.
        found = found || (fields.size() > 5 && fields[5] == name);
    }
    if (!found) return std::nullopt;
    return output("debugfs -R 'cat /" + name + "' " + image + " 2>/dev/null");
}

}  // namespace udisks_bed

// Copy speed of the real program against the standard tools, pair by pair on the same data.
// Prints the ratio program/tool for reading a disk, writing a removable disk and writing it
// with "Verify (slow)" (against the write, dropping the copy's cached pages and cmp of every
// file); with "Include sub-folders", reading and writing a folder tree, and the program's peak
// memory for a shallow and a deep tree of the same files. Run: build/bench/tandrel_bench [work
// folder, default /tmp] [part ...], the parts being memory, files, large, tree and folders (all by
// default).
// Run as root, drive A: is an ext4 image on a loop device of its own, as a real medium is a file
// system apart from C:; otherwise it is a folder beside C:.
#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

// The command running now, killed before the medium is taken away when a signal ends the run.
volatile sig_atomic_t g_runningCommand = 0;

// Runs a command to its end; its standard output goes to `output` when given, else nowhere, and
// its peak resident memory in KiB to peakKib when asked.
int runCommand(std::vector<std::string> args, std::string* output = nullptr, long* peakKib = nullptr) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (output != nullptr && ::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr) posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // A command runs with no signal blocked, even while the medium is being set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int status = -1;
    const bool started = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0;
    if (started) g_runningCommand = pid;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        ::close(pipeEnds[1]);
        char chunk[256];
        ssize_t got = 0;
        while (started && (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0)
            output->append(chunk, static_cast<std::size_t>(got));
        ::close(pipeEnds[0]);
    }
    if (started) {
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        if (peakKib != nullptr) *peakKib = usage.ru_maxrss;
        g_runningCommand = 0;
    }
    return status;
}

bool succeeded(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Holds back the signals that end the run while it lives, so that a device attached or mounted
// is always recorded before the signal handler may take it down.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int number : kEndingSignals) sigaddset(&held, number);
        sigprocmask(SIG_BLOCK, &held, &m_before);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &m_before, nullptr); }

private:
    sigset_t m_before{};
};

// Drive A:'s own file system: an ext4 image attached to the loop device losetup hands out and
// mounted on A:'s folder. Taken down on every way out, a signal included, and only the loop
// device it attached itself is detached. Without it (not root, no free loop device) A: is a
// folder on the file system of C:.
class OwnMedium {
public:
    OwnMedium(const fs::path& image, const fs::path& folder, std::uintmax_t bytes) : m_image(image), m_folder(folder) {
        fs::create_directories(folder);
        if (::geteuid() != 0) return;
        const SignalsHeld held;
        if (!succeeded(runCommand({"truncate", "-s", std::to_string(bytes), image.string()})) ||
            !succeeded(runCommand({"mkfs.ext4", "-q", "-F", image.string()})))
            return;
        std::string device;
        if (!succeeded(runCommand({"losetup", "--find", "--show", image.string()}, &device))) return;
        while (!device.empty() && (device.back() == '\n' || device.back() == ' ')) device.pop_back();
        if (device.rfind("/dev/loop", 0) != 0) return;
        m_device = device;
        s_current = this;
        m_mounted = succeeded(runCommand({"mount", "-t", "ext4", m_device, folder.string()}));
    }
    OwnMedium(const OwnMedium&) = delete;
    OwnMedium& operator=(const OwnMedium&) = delete;
    // A signal during the taking down would detach the device a second time, by then maybe
    // another's.
    ~OwnMedium() {
        const SignalsHeld held;
        takeDown();
    }

    bool mounted() const { return m_mounted; }

    // Empties the medium; its root stays, as does ext4's lost+found.
    void clear() const {
        for (const auto& entry : fs::directory_iterator(m_folder))
            if (!(m_mounted && entry.path().filename() == "lost+found")) fs::remove_all(entry.path());
    }

    // Only system calls, so that a signal handler may call it.
    static void takeDownCurrent() {
        if (s_current != nullptr) s_current->takeDown();
    }

private:
    void takeDown() {
        if (s_current != this) return;
        // Tried even when mount failed, as a mount cut short may still have mounted it.
        if (::umount2(m_folder.c_str(), 0) != 0 && errno == EBUSY) ::umount2(m_folder.c_str(), MNT_DETACH);
        m_mounted = false;
        // The kernel detaches a device still held (after a lazy unmount) when its last user closes it.
        const int fd = ::open(m_device.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::ioctl(fd, LOOP_CLR_FD, 0);
            ::close(fd);
        }
        ::unlink(m_image.c_str());
        s_current = nullptr;
    }

    static OwnMedium* s_current;
    fs::path m_image;
    fs::path m_folder;
    std::string m_device;
    bool m_mounted = false;
};

OwnMedium* OwnMedium::s_current = nullptr;

// The benchmark's own temporary folder, removed by rm when a signal ends the run.
char g_temporaryFolder[4096] = {};

void endOnSignal(int number) {
    const pid_t running = g_runningCommand;
    if (running > 0) {
        ::kill(running, SIGKILL);
        ::waitpid(running, nullptr, 0);
    }
    OwnMedium::takeDownCurrent();
    if (g_temporaryFolder[0] != '\0') {
        const char* remover = ::access("/bin/rm", X_OK) == 0 ? "/bin/rm" : "/usr/bin/rm";
        char* const argv[] = {const_cast<char*>("rm"), const_cast<char*>("-rf"), const_cast<char*>("--"),
                              g_temporaryFolder, nullptr};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execve(remover, argv, environ);
            ::_exit(127);
        }
        if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
    ::_exit(128 + number);
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The program and its peer in turn, each run after its own preparation, so that both see the
// same drift of this shared machine; the ratio is the median of the runs' ratios.
struct Comparison {
    double program = 0;
    double tool = 0;
    double ratio = 0;
};

Comparison compare(const std::function<void()>& prepareProgram, const std::function<void()>& program,
                   const std::function<void()>& prepareTool, const std::function<void()>& tool) {
    std::vector<double> programTimes, toolTimes, ratios;
    for (int i = 0; i < 7; ++i) {
        prepareProgram();
        programTimes.push_back(seconds(program));
        prepareTool();
        toolTimes.push_back(seconds(tool));
        ratios.push_back(programTimes.back() / toolTimes.back());
    }
    for (auto* times : {&programTimes, &toolTimes, &ratios}) std::sort(times->begin(), times->end());
    return {programTimes[3], toolTimes[3], ratios[3]};
}

void fill(const fs::path& folder, int count, std::size_t size) {
    fs::create_directories(folder);
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "F%05d.DAT", i);
        std::ofstream(folder / name, std::ios::binary) << data;
    }
}

// What a careful operator would do to check a copy: drop the copy's cached pages, then compare
// every file with its master using cmp.
void compareUncached(const fs::path& master, const fs::path& copy) {
    for (const auto& entry : fs::directory_iterator(copy)) {
        const int fd = ::open(entry.path().c_str(), O_RDONLY);
        if (fd < 0) continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
        runCommand({"cmp", "-s", (master / entry.path().filename()).string(), entry.path().string()});
    }
}

struct Bench {
    fs::path root;
    std::string program;

    void tandrel(const fs::path& driveC, const fs::path& driveA, const std::string& script, bool subfolders = false,
                 long* peakKib = nullptr) const {
        const fs::path scriptFile = root / "script.txt";
        std::ofstream(scriptFile) << script;
        std::vector<std::string> args = {program,    "--headless",
                                         "--script", scriptFile.string(),
                                         "--drive",  "C=" + driveC.string(),
                                         "--drive",  "A=" + driveA.string(),
                                         "--drive",  "B=" + (root / "b").string(),
                                         "--drive",  "Z=" + (root / "z").string()};
        if (subfolders) args.push_back("--subfolders");
        runCommand(args, nullptr, peakKib);
    }

    // A tree of `folders` sub-folders, each holding `perFolder` files; chained: each folder inside
    // the one before, so the tree is `folders` deep.
    static void fillTree(const fs::path& top, int folders, int perFolder, std::size_t size, bool chained) {
        fs::path folder = top;
        for (int i = 0; i < folders; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, chained ? "D" : "D%03d", i);
            folder = chained ? folder / name : top / name;
            fill(folder, perFolder, size);
        }
    }

    // "Copy from disk" of the source (its files on their medium first, not waiting in the page
    // cache) against cp -a into a fresh folder; afterwards C:\CopyTemp holds the data.
    Comparison compareRead(const fs::path& source, bool subfolders) const {
        const fs::path driveC = root / "c";
        const fs::path target = root / "target";
        runCommand({"sync"});
        fs::create_directories(root / "b");
        fs::create_directories(root / "z");
        auto resetC = [&] {
            fs::remove_all(driveC);
            fs::create_directories(driveC / "WINDOWS");
        };
        return compare(
            resetC, [&] { tandrel(driveC, source, "click 1027\nclick 1\n", subfolders); },
            [&] { fs::remove_all(target); },
            [&] {
                runCommand({"cp", "-a", source.string(), target.string()});
            });
    }

    void treePair(const char* name, int folders, int perFolder, std::size_t size) const {
        const fs::path source = root / "source";
        const fs::path driveC = root / "c";
        const fs::path driveA = root / "a";
        fs::remove_all(source);
        fillTree(source, folders, perFolder, size, false);
        const Comparison read = compareRead(source, true);
        // Written onto a medium of its own, as the flat data is.
        const std::uintmax_t dataBytes = static_cast<std::uintmax_t>(folders) * perFolder * size;
        const OwnMedium medium(root / "a.img", driveA, 4 * dataBytes + (64u << 20));
        if (!medium.mounted())
            std::printf(
                "%s: A: is a folder on C:'s file system (its own ext4 image needs root and a free loop device)\n",
                name);
        auto resetA = [&] { medium.clear(); };
        const Comparison write = compare(
            resetA, [&] { tandrel(driveC, driveA, "click 1019\nclick 1\n", true); }, resetA,
            [&] {
                runCommand({"cp", "-a", (driveC / "CopyTemp/.").string(), driveA.string()});
                runCommand({"sync", "-f", driveA.string()});
            });
        std::printf("%-28s read %7.3fs / cp -a %7.3fs = %5.2fx   write %7.3fs / cp+sync %7.3fs = %5.2fx\n", name,
                    read.program, read.tool, read.ratio, write.program, write.tool, write.ratio);
        std::fflush(stdout);
    }

    // The same files one folder deep and `depth` folders deep: the walk holds one open level
    // per depth, so the peak may not grow with it.
    void memoryByDepth(int depth, int perFolder) const {
        const fs::path driveC = root / "c";
        for (const bool chained : {false, true}) {
            const fs::path source = root / "source";
            fs::remove_all(source);
            if (chained) {
                fillTree(source, depth, perFolder, 1024, true);
            } else {
                fill(source / "D", depth * perFolder, 1024);
            }
            fs::remove_all(driveC);
            fs::create_directories(driveC / "WINDOWS");
            long peakKib = 0;
            tandrel(driveC, source, "click 1027\nclick 1\n", true, &peakKib);
            std::printf("%d files %3d folder(s) deep: peak memory %ld KiB\n", depth * perFolder, chained ? depth : 1,
                        peakKib);
        }
        std::fflush(stdout);
    }

    void pair(const char* name, int count, std::size_t size) const {
        const fs::path source = root / "source";
        const fs::path driveC = root / "c";
        const fs::path driveA = root / "a";
        fs::remove_all(source);
        fill(source, count, size);
        const std::uintmax_t dataBytes = static_cast<std::uintmax_t>(count) * size;
        const OwnMedium medium(root / "a.img", driveA, 2 * dataBytes + (64u << 20));
        if (!medium.mounted())
            std::printf(
                "%s: A: is a folder on C:'s file system (its own ext4 image needs root and a free loop device), "
                "so the figures include writing out C:'s pages\n",
                name);
        std::fflush(stdout);
        const Comparison read = compareRead(source, false);

        // C:\CopyTemp now holds the data; writing goes onto a removable drive A:, the same for both.
        auto resetA = [&] { medium.clear(); };
        auto copyAndSync = [&] {
            runCommand({"cp", "-a", (driveC / "CopyTemp/.").string(), driveA.string()});
            runCommand({"sync", "-f", driveA.string()});
        };
        const Comparison write = compare(
            resetA, [&] { tandrel(driveC, driveA, "click 1019\nclick 1\n"); }, resetA, copyAndSync);
        const Comparison verify = compare(
            resetA, [&] { tandrel(driveC, driveA, "click 1044\nclick 1019\nclick 1\n"); }, resetA,
            [&] {
                copyAndSync();
                compareUncached(driveC / "CopyTemp", driveA);
            });
        std::printf(
            "%-28s read %7.3fs / cp -a %7.3fs = %5.2fx   write %7.3fs / cp+sync %7.3fs = %5.2fx   verify %7.3fs / +cmp "
            "%7.3fs = %5.2fx\n",
            name, read.program, read.tool, read.ratio, write.program, write.tool, write.ratio, verify.program,
            verify.tool, verify.ratio);
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const char* temporary = std::getenv("TMPDIR");
    const fs::path base = argc > 1 ? argv[1] : (temporary != nullptr && *temporary != '\0' ? temporary : "/tmp");
    char pattern[] = "tandrel-bench-XXXXXX";
    const fs::path root = base / pattern;
    std::string rootText = root.string();
    if (mkdtemp(rootText.data()) == nullptr) return 1;
    if (rootText.size() < sizeof g_temporaryFolder) rootText.copy(g_temporaryFolder, rootText.size());
    for (const int number : kEndingSignals) ::signal(number, endOnSignal);
    int status = 0;
    try {
        Bench bench{rootText, TANDREL_BINARY};
        auto wanted = [&](const char* part) {
            if (argc <= 2) return true;
            for (int i = 2; i < argc; ++i)
                if (std::string(argv[i]) == part) return true;
            return false;
        };
        // First, while this process is small: a spawned child's peak counts from its parent's.
        if (wanted("memory")) bench.memoryByDepth(100, 20);
        if (wanted("files")) bench.pair("2,000 files of 16 KiB", 2000, 16 * 1024);
        if (wanted("large")) bench.pair("one file of 256 MiB", 1, 256u * 1024 * 1024);
        if (wanted("tree")) bench.treePair("10,000 files in 100 folders", 100, 100, 4 * 1024);
        if (wanted("folders")) bench.treePair("3,000 folders of one file", 3000, 1, 4 * 1024);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tandrel_bench: %s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(rootText, ignored);
    return status;
}

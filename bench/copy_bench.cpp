// Copy speed of the real program against the standard tools, pair by pair on the same data.
// Prints the ratio program/tool for reading a disk, writing a removable disk and writing it
// with "Verify (slow)" (against the write, dropping the copy's cached pages and cmp of every
// file). Run: build/bench/tandrel_bench [work folder, default /tmp]
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

int runCommand(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of five runs, each after its own preparation: this machine's disk is shared.
double median(const std::function<void()>& prepare, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        prepare();
        times.push_back(seconds(work));
    }
    std::sort(times.begin(), times.end());
    return times[2];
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

    void tandrel(const fs::path& driveC, const fs::path& driveA, const std::string& script) const {
        const fs::path scriptFile = root / "script.txt";
        std::ofstream(scriptFile) << script;
        runCommand({program, "--headless", "--script", scriptFile.string(), "--drive", "C=" + driveC.string(), "--drive",
                    "A=" + driveA.string(), "--drive", "B=" + (root / "b").string(), "--drive", "Z=" + (root / "z").string()});
    }

    void pair(const char* name, int count, std::size_t size) const {
        const fs::path source = root / "source";
        const fs::path driveC = root / "c";
        const fs::path target = root / "target";
        fs::remove_all(source);
        fill(source, count, size);
        // A disk's files are on its medium before it is read, not waiting in the page cache.
        runCommand({"sync"});
        fs::create_directories(root / "b");
        fs::create_directories(root / "z");

        auto resetC = [&] { fs::remove_all(driveC); fs::create_directories(driveC / "WINDOWS"); };
        const double readProgram = median(resetC, [&] { tandrel(driveC, source, "click 1027\nclick 1\n"); });
        const double readTool = median([&] { fs::remove_all(target); },
                                       [&] { runCommand({"cp", "-a", source.string(), target.string()}); });

        // C:\CopyTemp now holds the data; writing goes onto a removable drive A:.
        auto resetTarget = [&] { fs::remove_all(target); fs::create_directories(target); };
        const double writeProgram = median(resetTarget, [&] { tandrel(driveC, target, "click 1019\nclick 1\n"); });
        const double writeTool = median(resetTarget, [&] {
            runCommand({"cp", "-a", (driveC / "CopyTemp/.").string(), target.string()});
            runCommand({"sync", "-f", target.string()});
        });
        const double verifyProgram = median(resetTarget, [&] { tandrel(driveC, target, "click 1044\nclick 1019\nclick 1\n"); });
        const double verifyTool = median(resetTarget, [&] {
            runCommand({"cp", "-a", (driveC / "CopyTemp/.").string(), target.string()});
            runCommand({"sync", "-f", target.string()});
            compareUncached(driveC / "CopyTemp", target);
        });
        std::printf("%-28s read %7.3fs / cp -a %7.3fs = %5.2fx   write %7.3fs / cp+sync %7.3fs = %5.2fx   verify %7.3fs / +cmp %7.3fs = %5.2fx\n",
                    name, readProgram, readTool, readProgram / readTool, writeProgram, writeTool, writeProgram / writeTool,
                    verifyProgram, verifyTool, verifyProgram / verifyTool);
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
    Bench bench{rootText, TANDREL_BINARY};
    bench.pair("2,000 files of 16 KiB", 2000, 16 * 1024);
    bench.pair("one file of 256 MiB", 1, 256u * 1024 * 1024);
    fs::remove_all(rootText);
    return 0;
}

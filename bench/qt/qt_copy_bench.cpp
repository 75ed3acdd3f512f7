// What the real window costs per file: "Copy from disk" of many small files run once with the
// headless desktop and once with the window desktop under Qt's offscreen platform, and the
// time from process start to the main window's first paint.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef TANDREL_BINARY
// A relative fallback resolves against the current folder, as posix_spawn, unlike posix_spawnp,
// does not search PATH.
#define TANDREL_BINARY "build/tandrel"
#endif

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 3;

// Status stays -1 when the program could not be started; errors holds what it wrote to standard
// error.
struct Run {
    double milliseconds = 0;
    int status = -1;
    std::string errors;
};

// Times one run from just before the spawn until the program has ended, so start-up and shutdown
// count too.
Run runProgram(const std::string& root, bool window, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> args = {TANDREL_BINARY, "--script", root + "/script.txt"};
    if (!window) args.insert(args.begin() + 1, "--headless");
    for (char drive : {'C', 'A', 'B', 'Z'}) {
        args.push_back("--drive");
        // For 'C' this gives C=<root>/drive_c, one of the folders main creates.
        args.push_back(std::string(1, drive) + "=" + root + "/drive_" + static_cast<char>(drive - 'A' + 'a'));
    }
    // The environment is built from scratch, so the caller's own variables cannot change the
    // result; extraEnv adds to it.
    std::vector<std::string> env = {"HOME=" + root, "XDG_RUNTIME_DIR=" + root, "PATH=/usr/bin:/bin",
                                    "QT_QPA_PLATFORM=offscreen", "TANDREL_BEEP_WAV=" + root + "/tones.wav"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // These arrays point into the strings of args and env, so neither vector may change until the
    // spawn is done.
    std::vector<char*> argv, envp;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string errFile = root + "/errors.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Truncated on each run, so the text read back belongs to this run alone. A file also needs no
    // reading while waiting, whereas a full pipe would block the program.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A program killed by a signal reports 128 plus its number, as shells do: signal 9 gives
        // 137.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    run.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errFile);
    std::ostringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    return run;
}

// The best of a few runs, each on an emptied C: drive.
double bestCopy(const std::string& root, bool window) {
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        // Each round must copy every file anew, without meeting the previous round's results.
        fs::remove_all(root + "/drive_c");
        fs::create_directories(root + "/drive_c");
        const Run run = runProgram(root, window, {});
        if (run.status != 0) {
            std::fprintf(stderr, "the %s run ended with status %d: %s\n", window ? "window" : "headless", run.status,
                         run.errors.c_str());
            std::exit(1);
        }
        best = std::min(best, run.milliseconds);
    }
    return best;
}

// Smallest reported paint time in milliseconds, or -1 when no run reported one. A run without the
// message is skipped, whatever its exit status.
long long firstPaint(const std::string& root) {
    long long best = -1;
    for (int round = 0; round < kRounds; ++round) {
        const Run run = runProgram(root, true, {"TANDREL_QT_FIRST_PAINT=1"});
        const std::size_t at = run.errors.find("first paint after ");
        if (at == std::string::npos) continue;
        // 18 is the length of the searched text, so atoll starts at the number and stops at the
        // first character that is not a digit.
        const long long ms = std::atoll(run.errors.c_str() + at + 18);
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 5000;
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") + "/tandrel-qt-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
    // call.
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const std::string root = pattern;
    for (const char* drive : {"drive_a", "drive_b", "drive_c", "drive_z"}) fs::create_directories(root + "/" + drive);
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/drive_a/F%05d.TXT", i);
        std::ofstream(root + name) << "small file " << i << '\n';
    }
    std::ofstream(root + "/script.txt") << "click 1027\nclick 1\n";
    const double headless = bestCopy(root, false);
    const double window = bestCopy(root, true);
    // Replaced only after both copy measurements, as the paint runs need no copy and so leave out
    // click 1027.
    std::ofstream(root + "/script.txt") << "click 1\n";
    const long long paint = firstPaint(root);
    std::printf("files: %d (best of %d runs each)\n", files, kRounds);
    std::printf("headless desktop: %.1f ms, %.4f ms per file\n", headless, headless / files);
    std::printf("window desktop:   %.1f ms, %.4f ms per file\n", window, window / files);
    // Any difference in start-up time is spread over the files as well: with 5000 files, 2000 ms
    // against 1000 ms gives 0.2 ms per file.
    std::printf("window adds:      %.4f ms per file (goal: at most 0.3)\n", (window - headless) / files);
    std::printf("first paint of the main window: %lld ms after process start (goal: under 300)\n", paint);
    fs::remove_all(root);
    return 0;
}

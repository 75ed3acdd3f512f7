/*
 * Runs the real program in a process of its own against a throwaway set of drive folders, and
 * gives its output back as lines that tests can search. A Drives object owns one temporary root
 * with the drive folders and the program's home folders, and removes it at the end. Its run writes
 * the script there, starts the program with the drive flags and a small environment, waits for it
 * and only then reads the two output files. The checks work on the Result of such a run, and those
 * that can fail put the reason in their message.
 */
#include "tests/scenario.h"

#include "tests/temporary_folder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace scenario {
namespace fs = std::filesystem;

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += "    " + line + "\n";
    return all;
}

}  // namespace

Drives::Drives() {
    root_ = testsupport::makeTemporaryFolder("tandrel-scenario");
    for (const char* sub : {"home", "config", "data", "drive_c", "drive_a", "drive_b", "drive_z"})
        fs::create_directories(root_ + "/" + sub);
    map('C', folder('C'));
    map('A', folder('A'));
    map('B', folder('B'));
    map('Z', folder('Z'));
}

// Every step takes an error code, because an exception leaving a destructor would end the test
// program. What cannot be removed is left behind.
Drives::~Drives() {
    std::error_code ignored;
    // Read-only files and folders must become writable before they can go.
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        // Links are passed over because changing permissions follows them and would alter the
        // target, or fail on a broken one. A folder gets its rights back before the iterator steps
        // into it.
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
}

// Goes by the letter alone: 'A' and 'a' both give drive_a under the root. It keeps giving that
// folder even after map has pointed the letter elsewhere. The cast is needed because tolower is
// undefined for negative values.
std::string Drives::folder(char drive) const {
    return root_ + "/drive_" + static_cast<char>(std::tolower(static_cast<unsigned char>(drive)));
}

void Drives::map(char drive, const std::string& hostFolder, bool mountpoint) {
    const std::string prefix = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive)))) + "=";
    // Drops any earlier mapping of the same letter, so the program gets one flag per letter from
    // here. Mapping 'a' after 'A' replaces the first, and the new flag goes to the end.
    driveFlags_.erase(std::remove_if(driveFlags_.begin(), driveFlags_.end(),
                                     [&](const std::string& flag) { return flag.rfind(prefix, 0) == 0; }),
                      driveFlags_.end());
    driveFlags_.push_back(prefix + hostFolder + (mountpoint ? ",mountpoint" : ""));
}

void Drives::write(char drive, const std::string& path, const std::string& content) const {
    // The path must be relative and use forward slashes; an absolute one would replace the drive's
    // folder when joined.
    const fs::path file = fs::path(folder(drive)) / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

std::string Drives::read(char drive, const std::string& path) const { return slurp(folder(drive) + "/" + path); }

bool Drives::exists(char drive, const std::string& path) const {
    std::error_code ignored;
    // Asks about the entry itself and not what it points to, so a broken link counts as existing.
    return fs::exists(fs::symlink_status(fs::path(folder(drive)) / path, ignored));
}

void Drives::makeFolder(char drive, const std::string& path) const {
    fs::create_directories(fs::path(folder(drive)) / path);
}

// Takes the write bit from owner, group and others and leaves the read and execute bits as they
// were.
void Drives::makeReadOnly(char drive, const std::string& path) const {
    fs::permissions(fs::path(folder(drive)) / path,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

std::vector<std::string> Drives::list(char drive, const std::string& path) const {
    std::vector<std::string> names;
    std::error_code ignored;
    // A folder that is missing gives no names and no error, so an empty result does not prove that
    // the folder exists. Sub-folders are listed by name but not entered.
    for (const auto& entry : fs::directory_iterator(fs::path(folder(drive)) / path, ignored))
        names.push_back(entry.path().filename());
    // The file system returns entries in no fixed order; sorting lets tests compare with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Drives::driveArguments() const {
    std::vector<std::string> args;
    for (const auto& flag : driveFlags_) {
        args.push_back("--drive");
        args.push_back(flag);
    }
    return args;
}

std::vector<std::string> Drives::environment(const std::vector<std::string>& extra) const {
    // Starts from nothing and does not copy the caller's variables, so the settings and desktop
    // session of whoever runs the tests do not reach the program.
    std::vector<std::string> env = {"HOME=" + root_ + "/home", "XDG_CONFIG_HOME=" + root_ + "/config",
                                    "XDG_DATA_HOME=" + root_ + "/data", "XDG_RUNTIME_DIR=" + root_,
                                    "PATH=/usr/bin:/bin"};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The sanitizers read their options from these variables, so they are the one group passed
        // on from the caller.
        if (entry.rfind("ASAN_", 0) == 0 || entry.rfind("UBSAN_", 0) == 0 || entry.rfind("LSAN_", 0) == 0)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

Result Drives::run(const std::string& script, const std::vector<std::string>& extraArguments) const {
    const std::string scriptFile = root_ + "/script.txt";
    const std::string outFile = root_ + "/transcript.txt";
    const std::string errFile = root_ + "/errors.txt";
    std::ofstream(scriptFile) << script;

    // The timeout command ends a hung program after 60 seconds and then exits with 124, so a hang
    // shows up as a wrong status and does not block the tests.
    std::vector<std::string> args = {"/usr/bin/timeout", "60", TANDREL_BINARY, "--headless", "--script", scriptFile};
    for (const auto& arg : driveArguments()) args.push_back(arg);
    args.insert(args.end(), extraArguments.begin(), extraArguments.end());
    Result result;
    // The wait must come before the files are read, or the transcript could be cut short.
    result.status = waitForExit(startProcess(args, environment(), outFile, errFile));
    result.transcript = slurp(outFile);
    result.errors = slurp(errFile);
    std::istringstream lines(result.transcript);
    for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
    return result;
}

int startProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 const std::string& output, const std::string& errors, const std::string& input) {
    // posix_spawn takes pointers to writable characters, so the strings are copied. The pointers
    // go into these two vectors, which must not change until the call is over.
    std::vector<std::string> args = arguments, env = environment;
    std::vector<char*> argv, envp;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // An empty name stands for /dev/null on each of the three streams. Output files are emptied
    // first, so nothing remains from an earlier run.
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errors.empty() ? "/dev/null" : errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    // Failure is turned into -1, which waitForExit accepts.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Gives -1 if the process never started or cannot be waited for, its exit status if it ended by
// itself, and 128 plus the signal number if it was killed: SIGKILL, which is 9, gives 137.
int waitForExit(int pid) {
    if (pid <= 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

::testing::AssertionResult HasLinesInOrder(const Result& result, const std::vector<std::string>& expected) {
    // The search resumes where the last match ended and compares whole lines. Lines in between are
    // allowed.
    auto at = result.lines.begin();
    for (const auto& line : expected) {
        at = std::find(at, result.lines.end(), line);
        if (at == result.lines.end()) {
            return ::testing::AssertionFailure()
                   << "expected, in order:\n"
                   << joined(expected) << "missing from there on: " << line << "\ngot transcript:\n"
                   << joined(result.lines) << "errors: " << result.errors;
        }
        // Steps past the match, so a line expected twice must also occur twice.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult HasConsecutiveLines(const Result& result, const std::vector<std::string>& expected) {
    // Stricter than HasLinesInOrder: the expected lines must stand directly one after another.
    auto found = std::search(result.lines.begin(), result.lines.end(), expected.begin(), expected.end());
    if (found != result.lines.end()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected these lines together:\n"
                                         << joined(expected) << "got transcript:\n"
                                         << joined(result.lines) << "errors: " << result.errors;
}

::testing::AssertionResult HasNoLineContaining(const Result& result, const std::string& text) {
    for (const auto& line : result.lines) {
        // Matches anywhere in a line and stops at the first hit, which is the one shown in the
        // message.
        if (line.find(text) != std::string::npos) {
            return ::testing::AssertionFailure() << "expected no line with " << text << ", got: " << line;
        }
    }
    return ::testing::AssertionSuccess();
}

int CountLinesStartingWith(const Result& result, const std::string& prefix) {
    // Searching backwards from position 0 can match only at the start of the line, so text further
    // along is not counted.
    return static_cast<int>(std::count_if(result.lines.begin(), result.lines.end(),
                                          [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

}  // namespace scenario

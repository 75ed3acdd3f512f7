// Runs the real program through the headless desktop on drives of a temporary folder.
// Every drive a scenario uses, Z: included, maps into that folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scenario {

struct Result {
    int status = -1;
    std::string transcript;
    std::vector<std::string> lines;
    std::string errors;
};

class Drives {
public:
    Drives();  // C:, A:, B: and Z: as empty folders under a fresh temporary root
    ~Drives();
    Drives(const Drives&) = delete;
    Drives& operator=(const Drives&) = delete;

    const std::string& root() const { return root_; }
    std::string folder(char drive) const;  // host folder of a drive: root/drive_x
    // Maps another drive (or remaps one) for the next runs.
    void map(char drive, const std::string& hostFolder, bool mountpoint = false);

    // Host file helpers, paths relative to a drive's folder ("a", "SUB/F.TXT").
    void write(char drive, const std::string& path, const std::string& content) const;
    std::string read(char drive, const std::string& path) const;
    bool exists(char drive, const std::string& path) const;
    void makeFolder(char drive, const std::string& path) const;
    void makeReadOnly(char drive, const std::string& path) const;
    std::vector<std::string> list(char drive, const std::string& path = "") const;  // sorted names

    // Runs the program with the script; a run that hangs is ended after 60 s and fails.
    Result run(const std::string& script, const std::vector<std::string>& extraArguments = {}) const;

    // The --drive flags of the scenario's map, and the environment of a run: the program's own
    // folders (config, data, home) inside the scenario, sanitizer settings kept, and `extra`.
    std::vector<std::string> driveArguments() const;
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

private:
    std::string root_;
    std::vector<std::string> driveFlags_;
};

// Starts a program with its standard output and error going to files ("" for none) and its
// standard input read from one ("" for none); its pid, or -1. waitForExit gives its exit
// status, or 128 + the signal that ended it.
int startProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 const std::string& output, const std::string& errors, const std::string& input = {});
int waitForExit(int pid);
std::string slurp(const std::string& path);

// The expected lines appear in the transcript in this order (others may come between).
::testing::AssertionResult HasLinesInOrder(const Result& result, const std::vector<std::string>& expected);
// The expected lines appear one right after the other.
::testing::AssertionResult HasConsecutiveLines(const Result& result, const std::vector<std::string>& expected);
// No transcript line contains the text.
::testing::AssertionResult HasNoLineContaining(const Result& result, const std::string& text);
// How many transcript lines start with the prefix.
int CountLinesStartingWith(const Result& result, const std::string& prefix);

}  // namespace scenario

/*
 * Sorts the arguments into desktop options, drive specifications and a command line for the
 * program, then brings these up in a fixed order. Drives are configured first, then the desktop is
 * created and attached to the win32 layer, and only then does programMain run. Each step before it
 * can end the start through fail(), so a refused start never reaches the program. When programMain
 * returns, the desktop is told its exit code before run() passes it on.
 */
#include "platform/startup/startup.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/desktop/desktops.h"
#include "platform/desktop/diagnostic.h"
#include "platform/host/drives.h"
#include "platform/win32/layer.h"

namespace startup {
namespace {

// Has no line break at its end, since it is appended to the message for an unknown option and
// fail() adds the break.
const char kUsage[] =
    "usage: tandrel [--headless [--script FILE]] [--drive X=PATH[,mountpoint] | --drive X=removable[,label=NAME]"
    "[,minsize=SIZE][,maxsize=SIZE]]... [--screenshot FILE.png] [--subfolders]";

// Options of the program itself, handed to it as its command line.
const char* const kProgramOptions[] = {"--subfolders"};

// Only the exact text counts: "--subfolders=1" is not taken here and ends as an unknown option.
bool isProgramOption(const char* argument) {
    for (const char* option : kProgramOptions) {
        if (std::strcmp(argument, option) == 0) return true;
    }
    return false;
}

// One screen: what a person needs to start the program; the manual page has the rest.
const char kHelp[] =
    "Usage: tandrel [OPTION]...\n"
    "Duplicates disks: reads a source disk into C:\\CopyTemp, then writes that folder\n"
    "onto one target disk after another, optionally verifying each.\n"
    "\n"
    "  --drive X=PATH[,mountpoint]  map drive X: onto the folder PATH (repeatable);\n"
    "                               with mountpoint, X: holds a medium only while\n"
    "                               PATH is a mount point\n"
    "  --drive X=removable[,label=NAME][,minsize=SIZE][,maxsize=SIZE]\n"
    "                               X: takes USB sticks through udisks2\n"
    "  --headless                   no window: carry out a script, print each event\n"
    "  --script FILE                the script (\"-\": standard input, also headless\n"
    "                               without it); with a window, a person's input\n"
    "  --screenshot FILE.png        render the main window into FILE.png, then quit\n"
    "  --subfolders                 copy, verify and count whole folder trees\n"
    "  --help                       print this help and exit\n"
    "  --version                    print the version and exit\n"
    "\n"
    "Drives also come from $XDG_CONFIG_HOME/tandrel/drives.conf; --drive wins.\n"
    "Defaults: A:, B:, C: under $XDG_DATA_HOME/tandrel; Z: is /, read-only.\n"
    "\n"
    "Exit status: 0 after Quit; 1 when a screenshot fails; 2 when the start is\n"
    "refused; 3 when a headless script ends while the program still runs.\n"
    "\n"
    "See tandrel(1) for the script, the transcript and examples.\n";

// Returns the exit status for a refused start, so that run() can report and leave in one
// statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "tandrel: %s\n", desktop::oneLine(message).c_str());
    return 2;
}

// "--name value" or "--name=value".
bool takeValue(int argc, char** argv, int& i, const char* name, std::string& value) {
    // A longer option that merely begins with the name is no match: for "--scripted" the character
    // after "--script" is 'e', neither '=' nor the end.
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argv[i], name, length) != 0) return false;
    if (argv[i][length] == '=') {
        // Only the '=' right after the name is cut off, so "--drive=A=/tmp" gives "A=/tmp". An
        // empty value is let through.
        value = argv[i] + length + 1;
        return true;
    }
    // With nothing following it, the option is not taken, and run() reports it as unknown.
    if (argv[i][length] != '\0' || i + 1 >= argc) return false;
    // Moves the caller's index onto the value, so the loop in run() does not read it again as an
    // option. The value may itself begin with dashes.
    value = argv[++i];
    return true;
}

}  // namespace

int run(int argc, char** argv, int (*programMain)(const char* commandLine)) {
    desktop::Options options;
    std::vector<host::DriveSpec> drives;
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (std::strcmp(argv[i], "--headless") == 0) {
            options.headless = true;
        } else if (takeValue(argc, argv, i, "--script", value)) {
            // A repeated option replaces the earlier value, whereas each --drive adds to the list.
            options.script = value;
        } else if (takeValue(argc, argv, i, "--screenshot", value)) {
            options.screenshot = value;
        } else if (takeValue(argc, argv, i, "--drive", value)) {
            std::string error;
            auto drive = host::parseDriveFlag(value, error);
            if (!drive) return fail(error);
            drives.push_back(*drive);
        } else if (isProgramOption(argv[i])) {
            if (!commandLine.empty()) commandLine += ' ';
            commandLine += argv[i];
        } else if (std::strcmp(argv[i], "--help") == 0) {
            // Takes effect when the loop reaches it: a bad option further left has already failed,
            // one further right is never read.
            std::fputs(kHelp, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("tandrel " TANDREL_VERSION);
            return 0;
        } else {
            return fail(std::string("unknown option ") + argv[i] + "; " + kUsage);
        }
    }
    std::string error;
    // Called even when no --drive was given, with an empty list.
    if (!host::configureDrives(drives, error)) return fail(error);
    auto desktop = desktop::createDesktop(options, error);
    if (!desktop) return fail(error);
    win32::attachDesktop(*desktop);
    // The text belongs to the local string, so the pointer holds only until run() returns.
    const int exitCode = programMain(commandLine.c_str());
    desktop->finished(exitCode);
    return exitCode;
}

}  // namespace startup

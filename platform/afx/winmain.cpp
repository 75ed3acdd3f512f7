// The program's entry point: reads the command line, maps the drives, starts the desktop
// and runs the application object.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/afx/afxwin.h"
#include "platform/desktop/desktops.h"
#include "platform/desktop/diagnostic.h"
#include "platform/host/drives.h"
#include "platform/win32/layer.h"

namespace {

const char kUsage[] =
    "usage: tandrel [--headless [--script FILE]] [--drive X=PATH[,mountpoint] | --drive X=removable[,label=NAME]"
    "[,minsize=SIZE][,maxsize=SIZE]]... [--screenshot FILE.png]";

int fail(const std::string& message) {
    std::fprintf(stderr, "tandrel: %s\n", desktop::oneLine(message).c_str());
    return 2;
}

// "--name value" or "--name=value".
bool takeValue(int argc, char** argv, int& i, const char* name, std::string& value) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argv[i], name, length) != 0) return false;
    if (argv[i][length] == '=') {
        value = argv[i] + length + 1;
        return true;
    }
    if (argv[i][length] != '\0' || i + 1 >= argc) return false;
    value = argv[++i];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    desktop::Options options;
    std::vector<host::DriveSpec> drives;
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (std::strcmp(argv[i], "--headless") == 0) {
            options.headless = true;
        } else if (takeValue(argc, argv, i, "--script", value)) {
            options.script = value;
        } else if (takeValue(argc, argv, i, "--screenshot", value)) {
            options.screenshot = value;
        } else if (takeValue(argc, argv, i, "--drive", value)) {
            std::string error;
            auto drive = host::parseDriveFlag(value, error);
            if (!drive) return fail(error);
            drives.push_back(*drive);
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::puts(kUsage);
            return 0;
        } else {
            return fail(std::string("unknown option ") + argv[i] + "; " + kUsage);
        }
    }
    std::string error;
    if (!host::configureDrives(drives, error)) return fail(error);
    auto desktop = desktop::createDesktop(options, error);
    if (!desktop) return fail(error);
    win32::attachDesktop(*desktop);
    const int exitCode = AfxWinMain();
    desktop->finished(exitCode);
    return exitCode;
}

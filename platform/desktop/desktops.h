// Chooses a desktop by name at run time: the headless one for scripts, or the window one.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop/desktop.h"

namespace desktop {

struct Options {
    bool headless = false;
    std::string script;      // a file or "-" for standard input; a headless run without one reads standard input
    std::string screenshot;  // window desktop: render the main window into this PNG and exit
};

// Null, with a one-line reason, when the desktop cannot start.
std::unique_ptr<Desktop> createDesktop(const Options& options, std::string& error);

}  // namespace desktop

// The window desktop: every dialog as a real Qt window.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop/desktops.h"

namespace desktop::qt {

// script, when given, is played as a person's input once the window shows.
std::unique_ptr<Desktop> createQtDesktop(const Options& options, std::unique_ptr<Script> script, std::string& error);

}  // namespace desktop::qt

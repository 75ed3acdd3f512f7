// The window desktop: every dialog as a real Qt window.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop/desktops.h"

namespace desktop::qt {

std::unique_ptr<Desktop> createQtDesktop(const Options& options, std::string& error);

}  // namespace desktop::qt

#include "platform/desktop/qt/qt_desktop.h"

namespace desktop::qt {

std::unique_ptr<Desktop> createQtDesktop(const Options&, std::string& error) {
    error = "the window desktop is not available in this build; run with --headless";
    return nullptr;
}

}  // namespace desktop::qt

#include "platform/desktop/desktops.h"

#include <fstream>
#include <iostream>

#include "platform/desktop/headless/headless_desktop.h"
#include "platform/desktop/qt/qt_desktop.h"

namespace desktop {
namespace {

std::optional<std::vector<headless::Command>> readScript(const std::string& path, std::string& error) {
    if (path.empty() || path == "-") return headless::parseScript(std::cin, error);
    std::ifstream file(path);
    if (!file) {
        error = "cannot read the script " + path;
        return std::nullopt;
    }
    return headless::parseScript(file, error);
}

}  // namespace

std::unique_ptr<Desktop> createDesktop(const Options& options, std::string& error) {
    if (!options.headless) return qt::createQtDesktop(options, error);
    auto script = readScript(options.script, error);
    if (!script) return nullptr;
    return std::make_unique<headless::HeadlessDesktop>(std::move(*script), stdout);
}

}  // namespace desktop

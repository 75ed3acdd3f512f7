#include "platform/desktop/desktops.h"

#include <fstream>
#include <iostream>

#include <dlfcn.h>

#include <filesystem>

#include "platform/desktop/headless/headless_desktop.h"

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

// The window desktop lives in a module beside the program: only a run with a window loads it.
std::unique_ptr<Desktop> loadWindowDesktop(const Options& options, std::string& error) {
    if (!TANDREL_HAS_WINDOW_DESKTOP) {
        error = "this build has no window desktop; run with --headless --script FILE";
        return nullptr;
    }
    std::error_code unreadable;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", unreadable);
    const std::string module = (program.parent_path() / "tandrel-desktop-qt.so").string();
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = std::string("the window desktop cannot be loaded (") + ::dlerror() + "); run with --headless --script FILE";
        return nullptr;
    }
    using Create = Desktop* (*)(const Options*, std::string*);
    auto create = reinterpret_cast<Create>(::dlsym(handle, "tandrel_create_qt_desktop"));
    if (create == nullptr) {
        error = module + " is not a window desktop; run with --headless --script FILE";
        return nullptr;
    }
    return std::unique_ptr<Desktop>(create(&options, &error));
}

}  // namespace

std::unique_ptr<Desktop> createDesktop(const Options& options, std::string& error) {
    if (!options.headless) return loadWindowDesktop(options, error);
    auto script = readScript(options.script, error);
    if (!script) return nullptr;
    return std::make_unique<headless::HeadlessDesktop>(std::move(*script), stdout);
}

}  // namespace desktop

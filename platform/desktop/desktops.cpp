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

// The window module is found from the program's own place, so a build tree and an installed
// tree both work as they are: beside the program in the build tree, in the program's folder
// under the library directory once installed.
std::string findWindowModule(std::string& error) {
    std::error_code unreadable;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", unreadable).parent_path();
    const std::filesystem::path beside = folder / "tandrel-desktop-qt.so";
    const std::filesystem::path installed = (folder / TANDREL_MODULE_DIR_FROM_PROGRAM / "tandrel-desktop-qt.so").lexically_normal();
    for (const auto& candidate : {beside, installed})
        if (std::filesystem::exists(candidate, unreadable)) return candidate.string();
    error = "the window desktop is not installed (neither " + beside.string() + " nor " + installed.string() +
            " exists); run with --headless --script FILE";
    return {};
}

// Only a run with a window loads the window desktop, so a headless run never loads Qt.
std::unique_ptr<Desktop> loadWindowDesktop(const Options& options, std::string& error) {
    const std::string module = findWindowModule(error);
    if (module.empty()) return nullptr;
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

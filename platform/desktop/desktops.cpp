#include "platform/desktop/desktops.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/desktop/headless/headless_desktop.h"
#include "platform/desktop/headless/script_player.h"

namespace desktop {
namespace {

// The window module is found from the program's own place, so a build tree and an installed
// tree both work as they are: beside the program in the build tree, in the program's folder
// under the library directory once installed.
std::string findWindowModule(std::string& error) {
    std::error_code unreadable;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", unreadable).parent_path();
    const std::filesystem::path beside = folder / "tandrel-desktop-qt.so";
    const std::filesystem::path installed =
        (folder / TANDREL_MODULE_DIR_FROM_PROGRAM / "tandrel-desktop-qt.so").lexically_normal();
    for (const auto& candidate : {beside, installed})
        if (std::filesystem::exists(candidate, unreadable)) return candidate.string();
    error = "the window desktop is not installed (neither " + beside.string() + " nor " + installed.string() +
            " exists); run with --headless --script FILE";
    return {};
}

// Only a run with a window loads the window desktop, so a headless run never loads Qt.
// The script, read here, is handed to it, so scripts are read in one place.
std::unique_ptr<Desktop> loadWindowDesktop(const Options& options, std::unique_ptr<Script> script, std::string& error) {
    if (!TANDREL_HAS_WINDOW_DESKTOP) {
        error = "this build has no window desktop; run with --headless --script FILE";
        return nullptr;
    }
    const std::string module = findWindowModule(error);
    if (module.empty()) return nullptr;
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error =
            std::string("the window desktop cannot be loaded (") + ::dlerror() + "); run with --headless --script FILE";
        return nullptr;
    }
    using Create = Desktop* (*)(const Options*, Script*, std::string*);
    auto create = reinterpret_cast<Create>(::dlsym(handle, "tandrel_create_qt_desktop"));
    if (create == nullptr) {
        error = module + " is not a window desktop; run with --headless --script FILE";
        return nullptr;
    }
    return std::unique_ptr<Desktop>(create(&options, script.release(), &error));
}

}  // namespace

std::unique_ptr<Desktop> createDesktop(const Options& options, std::string& error) {
    // A headless run without a script reads it from standard input; a window run has none.
    std::unique_ptr<Script> script;
    const std::string path = options.script.empty() && options.headless ? "-" : options.script;
    if (!path.empty()) {
        script = headless::readScript(path, error);
        if (!script) return nullptr;
    }
    if (!options.headless) return loadWindowDesktop(options, std::move(script), error);
    return std::make_unique<headless::HeadlessDesktop>(std::move(script), stdout);
}

}  // namespace desktop

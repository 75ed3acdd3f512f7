#include "platform/desktop/desktops.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/desktop/headless/headless_desktop.h"
#include "platform/desktop/headless/script_player.h"

namespace desktop {
namespace {

// The window desktop lives in a module beside the program: only a run with a window loads it.
// The script, read here, is handed to it, so scripts are read in one place.
std::unique_ptr<Desktop> loadWindowDesktop(const Options& options, std::unique_ptr<Script> script, std::string& error) {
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

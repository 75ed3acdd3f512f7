/*
 * Loads libsystemd.so.0 on the first call and fills one static table with its sd-bus functions.
 * The outcome is kept: later calls return the same table, or nullptr with the same reason, and
 * never try the load again. The table is handed out only when each function in it was found.
 */
#include "platform/host/sd_bus_library.h"

#include <dlfcn.h>

namespace host {

namespace {

// Looks up one symbol and casts it to the type of the field it fills; a missing one leaves the
// field null and is named in `why`.
template <typename Function>
bool bind(void* library, const char* name, Function& function, std::string& why) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function) why = std::string("libsystemd.so.0 lacks ") + name;
    return function != nullptr;
}

}  // namespace

const SdBusLibrary* sdBusLibrary(std::string& why) {
    static SdBusLibrary library;
    static std::string failure;
    static const bool loaded = [] {
        // The handle is never closed, because the table's pointers lead into the library for the
        // rest of the process.
        void* handle = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            failure = "libsystemd.so.0 cannot be loaded";
            return false;
        }
        SdBusLibrary& l = library;
        std::string& w = failure;
        // The chain stops at the first missing symbol, so `failure` names that one.
        return bind(handle, "sd_bus_open_system", l.openSystem, w) &&
               bind(handle, "sd_bus_flush_close_unref", l.flushCloseUnref, w) &&
               bind(handle, "sd_bus_add_match", l.addMatch, w) && bind(handle, "sd_bus_process", l.process, w) &&
               bind(handle, "sd_bus_call_method", l.callMethod, w) &&
               bind(handle, "sd_bus_message_unref", l.messageUnref, w) &&
               bind(handle, "sd_bus_message_enter_container", l.enterContainer, w) &&
               bind(handle, "sd_bus_message_exit_container", l.exitContainer, w) &&
               bind(handle, "sd_bus_message_read_basic", l.readBasic, w) &&
               bind(handle, "sd_bus_message_read_array", l.readArray, w) &&
               bind(handle, "sd_bus_message_skip", l.skip, w) &&
               bind(handle, "sd_bus_message_peek_type", l.peekType, w) &&
               bind(handle, "sd_bus_message_get_cookie", l.getCookie, w) &&
               bind(handle, "sd_bus_message_get_member", l.getMember, w) &&
               bind(handle, "sd_bus_message_get_path", l.getPath, w) &&
               bind(handle, "sd_bus_error_free", l.errorFree, w);
    }();
    if (!loaded) {
        why = failure;
        return nullptr;
    }
    return &library;
}

}  // namespace host

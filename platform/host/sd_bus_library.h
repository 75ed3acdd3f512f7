// sd-bus from libsystemd, loaded when first needed, so the program starts where it is missing.
#pragma once

#include <string>

#include <systemd/sd-bus.h>

namespace host {

struct SdBusLibrary {
    decltype(&sd_bus_open_system) openSystem;
    decltype(&sd_bus_flush_close_unref) flushCloseUnref;
    decltype(&sd_bus_add_match) addMatch;
    decltype(&sd_bus_process) process;
    decltype(&sd_bus_call_method) callMethod;
    decltype(&sd_bus_message_unref) messageUnref;
    decltype(&sd_bus_message_enter_container) enterContainer;
    decltype(&sd_bus_message_exit_container) exitContainer;
    decltype(&sd_bus_message_read_basic) readBasic;
    decltype(&sd_bus_message_read_array) readArray;
    decltype(&sd_bus_message_skip) skip;
    decltype(&sd_bus_message_peek_type) peekType;
    decltype(&sd_bus_message_get_cookie) getCookie;
    decltype(&sd_bus_message_get_member) getMember;
    decltype(&sd_bus_message_get_path) getPath;
    decltype(&sd_bus_error_free) errorFree;
};

// The library, or nullptr with `why` saying what is missing.
const SdBusLibrary* sdBusLibrary(std::string& why);

}  // namespace host

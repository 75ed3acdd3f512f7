// This process's connection to udisks2 on the system bus, through sd-bus. It subscribes to the
// object manager's signals before it reads all objects once, and from then on keeps its picture
// of the devices current from those signals alone: reading the state costs no round trip. When
// udisks2 (re)starts on the bus, all objects are read anew.
#pragma once

#include <optional>
#include <string>

#include "platform/host/udisks_media.h"

struct sd_bus;
struct sd_bus_message;

namespace host::udisks {

class Client {
public:
    // The connection, made on the first call; nullptr without sd-bus or a system bus. What is
    // missing (those, or udisks2 on the bus) is said once on standard error, in one line.
    static Client* instance();

    // Takes in the signals that have arrived, never waiting for more.
    void update();
    const State& state() const { return state_; }

    // Filesystem.Mount: the mount point udisks2 chose.
    std::optional<std::string> mount(const std::string& object, std::string& error);
    bool unmount(const std::string& object, std::string& error);
    // Loop.Delete on the device, or Drive.PowerOff / Drive.Eject on the drive that holds it.
    bool release(const std::string& object, Release how, std::string& error);

    // Applies one signal; public for the bus's callbacks.
    void apply(sd_bus_message* message);

private:
    Client() = default;
    bool connect(std::string& why);
    bool readAllObjects(std::string& why);
    bool call(const std::string& object, const char* interface, const char* method, std::string& error,
              std::optional<std::string>* text = nullptr);

    sd_bus* bus_ = nullptr;
    State state_;
    unsigned long long snapshotCookie_ = 0;
    bool broken_ = false;
    bool reread_ = false;
};

}  // namespace host::udisks

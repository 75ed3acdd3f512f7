/*
 * Keeps a local picture of udisks2's block devices and drives, and sends it mount, unmount and
 * release calls. The first instance() subscribes to signals and then reads a full snapshot; after
 * that update() lets sd-bus hand each waiting signal to onSignal and apply(), which edit state_
 * through the same readers the snapshot uses. The calls do not edit state_ themselves: what they
 * changed shows only after a later update() has taken in the signals. Once the bus fails, the
 * client stays broken and instance() returns nullptr.
 */
#include "platform/host/udisks_client.h"

#include <cstdio>
#include <cstring>
#include <variant>

#include "platform/desktop/diagnostic.h"
#include "platform/host/sd_bus_library.h"

namespace host::udisks {

namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";
constexpr const char* kFilesystem = "org.freedesktop.UDisks2.Filesystem";
constexpr const char* kLoop = "org.freedesktop.UDisks2.Loop";
constexpr const char* kDrive = "org.freedesktop.UDisks2.Drive";

// Set by connect() before anything else here runs; the readers and calls below use it unchecked.
const SdBusLibrary* lib = nullptr;

// One property value of the kinds udisks2 uses for what is read here.
using Value = std::variant<std::monostate, std::string, bool, std::uint64_t, std::vector<std::string>>;

// Reads a variant's value; kinds not needed here are skipped and come back empty.
Value readVariant(sd_bus_message* m) {
    char type = 0;
    const char* contents = nullptr;
    // Peeking does not move the read position, so a value that is not a variant is left unread and
    // comes back empty.
    if (lib->peekType(m, &type, &contents) <= 0 || type != 'v' || lib->enterContainer(m, 'v', contents) <= 0) return {};
    Value value;
    // The signature chooses the reader. For "s" and "o" its single letter is also the type code
    // readBasic wants.
    const std::string signature = contents;
    if (signature == "s" || signature == "o") {
        const char* text = nullptr;
        if (lib->readBasic(m, signature[0], &text) > 0) value = std::string(text);
    } else if (signature == "b") {
        // sd-bus writes a D-Bus boolean as an int, so reading straight into a bool would write
        // past it.
        int flag = 0;
        if (lib->readBasic(m, 'b', &flag) > 0) value = flag != 0;
    } else if (signature == "t") {
        std::uint64_t number = 0;
        if (lib->readBasic(m, 't', &number) > 0) value = number;
    } else if (signature == "ay") {
        const void* bytes = nullptr;
        std::size_t size = 0;
        if (lib->readArray(m, 'y', &bytes, &size) >= 0) value = pathFromBytes(bytes, size);
    } else if (signature == "aay") {
        std::vector<std::string> paths;
        // Each readArray takes one inner byte array; it gives 0 at the end of the outer one, which
        // ends the loop.
        if (lib->enterContainer(m, 'a', "ay") > 0) {
            const void* bytes = nullptr;
            std::size_t size = 0;
            while (lib->readArray(m, 'y', &bytes, &size) > 0) paths.push_back(pathFromBytes(bytes, size));
            lib->exitContainer(m);
        }
        value = std::move(paths);
    } else {
        // The contents must be passed over before the container can be left: for a variant holding
        // "as", this skips the whole string array.
        lib->skip(m, contents);
    }
    lib->exitContainer(m);
    return value;
}

// Copies the value only when it has the field's type. An empty or unexpected value leaves the
// field as it was.
template <typename T>
void take(const Value& value, T& into) {
    if (const T* held = std::get_if<T>(&value)) into = *held;
}

// Files one property under its object, making the record if there is none. Drives have a map of
// their own, so they are handled first. The last branches take whatever interface remains for
// Block, which holds because readProperties lets only known interfaces through.
void applyProperty(State& state, const std::string& object, const std::string& interface, const std::string& name,
                   const Value& value) {
    if (interface == kDrive) {
        DriveFacts& drive = state.drives[object];
        if (name == "CanPowerOff") take(value, drive.canPowerOff);
        else if (name == "Ejectable") take(value, drive.ejectable);
        return;
    }
    BlockDevice& block = state.blocks[object];
    if (interface == kFilesystem) {
        block.hasFilesystem = true;
        if (name == "MountPoints") take(value, block.mountPoints);
    } else if (interface == kLoop) {
        block.hasLoop = true;
    } else if (name == "Device") {
        take(value, block.device);
    } else if (name == "DeviceNumber") {
        take(value, block.deviceNumber);
    } else if (name == "Size") {
        take(value, block.size);
    } else if (name == "IdUsage") {
        take(value, block.idUsage);
    } else if (name == "IdLabel") {
        take(value, block.idLabel);
    } else if (name == "IdUUID") {
        take(value, block.idUuid);
    } else if (name == "HintSystem") {
        take(value, block.hintSystem);
    } else if (name == "HintIgnore") {
        take(value, block.hintIgnore);
    } else if (name == "Drive") {
        take(value, block.drive);
    }
}

bool isKnownInterface(const std::string& interface) {
    return interface == kBlock || interface == kFilesystem || interface == kLoop || interface == kDrive;
}

// An a{sv} of one interface's properties.
void readProperties(sd_bus_message* m, State& state, const std::string& object, const std::string& interface) {
    // Skipping the whole dictionary leaves the message at the next interface, so the caller's loop
    // can go on.
    if (!isKnownInterface(interface)) {
        lib->skip(m, "a{sv}");
        return;
    }
    // The interface's presence counts by itself: it is recorded here even if its property list is
    // empty.
    if (interface == kFilesystem) state.blocks[object].hasFilesystem = true;
    if (interface == kLoop) state.blocks[object].hasLoop = true;
    if (interface == kDrive) state.drives[object];
    if (lib->enterContainer(m, 'a', "{sv}") <= 0) return;
    while (lib->enterContainer(m, 'e', "sv") > 0) {
        const char* name = nullptr;
        // `name` points into the message, so it stays valid while readVariant moves on to the
        // value.
        if (lib->readBasic(m, 's', &name) > 0) applyProperty(state, object, interface, name, readVariant(m));
        lib->exitContainer(m);
    }
    lib->exitContainer(m);
}

// An a{sa{sv}}: interfaces with their properties.
void readInterfaces(sd_bus_message* m, State& state, const std::string& object) {
    if (lib->enterContainer(m, 'a', "{sa{sv}}") <= 0) return;
    while (lib->enterContainer(m, 'e', "sa{sv}") > 0) {
        const char* interface = nullptr;
        if (lib->readBasic(m, 's', &interface) > 0) readProperties(m, state, object, interface);
        lib->exitContainer(m);
    }
    lib->exitContainer(m);
}

// Losing Block drops the whole record, with its file system and loop flags. The other interfaces
// are looked up with find, not [], so a removal that comes after Block's does not bring back an
// empty record.
void removeInterface(State& state, const std::string& object, const std::string& interface) {
    if (interface == kBlock) {
        state.blocks.erase(object);
    } else if (interface == kDrive) {
        state.drives.erase(object);
    } else if (auto block = state.blocks.find(object); block != state.blocks.end()) {
        if (interface == kFilesystem) {
            // This flag going false is what makes the removable drives drop their claim on the
            // medium.
            block->second.hasFilesystem = false;
            block->second.mountPoints.clear();
        } else if (interface == kLoop) {
            block->second.hasLoop = false;
        }
    }
}

// `client` is the pointer connect() gave addMatch. Returning 0 lets sd-bus offer the message to
// other handlers too.
int onSignal(sd_bus_message* message, void* client, sd_bus_error*) {
    static_cast<Client*>(client)->apply(message);
    return 0;
}

}  // namespace

Client* Client::instance() {
    static Client client;
    static const bool connected = [] {
        std::string why;
        const bool onBus = client.connect(why);
        if (!onBus || !client.readAllObjects(why))
            std::fprintf(stderr, "tandrel: removable drives hold no medium: %s\n", desktop::oneLine(why).c_str());
        // A failed snapshot still counts as connected: state_ is empty, but the subscriptions
        // stand, so udisks2 starting later is noticed through NameOwnerChanged.
        return onBus;
    }();
    return connected && !client.broken_ ? &client : nullptr;
}

bool Client::connect(std::string& why) {
    lib = sdBusLibrary(why);
    if (!lib) return false;
    // sd-bus returns errors as negative errno values, hence strerror(-r) here and below.
    if (int r = lib->openSystem(&bus_); r < 0) {
        why = std::string("no system bus (") + std::strerror(-r) + ")";
        return false;
    }
    // Subscribed first, so no change between the snapshot and the signals is lost.
    const char* matches[] = {
        "type='signal',sender='org.freedesktop.UDisks2',interface='org.freedesktop.DBus.ObjectManager',"
        "member='InterfacesAdded'",
        "type='signal',sender='org.freedesktop.UDisks2',interface='org.freedesktop.DBus.ObjectManager',"
        "member='InterfacesRemoved'",
        "type='signal',sender='org.freedesktop.UDisks2',interface='org.freedesktop.DBus.Properties',"
        "member='PropertiesChanged',path_namespace='/org/freedesktop/UDisks2'",
        "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
        "arg0='org.freedesktop.UDisks2'"};
    for (const char* match : matches) {
        // With no slot asked for, the match lives as long as the bus connection. The handler keeps
        // `this`, which is the static client of instance().
        if (int r = lib->addMatch(bus_, nullptr, match, onSignal, this); r < 0) {
            why = std::string("cannot subscribe to udisks2's signals (") + std::strerror(-r) + ")";
            return false;
        }
    }
    return true;
}

bool Client::readAllObjects(std::string& why) {
    // Cleared before the call, so a failed read leaves no stale devices behind.
    state_ = {};
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = lib->callMethod(bus_, kService, "/org/freedesktop/UDisks2", "org.freedesktop.DBus.ObjectManager",
                            "GetManagedObjects", &error, &reply, "");
    if (r < 0) {
        why = std::string("udisks2 does not answer on the system bus (") +
              (error.message ? error.message : std::strerror(-r)) + ")";
        lib->errorFree(&error);
        return false;
    }
    std::uint64_t cookie = 0;
    lib->getCookie(reply, &cookie);
    // The reply's number in its sender's sequence marks the snapshot's moment. With a reply
    // numbered 57, apply() drops a signal numbered 41 and takes 58. If the number cannot be read
    // it stays 0 and no signal is dropped.
    snapshotCookie_ = cookie;
    if (lib->enterContainer(reply, 'a', "{oa{sa{sv}}}") > 0) {
        while (lib->enterContainer(reply, 'e', "oa{sa{sv}}") > 0) {
            const char* object = nullptr;
            if (lib->readBasic(reply, 'o', &object) > 0) readInterfaces(reply, state_, object);
            lib->exitContainer(reply);
        }
        lib->exitContainer(reply);
    }
    // The strings read above point into the reply; the readers have copied what they keep by now.
    lib->messageUnref(reply);
    return true;
}

void Client::apply(sd_bus_message* m) {
    const std::string member = lib->getMember(m) ? lib->getMember(m) : "";
    // Handled before the cookie check, because the bus itself sends this signal and its numbers
    // have nothing to do with udisks2's.
    if (member == "NameOwnerChanged") {
        const char *name = nullptr, *before = nullptr, *after = nullptr;
        if (lib->readBasic(m, 's', &name) > 0 && lib->readBasic(m, 's', &before) > 0 &&
            lib->readBasic(m, 's', &after) > 0) {
            // Gone: nothing it reported holds any more; back: everything is read anew.
            state_ = {};
            // An empty new owner means the service left. The reading is only flagged here, as
            // apply() runs inside process(); update() does it once the queue is empty. A service
            // that comes and goes again within one update() ends with the flag off.
            reread_ = *after != '\0';
        }
        return;
    }
    std::uint64_t cookie = 0;
    // Signals sent before the snapshot are already in it.
    if (lib->getCookie(m, &cookie) >= 0 && cookie < snapshotCookie_) return;
    if (member == "InterfacesAdded" || member == "InterfacesRemoved") {
        const char* object = nullptr;
        if (lib->readBasic(m, 'o', &object) <= 0) return;
        if (member == "InterfacesAdded") {
            readInterfaces(m, state_, object);
            return;
        }
        if (lib->enterContainer(m, 'a', "s") > 0) {
            const char* interface = nullptr;
            while (lib->readBasic(m, 's', &interface) > 0) removeInterface(state_, object, interface);
            lib->exitContainer(m);
        }
    } else if (member == "PropertiesChanged") {
        const char* interface = nullptr;
        // Here the object is the message's own path, while the two signals above carry it as their
        // first argument.
        const char* path = lib->getPath(m);
        if (!path || lib->readBasic(m, 's', &interface) <= 0) return;
        const std::string object = path;
        // Changes to objects not on record are ignored, since applyProperty would otherwise make a
        // partial record, for example for a block device already removed.
        const bool known =
            std::string(interface) == kDrive ? state_.drives.count(object) != 0 : state_.blocks.count(object) != 0;
        if (known) readProperties(m, state_, object, interface);
    }
}

void Client::update() {
    if (broken_) return;
    for (;;) {
        // Each call handles at most one message, running onSignal for it, and returns 0 when
        // nothing is left.
        int r = lib->process(bus_, nullptr);
        if (r < 0) {
            std::fprintf(stderr, "tandrel: removable drives hold no medium: the system bus went away (%s)\n",
                         std::strerror(-r));
            broken_ = true;
            state_ = {};
            return;
        }
        if (r == 0) break;
    }
    if (reread_) {
        // Cleared before the read, so a failed one leaves state_ empty and is not repeated until
        // the service's owner changes again.
        reread_ = false;
        std::string why;
        readAllObjects(why);
    }
}

// Makes one blocking method call with an empty options dictionary, the 0 being its entry count.
// `text`, when given, receives the string the method returns and is left alone if the reply has
// none.
bool Client::call(const std::string& object, const char* interface, const char* method, std::string& error,
                  std::optional<std::string>* text) {
    if (broken_) {
        error = "udisks2 cannot be reached";
        return false;
    }
    sd_bus_error failure = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = lib->callMethod(bus_, kService, object.c_str(), interface, method, &failure, &reply, "a{sv}", 0);
    if (r < 0) {
        // Copied before errorFree releases the message text.
        error = failure.message ? failure.message : std::strerror(-r);
        lib->errorFree(&failure);
        return false;
    }
    if (text) {
        const char* value = nullptr;
        if (lib->readBasic(reply, 's', &value) > 0) *text = std::string(value);
    }
    lib->messageUnref(reply);
    return true;
}

std::optional<std::string> Client::mount(const std::string& object, std::string& error) {
    std::optional<std::string> point;
    if (!call(object, kFilesystem, "Mount", error, &point)) return std::nullopt;
    // Success without a path is treated as a failure, so an empty result comes with a reason in
    // `error`.
    if (!point) error = "udisks2 named no mount point";
    return point;
}

bool Client::unmount(const std::string& object, std::string& error) {
    return call(object, kFilesystem, "Unmount", error);
}

bool Client::release(const std::string& object, Release how, std::string& error) {
    // A loop device is deleted through the block object itself; power-off and eject go to the
    // drive object the block names.
    if (how == Release::LoopDelete) return call(object, kLoop, "Delete", error);
    auto block = state_.blocks.find(object);
    // udisks2 gives "/" as the drive of a block device that belongs to none, so there is no object
    // to send the call to.
    if (block == state_.blocks.end() || block->second.drive == "/") {
        error = "no drive holds it";
        return false;
    }
    return call(block->second.drive, kDrive, how == Release::PowerOff ? "PowerOff" : "Eject", error);
}

}  // namespace host::udisks

// The rules that pick a removable drive's media from udisks2's state, and what leaves a medium
// safe to pull: pure functions, tried on tables of devices.
#include <gtest/gtest.h>

#include "platform/host/drives.h"
#include "platform/host/udisks_media.h"

namespace {

using namespace host::udisks;

constexpr const char* kStick = "/org/freedesktop/UDisks2/block_devices/sdb1";
constexpr const char* kStickDrive = "/org/freedesktop/UDisks2/drives/Stick";

// The baseline that refusal accepts and the filters are measured against. Each table below changes
// a few facts of it, so a wrong answer points at the fact that was changed.
BlockDevice userMedium() {
    BlockDevice block;
    block.hasFilesystem = true;
    block.device = "/dev/sdb1";
    block.deviceNumber = 0x811;
    // The ull matters: 8 shifted left by 30 is 8,589,934,592, more than an int or a 32-bit
    // unsigned can hold.
    block.size = 8ull << 30;
    block.idUsage = "filesystem";
    block.idLabel = "STICK";
    block.hintSystem = false;
    block.drive = kStickDrive;
    return block;
}

// change is a plain function pointer, so the lambdas in the table cannot capture and have to reach
// the stick through the state they are given.
struct RefusalCase {
    const char* name;
    void (*change)(State& state);
    bool refused;
};

// Builds a new state for each case, so no change leaks into the next.
State withStick(void (*change)(State&)) {
    State state;
    state.blocks[kStick] = userMedium();
    change(state);
    return state;
}

class MediumRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MediumRefusal, TakesOnlyUsableUserMedia) {
    const State state = withStick(GetParam().change);
    // The baseline's own number, 0x811, is not in this set. A case is refused on this ground only
    // if it puts 0x801 on the stick or on a neighbour.
    const SystemDevices system = {0x801};  // the partition that holds the system's root
    const std::optional<std::string> why = refusal(state, kStick, system);
    EXPECT_EQ(why.has_value(), GetParam().refused) << "reason given: " << why.value_or("(none)");
}

// Mount points are judged by where they lie: a folder below /media or /run/media is fine, while
// /media itself, / and /home are refused. The last three cases add a second partition. The case
// names become test names, so they may hold letters, digits and underscores but no spaces.
INSTANTIATE_TEST_SUITE_P(
    Devices, MediumRefusal,
    ::testing::Values(
        RefusalCase{"AUserStick", [](State&) {}, false},
        RefusalCase{"MountedByTheDesktop", [](State& s) { s.blocks[kStick].mountPoints = {"/media/ann/STICK"}; },
                    false},
        RefusalCase{"MountedUnderRunMedia", [](State& s) { s.blocks[kStick].mountPoints = {"/run/media/ann/STICK"}; },
                    false},
        RefusalCase{"NoFileSystem", [](State& s) { s.blocks[kStick].hasFilesystem = false; }, true},
        RefusalCase{"ASwapArea", [](State& s) { s.blocks[kStick].idUsage = "other"; }, true},
        RefusalCase{"MarkedForTheSystem", [](State& s) { s.blocks[kStick].hintSystem = true; }, true},
        RefusalCase{"MarkedToBeIgnored", [](State& s) { s.blocks[kStick].hintIgnore = true; }, true},
        RefusalCase{"MountedAtTheRoot", [](State& s) { s.blocks[kStick].mountPoints = {"/"}; }, true},
        RefusalCase{"MountedAtHome", [](State& s) { s.blocks[kStick].mountPoints = {"/home"}; }, true},
        RefusalCase{"MountedAtMediaItself", [](State& s) { s.blocks[kStick].mountPoints = {"/media"}; }, true},
        RefusalCase{"HoldingTheSystemRoot", [](State& s) { s.blocks[kStick].deviceNumber = 0x801; }, true},
        RefusalCase{"OnTheDiskThatHoldsTheSystem",
                    [](State& s) {
                        // The copy keeps the baseline's drive, and that shared drive ties the two
                        // partitions together. The stick's own facts stay acceptable, so the
                        // refusal has to come from its neighbour.
                        BlockDevice root = userMedium();
                        root.deviceNumber = 0x801;
                        s.blocks["/org/freedesktop/UDisks2/block_devices/sdb2"] = root;
                    },
                    true},
        RefusalCase{"OnTheDiskWhoseOtherPartitionBootsIt",
                    [](State& s) {
                        BlockDevice boot = userMedium();
                        // This number is not among the system's devices, so the mount point /boot
                        // alone has to give the disk away.
                        boot.deviceNumber = 0x812;
                        boot.mountPoints = {"/boot"};
                        s.blocks["/org/freedesktop/UDisks2/block_devices/sdb2"] = boot;
                    },
                    true},
        RefusalCase{"BesideAnotherStickOfTheDesktop",
                    [](State& s) {
                        // The counterpart of the two cases above: a neighbour on the same drive
                        // does not count against the stick when it is mounted as user media.
                        BlockDevice other = userMedium();
                        other.deviceNumber = 0x812;
                        other.mountPoints = {"/media/ann/OTHER"};
                        s.blocks["/org/freedesktop/UDisks2/block_devices/sdb2"] = other;
                    },
                    false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The state holds no blocks at all, so the lookup of the path has to end in a reason rather than
// in a default device that might pass.
TEST(MediumRefusal, AnObjectUdisksDoesNotKnowIsRefused) { EXPECT_TRUE(refusal(State{}, kStick, {})); }

struct FilterCase {
    const char* name;
    MediaFilter filter;
    bool accepted;  // of an 8 GiB medium labelled STICK
};

class MediaFilterChoice : public ::testing::TestWithParam<FilterCase> {};

TEST_P(MediaFilterChoice, ComparesLabelWithoutCaseAndSizeWithinTheRange) {
    EXPECT_EQ(accepts(GetParam().filter, userMedium()), GetParam().accepted);
}

// A filter lists label, smallest size and largest size. An empty label matches any medium, and a
// largest size left out sets no limit. Both bounds are inclusive: 8 GiB passes as either one,
// while a minimum one byte higher or a maximum one byte lower refuses it.
INSTANTIATE_TEST_SUITE_P(Filters, MediaFilterChoice,
                         ::testing::Values(FilterCase{"Any", {}, true}, FilterCase{"SameLabel", {"STICK"}, true},
                                           FilterCase{"LabelInOtherCase", {"stick"}, true},
                                           FilterCase{"OtherLabel", {"BACKUP"}, false},
                                           FilterCase{"LabelPrefixOnly", {"STI"}, false},
                                           FilterCase{"AtLeastItsSize", {"", 8ull << 30}, true},
                                           FilterCase{"AboveItsSize", {"", (8ull << 30) + 1}, false},
                                           FilterCase{"AtMostItsSize", {"", 0, 8ull << 30}, true},
                                           FilterCase{"BelowItsSize", {"", 0, (8ull << 30) - 1}, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Units are powers of 1024 in either case, so 64K is 65,536 and 16m is 16,777,216.
TEST(MediaSize, ReadsNumbersWithBinaryUnits) {
    EXPECT_EQ(parseSize("123"), 123u);
    EXPECT_EQ(parseSize("64K"), 64u << 10);
    EXPECT_EQ(parseSize("16m"), 16u << 20);
    EXPECT_EQ(parseSize("2G"), 2ull << 30);
    EXPECT_EQ(parseSize("1T"), 1ull << 40);
    // The last two overflow 64 bits in different places: the twenty nines while the digits are
    // read, and 20000000000T, whose digits fit, when the unit multiplies them.
    for (const char* bad : {"", "G", "1.5G", "12GB", "-1", "1 G", "99999999999999999999", "20000000000T"})
        EXPECT_FALSE(parseSize(bad)) << "'" << bad << "': expected no size, got " << parseSize(bad).value_or(0);
}

// expected is compared with its order, so PowerOff has to come before Eject for a drive that can
// do both.
struct ReleaseCase {
    const char* name;
    bool loop;
    bool hasDrive, canPowerOff, ejectable;
    std::vector<Release> expected;
};

class ReleaseChoice : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseChoice, DetachesALoopElsePowersOffElseEjects) {
    State state;
    BlockDevice block = userMedium();
    block.hasLoop = GetParam().loop;
    // "/" is how udisks2 says that a block device has no drive object.
    block.drive = GetParam().hasDrive ? kStickDrive : "/";
    state.blocks[kStick] = block;
    // Without a drive the map stays empty as well, so releasesFor has to cope with a drive path
    // that leads nowhere.
    if (GetParam().hasDrive) state.drives[kStickDrive] = DriveFacts{GetParam().canPowerOff, GetParam().ejectable};
    EXPECT_EQ(releasesFor(state, kStick), GetParam().expected);
}

// A drive that can neither power off nor eject and a device without a drive both give an empty
// list: there is no release to try.
INSTANTIATE_TEST_SUITE_P(
    Media, ReleaseChoice,
    ::testing::Values(ReleaseCase{"LoopDevice", true, false, false, false, {Release::LoopDelete}},
                      ReleaseCase{"UsbStick", false, true, true, true, {Release::PowerOff, Release::Eject}},
                      ReleaseCase{"CardReaderThatOnlyEjects", false, true, false, true, {Release::Eject}},
                      ReleaseCase{"FixedDriveOfNeither", false, true, false, false, {}},
                      ReleaseCase{"NoDriveObject", false, false, false, false, {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(MountPointBytes, LoseTheirClosingZero) {
    const char bytes[] = "/media/ann/STICK";
    // The array holds 16 characters and a closing zero. The first call passes all 17 bytes and the
    // second leaves the zero out; both must give the same path.
    EXPECT_EQ(pathFromBytes(bytes, sizeof bytes), "/media/ann/STICK");
    EXPECT_EQ(pathFromBytes(bytes, sizeof bytes - 1), "/media/ann/STICK");
}

TEST(RemovableDriveFlag, TakesItsOptionsInAnyOrder) {
    std::string error;
    std::optional<host::DriveSpec> spec =
        host::parseDriveFlag("b=removable,maxsize=64G,label=Backup,minsize=1G", error);
    ASSERT_TRUE(spec) << error;
    EXPECT_EQ(spec->letter, 'B');
    EXPECT_TRUE(spec->removableMedia);
    EXPECT_TRUE(spec->folder.empty());
    EXPECT_EQ(spec->filter, (MediaFilter{"Backup", 1ull << 30, 64ull << 30}));
    spec = host::parseDriveFlag("A=removable", error);
    ASSERT_TRUE(spec) << error;
    // Without options the filter equals a default one, which accepts any medium.
    EXPECT_EQ(spec->filter, MediaFilter{});
}

TEST(RemovableDriveFlag, RefusesBadOptionsInOneLine) {
    // The texts cover a trailing comma, an empty value, a missing equals sign, unknown options, a
    // size that is no number, and a smallest size above the largest.
    for (const char* text :
         {"A=removable,", "A=removable,label=", "A=removable,label", "A=removable,size=1G", "A=removable,minsize=big",
          "A=removable,minsize=2G,maxsize=1G", "A=removable,mountpoint"}) {
        // A fresh string for each text, so a message left from the one before cannot satisfy the
        // checks.
        std::string error;
        std::optional<host::DriveSpec> spec = host::parseDriveFlag(text, error);
        EXPECT_FALSE(spec) << "'" << text << "': expected an error";
        EXPECT_NE(error.find("X=removable"), std::string::npos) << "'" << text << "': expected the form in " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

}  // namespace

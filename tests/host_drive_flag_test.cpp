/*
 * Checks how drive letters get their host folders and what follows from that mapping. The parser
 * tests feed single flag texts to parseDriveFlag; the map tests then look at the result from
 * outside, through file attributes, the current folder and the way back from host path to DOS
 * path. The mapping and the working folder are state of the whole process, so a test that alters
 * its setup calls configure() again before it looks, and one that changes the working folder puts
 * it back.
 */
#include <climits>
#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/host/drives.h"
#include "platform/win32/winbase.h"
#include "tests/drive_sandbox.h"

namespace {

// Gives an empty string when getcwd fails. The text is copied into the returned string before the
// local buffer goes away.
std::string workingFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

struct GoodFlag {
    const char* text;
    char letter;
    std::string folder;
    bool mountpoint;
};

TEST(DriveFlag, AcceptsLetterFolderAndMountpointOption) {
    // The letter is folded to upper case and the folder becomes a clean absolute path:
    // "/x/../y//z/" loses "x/..", the double slash and the last slash, leaving "/y/z". Relative
    // folders are joined to the working folder.
    const GoodFlag cases[] = {
        {"A=/mnt/floppy", 'A', "/mnt/floppy", false},
        {"a=/mnt/floppy", 'A', "/mnt/floppy", false},
        {"Z=/media/stick,mountpoint", 'Z', "/media/stick", true},
        {"C=/x/../y//z/", 'C', "/y/z", false},
        {"D=relative/dir", 'D', workingFolder() + "/relative/dir", false},
        {"E=.", 'E', workingFolder(), false},
    };
    for (const GoodFlag& c : cases) {
        std::string error;
        std::optional<host::DriveSpec> spec = host::parseDriveFlag(c.text, error);
        // Has to be an ASSERT, because reading through an empty optional below would be undefined
        // behaviour.
        ASSERT_TRUE(spec) << c.text << ": expected a drive, got error " << error;
        EXPECT_EQ(spec->letter, c.letter) << c.text;
        EXPECT_EQ(spec->folder, c.folder) << c.text;
        EXPECT_EQ(spec->mountpoint, c.mountpoint) << c.text;
    }
}

TEST(DriveFlag, RefusesMalformedValuesWithOneLineError) {
    // Each text breaks one rule, among them a letter that is no letter, an empty folder, and an
    // option that is unknown, repeated or empty. "MOUNTPOINT" fails because option names, unlike
    // drive letters, are case-sensitive.
    const char* cases[] = {"",
                           "A",
                           "A=",
                           "=/x",
                           "AB=/x",
                           "1=/x",
                           "A:/x",
                           "A=/x,ro",
                           "A=,mountpoint",
                           "A=/x,mountpoint,mountpoint",
                           "A=/x,",
                           "A=/x,MOUNTPOINT"};
    for (const char* text : cases) {
        std::string error;
        std::optional<host::DriveSpec> spec = host::parseDriveFlag(text, error);
        EXPECT_FALSE(spec) << "'" << text << "': expected an error, got drive " << (spec ? spec->folder : "");
        EXPECT_FALSE(error.empty()) << "'" << text << "': expected an error text";
        EXPECT_EQ(error.find('\n'), std::string::npos) << "expected one line, got " << error;
    }
}

TEST(DriveMap, FlagsWinOverConfigFileWhichWinsOverDefaults) {
    DriveSandbox sandbox;
    std::filesystem::create_directories(sandbox.root + "/config/tandrel");
    // The comment and the blank line must be skipped without an error. B is named here as well as
    // by the sandbox's flag, and each folder gets its own file, so the file found tells which
    // source won.
    sandbox.write(sandbox.root + "/config/tandrel/drives.conf",
                  "# drives of this desk\n\nD=" + sandbox.root + "/conf_d\nB=" + sandbox.root + "/conf_b\n");
    sandbox.write(sandbox.root + "/conf_d/in_d.txt");
    sandbox.write(sandbox.root + "/conf_b/in_conf_b.txt");
    sandbox.write(sandbox.path('B', "in_flag_b.txt"));
    sandbox.configure();

    EXPECT_NE(GetFileAttributesA("D:\\in_d.txt"), INVALID_FILE_ATTRIBUTES) << "expected D: from the config file";
    EXPECT_NE(GetFileAttributesA("B:\\in_flag_b.txt"), INVALID_FILE_ATTRIBUTES) << "expected the flag's B:";
    EXPECT_EQ(GetFileAttributesA("B:\\in_conf_b.txt"), INVALID_FILE_ATTRIBUTES) << "expected the flag to win";
}

TEST(DriveMap, ConfigFileErrorNamesItsLine) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.root + "/config/tandrel/drives.conf", "D=/ok\nnonsense\n");
    std::string error;
    EXPECT_FALSE(host::configureDrives({}, error));
    EXPECT_NE(error.find("drives.conf:2:"), std::string::npos) << "expected the line number, got " << error;
}

TEST(DriveMap, DefaultsLandInDataFolderWithWindowsFolderOnC) {
    DriveSandbox sandbox({'Z'});
    for (const char* name : {"drive_a", "drive_b", "drive_c"})
        EXPECT_TRUE(std::filesystem::is_directory(sandbox.root + "/data/tandrel/" + name)) << "expected " << name;
    EXPECT_TRUE(std::filesystem::is_directory(sandbox.root + "/data/tandrel/drive_c/WINDOWS"));
    DWORD attributes = GetFileAttributesA("C:\\WINDOWS");
    // The first test is needed: INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit
    // alone would look right even after a failure.
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
}

TEST(DriveMap, ExistingWindowsFolderOfAnyCaseIsKept) {
    DriveSandbox sandbox;
    std::filesystem::rename(sandbox.path('C', "WINDOWS"), sandbox.path('C', "Windows"));
    sandbox.configure();
    // Comparing the whole listing also catches a second folder, WINDOWS, made next to the renamed
    // one.
    EXPECT_EQ(DriveSandbox::listing(sandbox.folder('C')), std::vector<std::string>{"Windows"});
}

TEST(DriveMap, FloppiesAndMountpointDrivesAreRemovable) {
    DriveSandbox sandbox;
    // D and E differ in the last argument alone, so that option must be what makes D removable.
    sandbox.map('D', sandbox.folder('D'), true);
    sandbox.map('E', sandbox.folder('E'));
    for (char letter : {'A', 'B', 'D'}) EXPECT_TRUE(host::isRemovable(letter)) << letter << ": expected removable";
    for (char letter : {'C', 'E', 'Z', 'Q'}) EXPECT_FALSE(host::isRemovable(letter)) << letter << ": expected fixed";
}

TEST(DriveMap, HostPathGoesThroughMostSpecificDrive) {
    DriveSandbox sandbox;
    // D: sits inside C:'s folder, so sub/deep/f.txt could also be called C:\sub\deep\f.txt; the
    // deeper mapping has to win.
    sandbox.map('D', sandbox.path('C', "sub"));
    sandbox.map('Z', sandbox.root);
    EXPECT_EQ(host::dosPathFor(sandbox.path('C', "sub/deep/f.txt")).value_or("none"), "D:\\deep\\f.txt");
    EXPECT_EQ(host::dosPathFor(sandbox.path('C', "other.txt")).value_or("none"), "C:\\other.txt");
    EXPECT_EQ(host::dosPathFor(sandbox.folder('C')).value_or("none"), "C:\\");
    EXPECT_EQ(host::dosPathFor(sandbox.root + "/home/x.txt").value_or("none"), "Z:\\home\\x.txt");
    // The `..` must be resolved before a drive is chosen, or the "sub" prefix would pick D: for a
    // file that lies outside it.
    EXPECT_EQ(host::dosPathFor(sandbox.path('C', "sub/../a.txt")).value_or("none"), "C:\\a.txt");
    EXPECT_FALSE(host::dosPathFor(sandbox.path('C', "a:b.txt"))) << "expected no DOS path for a name with ':'";
    EXPECT_FALSE(host::dosPathFor("/elsewhere/file")) << "expected no drive to reach it";
}

TEST(DriveMap, WorkingFolderOnADriveBecomesCurrentFolder) {
    DriveSandbox sandbox;
    std::filesystem::create_directories(sandbox.path('C', "work/here"));
    std::string before = workingFolder();
    ASSERT_EQ(chdir(sandbox.path('C', "work/here").c_str()), 0);
    sandbox.configure();
    char buffer[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    // Restored before the result is checked, so a failed expectation cannot leave later tests in
    // the sandbox's folder.
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(std::string(buffer, length), "C:\\work\\here");

    sandbox.configure();
    length = GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_EQ(std::string(buffer, length), "C:\\") << "expected C:\\ for a working folder off every drive";
}

TEST(DriveMap, InsertedMediumIsReadUntilEjected) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.root + "/disk1/one.txt");
    host::insertMedium('A', sandbox.root + "/disk1");
    EXPECT_NE(GetFileAttributesA("A:\\one.txt"), INVALID_FILE_ATTRIBUTES) << "expected the inserted disk";
    host::ejectMedium('A');
    EXPECT_EQ(GetFileAttributesA("A:\\one.txt"), INVALID_FILE_ATTRIBUTES);
    // Once the medium is out, the bare drive reports "not ready", and the drive still counts as
    // removable: that belongs to the drive, not to the disk in it.
    EXPECT_EQ(GetFileAttributesA("A:"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_TRUE(host::isRemovable('A'));
}

}  // namespace

// A throw-away drive map for tests: every drive they use, Z: included, on a folder under one
// fresh folder under $TMPDIR, with the user's config, data and home folders moved in there too. Everything
// (mounts included) is removed and the environment restored when the sandbox goes; the drive
// map is left pointing at the removed folders until the next sandbox maps it anew.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/host/drives.h"
#include "tests/temporary_folder.h"

class DriveSandbox {
public:
    explicit DriveSandbox(std::initializer_list<char> letters = {'A', 'B', 'C', 'Z'}) {
        root = testsupport::makeTemporaryFolder("tandrel-drives");
        for (const char* name : {"config", "data", "home"}) std::filesystem::create_directories(root + "/" + name);
        setVariable("XDG_CONFIG_HOME", root + "/config");
        setVariable("XDG_DATA_HOME", root + "/data");
        setVariable("HOME", root + "/home");
        for (char letter : letters) {
            std::filesystem::create_directories(folder(letter));
            flags.push_back(host::DriveSpec{letter, folder(letter), false});
        }
        configure();
    }

    ~DriveSandbox() {
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        for (auto& [name, value] : savedVariables) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

    DriveSandbox(const DriveSandbox&) = delete;
    DriveSandbox& operator=(const DriveSandbox&) = delete;

    std::string folder(char letter) const { return root + "/drive_" + std::string(1, letter); }
    std::string path(char letter, const std::string& relative) const { return folder(letter) + "/" + relative; }

    // Maps one more drive (or maps one anew) and configures the map again.
    void map(char letter, const std::string& hostFolder, bool mountpoint = false) {
        std::erase_if(flags, [letter](const host::DriveSpec& spec) { return spec.letter == letter; });
        flags.push_back(host::DriveSpec{letter, hostFolder, mountpoint});
        configure();
    }

    void configure() {
        std::string error;
        ASSERT_TRUE(host::configureDrives(flags, error)) << error;
    }

    void write(const std::string& hostPath, const std::string& contents = "data") const {
        std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
        std::ofstream(hostPath, std::ios::binary) << contents;
    }

    static std::string read(const std::string& hostPath) {
        std::ifstream file(hostPath, std::ios::binary);
        std::stringstream contents;
        contents << file.rdbuf();
        return contents.str();
    }

    // Gives a file a mode and a last-write time, as a copy must keep them.
    static void stamp(const std::string& hostPath, mode_t mode, timespec lastWrite) {
        chmod(hostPath.c_str(), mode);
        const timespec times[2] = {{1000, 0}, lastWrite};
        utimensat(AT_FDCWD, hostPath.c_str(), times, 0);
    }

    static struct stat status(const std::string& hostPath) {
        struct stat result {};
        lstat(hostPath.c_str(), &result);
        return result;
    }

    static bool exists(const std::string& hostPath) {
        struct stat status {};
        return lstat(hostPath.c_str(), &status) == 0;
    }

    // The names of a folder in the order the host lists them.
    static std::vector<std::string> listing(const std::string& hostFolder) {
        std::vector<std::string> names;
        if (DIR* dir = opendir(hostFolder.c_str())) {
            while (dirent* item = readdir(dir))
                if (std::string(item->d_name) != "." && std::string(item->d_name) != "..")
                    names.emplace_back(item->d_name);
            closedir(dir);
        }
        return names;
    }

    // A small tmpfs on `hostFolder`; false (and nothing mounted) when this process may not mount.
    bool mountTmpfs(const std::string& hostFolder, const std::string& size = "64k") {
        std::filesystem::create_directories(hostFolder);
        std::string options = "size=" + size;
        if (mount("tmpfs", hostFolder.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
        mounts.push_back(hostFolder);
        return true;
    }

    // `source` bound on `target` (a folder on a folder, a file on a file); false (and nothing
    // mounted) when this process may not mount.
    bool bindMount(const std::string& source, const std::string& target) {
        if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        mounts.push_back(target);
        return true;
    }

    void unmount(const std::string& hostFolder) {
        umount2(hostFolder.c_str(), MNT_DETACH);
        std::erase(mounts, hostFolder);
    }

    std::string root;

private:
    void setVariable(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        savedVariables.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }

    std::vector<host::DriveSpec> flags;
    std::vector<std::string> mounts;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedVariables;
};

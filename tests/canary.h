// A small tree that no operation may touch, put outside the drives by a test that deletes: a
// plain file, a read-only one, a sub-folder and a read-only sub-folder. IsIntact compares every
// entry with what was made, byte for byte and mode for mode, and finds any entry gone or added.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The constructor builds the tree and notes in made_ what each entry must look like; IsIntact
// later walks the folder again and holds it against that list. The names are compared first, as
// two sorted lists, then mode and text entry by entry, and the first difference becomes the
// failure message. The object has to live until the last check, because its destructor changes the
// mode of "locked" and the tree then no longer matches.
class Canary {
public:
    explicit Canary(std::string folder) : folder_(std::move(folder)) {
        addFolder("", 0755);
        addFile("NOTES.TXT", 0644, "notes that must stay");
        addFile("KEY", 0444, "a read-only key");
        addFolder("sub", 0755);
        addFile("sub/DEEP.TXT", 0600, "deep");
        addFolder("locked", 0755);
        addFile("locked/IN.TXT", 0444, "inside a read-only folder");
        // The write bit goes last: with 0555 already set, an ordinary user could not create IN.TXT
        // inside.
        chmod(path("locked").c_str(), 0555);
        // Index 5 is "locked", sixth after the top folder, NOTES.TXT, KEY, sub and sub/DEEP.TXT.
        // An entry added above it shifts the index, and the wrong entry would then be expected to
        // have 0555.
        made_[5].mode = 0555;
    }
    ~Canary() {
        // A read-only folder must take its write bit back before the test's folder can go.
        chmod(path("locked").c_str(), 0755);
    }
    // A copy would share the folder, and its destructor would loosen "locked" while the first
    // object still expects 0555.
    Canary(const Canary&) = delete;
    Canary& operator=(const Canary&) = delete;

    const std::string& folder() const { return folder_; }
    std::string path(const std::string& relative) const {
        return relative.empty() ? folder_ : folder_ + "/" + relative;
    }

    ::testing::AssertionResult IsIntact() const {
        // The iterator does not yield its starting folder, so the empty name is put in by hand to
        // match made_[0]. If the folder cannot be opened, the loop ends at once and the lists
        // differ.
        std::vector<std::string> seen = {""};
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(folder_, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            seen.push_back(std::filesystem::relative(it->path(), folder_).string());
        std::sort(seen.begin(), seen.end());
        std::vector<std::string> expected;
        for (const Entry& entry : made_) expected.push_back(entry.relative);
        std::sort(expected.begin(), expected.end());
        if (seen != expected)
            return ::testing::AssertionFailure()
                   << "expected the canary's entries " << joined(expected) << ", found " << joined(seen);
        for (const Entry& entry : made_) {
            struct stat status {};
            if (lstat(path(entry.relative).c_str(), &status) != 0)
                return ::testing::AssertionFailure() << "canary entry '" << entry.relative << "' is gone";
            // The mask drops the file type bits from st_mode, leaving the permission bits that
            // chmod set.
            if ((status.st_mode & 07777) != entry.mode)
                return ::testing::AssertionFailure() << "canary entry '" << entry.relative << "' has mode " << std::oct
                                                     << (status.st_mode & 07777) << ", expected " << entry.mode;
            if (S_ISREG(status.st_mode) && contents(path(entry.relative)) != entry.contents)
                return ::testing::AssertionFailure()
                       << "canary file '" << entry.relative << "' holds '" << contents(path(entry.relative))
                       << "', expected '" << entry.contents << "'";
        }
        return ::testing::AssertionSuccess();
    }

private:
    struct Entry {
        std::string relative;
        mode_t mode;
        std::string contents;
    };

    void addFolder(const std::string& relative, mode_t mode) {
        std::filesystem::create_directories(path(relative));
        chmod(path(relative).c_str(), mode);
        made_.push_back(Entry{relative, mode, ""});
    }
    void addFile(const std::string& relative, mode_t mode, const std::string& text) {
        // The unnamed stream closes at the end of this statement, so the text is written before
        // chmod can make the file read-only.
        std::ofstream(path(relative), std::ios::binary) << text;
        chmod(path(relative).c_str(), mode);
        made_.push_back(Entry{relative, mode, text});
    }

    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string joined(const std::vector<std::string>& names) {
        std::string all;
        for (const std::string& name : names)
            all += (all.empty() ? "" : ", ") + (name.empty() ? std::string(".") : name);
        return "{" + all + "}";
    }

    std::string folder_;
    std::vector<Entry> made_;
};

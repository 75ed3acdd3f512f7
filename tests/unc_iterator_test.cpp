/*
 * Runs UncIterator over folders built in a DriveSandbox and checks what it lists, deletes and
 * copies. The tests prepare and inspect files through host paths while the iterator is given DOS
 * texts, so each result is judged from outside the iterator. A walk calls Start first, then
 * repeats IsEnd, an action on the current item and Next. Before Start the current item is the text
 * itself, which CopyTo can already use as a source. walk() gathers a whole pass as texts, and
 * expectedWalk() works out the same list from the host's listing.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/unc/unc.h"
#include "platform/win32/winbase.h"
#include "tests/drive_sandbox.h"

namespace {

// The four ints go to Start unchanged: 1, 0, 0, 0 lists top-level files, while 1, 1, 1, 1 lists
// files and folders at every level with a folder after its contents.
std::vector<std::string> walk(const char* pattern, int files, int directories, int recursive, int depthFirst) {
    std::vector<std::string> items;
    UncIterator iterator(pattern);
    // Start's result can be ignored here because IsEnd is already true when nothing was found,
    // which leaves the list empty.
    for (iterator.Start(files, directories, recursive, depthFirst); !iterator.IsEnd(); iterator.Next())
        items.push_back(iterator.FullText());
    return items;
}

// f1, f2, S1{g1, T1{h1}}, S2{k1} on A:, made in that order.
void makeExampleTree(DriveSandbox& sandbox) {
    sandbox.write(sandbox.path('A', "f1"));
    sandbox.write(sandbox.path('A', "f2"));
    std::filesystem::create_directories(sandbox.path('A', "S1"));
    std::filesystem::create_directories(sandbox.path('A', "S2"));
    sandbox.write(sandbox.path('A', "S1/g1"));
    std::filesystem::create_directories(sandbox.path('A', "S1/T1"));
    sandbox.write(sandbox.path('A', "S1/T1/h1"));
    sandbox.write(sandbox.path('A', "S2/k1"));
}

// The walk order expected of a folder: its entries as the host lists them, then each
// sub-folder walked the same way in that same order.
void expectedWalk(const std::string& hostFolder, const std::string& dosFolder, std::vector<std::string>& items) {
    // Sub-folders wait here until the whole listing is reported. If the host lists f1, f2, S1, S2
    // and then g1, T1, the result is f1, f2, S1\, S2\, S1\g1, S1\T1\, S1\T1\h1, S2\k1.
    std::vector<std::string> subfolders;
    for (const std::string& name : DriveSandbox::listing(hostFolder)) {
        // is_directory follows symbolic links, so this helper fits trees without them; the
        // iterator reports a link as a file item.
        bool folder = std::filesystem::is_directory(hostFolder + "/" + name);
        items.push_back(dosFolder + name + (folder ? "\\" : ""));
        if (folder) subfolders.push_back(name);
    }
    for (const std::string& name : subfolders) expectedWalk(hostFolder + "/" + name, dosFolder + name + "\\", items);
}

TEST(UncIteratorWalk, ReportsAFolderWholeBeforeEnteringItsSubfolders) {
    DriveSandbox sandbox;
    makeExampleTree(sandbox);
    std::vector<std::string> expected;
    expectedWalk(sandbox.folder('A'), "a:\\", expected);
    // Five files and three folders make eight. The check keeps two empty lists from comparing
    // equal below.
    ASSERT_EQ(expected.size(), 8u);
    EXPECT_EQ(walk("a:\\*.*", 1, 1, 1, 0), expected);
}

TEST(UncIteratorWalk, TopFilesOnlyAndDepthFirst) {
    DriveSandbox sandbox;
    makeExampleTree(sandbox);
    std::vector<std::string> files = walk("a:\\*.*", 1, 0, 0, 0);
    // The host may list entries in any order, so both sides are compared sorted.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a:\\f1", "a:\\f2"}));

    std::vector<std::string> deep = walk("a:\\*.*", 1, 1, 1, 1);
    ASSERT_EQ(deep.size(), 8u);
    // An absent item gives deep.size(), here 8, which is less than no other position, so a lost
    // file fails its comparison. Only the order of contents before their folder is required;
    // siblings may come in either order.
    auto at = [&](const std::string& item) { return std::find(deep.begin(), deep.end(), item) - deep.begin(); };
    EXPECT_LT(at("a:\\S1\\T1\\h1"), at("a:\\S1\\T1\\"));
    EXPECT_LT(at("a:\\S1\\T1\\"), at("a:\\S1\\"));
    EXPECT_LT(at("a:\\S1\\g1"), at("a:\\S1\\"));
    EXPECT_LT(at("a:\\S2\\k1"), at("a:\\S2\\"));
}

TEST(UncIteratorWalk, MissingFolderOrEmptyDriveIsAtEndAtOnce) {
    DriveSandbox sandbox;
    UncIterator missing("a:\\nothing\\*.*");
    EXPECT_FALSE(missing.IsEnd()) << "expected the text itself as current item before Start";
    EXPECT_EQ(missing.FullText(), "a:\\nothing\\*.*");
    EXPECT_EQ(missing.Start(1, 1, 1, 0), 0);
    EXPECT_TRUE(missing.IsEnd());
    host::ejectMedium('A');
    UncIterator empty("a:\\*.*");
    EXPECT_EQ(empty.Start(1, 0, 0, 0), 0);
    EXPECT_TRUE(empty.IsEnd());
    EXPECT_EQ(empty.Next(), 0);
}

TEST(UncIteratorWalk, CopyIsNotStartedAndLeavesOriginalAlone) {
    DriveSandbox sandbox;
    makeExampleTree(sandbox);
    UncIterator original("a:\\*.*");
    original.Start(1, 0, 0, 0);
    std::string first = original.FullText();
    // The copy is taken while the original stands on the first of its two files.
    UncIterator copy(original);
    EXPECT_EQ(copy.FullText(), "a:\\*.*") << "expected the copy to hold only the text";
    EXPECT_FALSE(copy.IsEnd());
    int counted = 0;
    for (copy.Start(1, 0, 0, 0); !copy.IsEnd(); copy.Next()) ++counted;
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(original.FullText(), first);
    // The copy has finished its own pass by now. If the two shared a position in the folder, this
    // step would end the original instead of reaching its second file.
    original.Next();
    EXPECT_FALSE(original.IsEnd());
}

TEST(UncIteratorWalk, LinksAreItemsAndOtherFileSystemsAreNotEntered) {
    DriveSandbox sandbox;
    // This file can be reached from A: only through the link, so its appearance in the list would
    // mean the link was followed.
    sandbox.write(sandbox.root + "/outside/secret.txt");
    symlink((sandbox.root + "/outside").c_str(), sandbox.path('A', "link").c_str());
    std::filesystem::create_directories(sandbox.path('A', "mnt"));
    bool mounted = sandbox.mountTmpfs(sandbox.path('A', "mnt"));
    if (mounted) sandbox.write(sandbox.path('A', "mnt/on_other_fs.txt"));
    std::vector<std::string> items = walk("a:\\*.*", 1, 1, 1, 0);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"a:\\link", "a:\\mnt\\"})) << "expected the link as a file item";
    // Without the mount, mnt is a plain empty folder and the same two items are expected, so the
    // link part has been checked before the test is skipped.
    if (!mounted) GTEST_SKIP() << "the other-file-system part needs to mount a tmpfs (run as root)";
}

TEST(UncIteratorWalk, FolderSwappedForALinkMidWalkIsNotEntered) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('A', "swapped/own.txt"));
    sandbox.write(sandbox.root + "/outside/secret.txt", "kept");
    std::vector<std::string> items;
    UncIterator iterator("a:\\*.*");
    for (iterator.Start(1, 1, 1, 0); !iterator.IsEnd(); iterator.Next()) {
        items.push_back(iterator.FullText());
        // The swap falls between the report of the folder and the moment the walk would enter it,
        // so the name the walk still has to visit now leads outside the drive.
        if (items.back() == "a:\\swapped\\") {
            std::filesystem::remove_all(sandbox.path('A', "swapped"));
            symlink((sandbox.root + "/outside").c_str(), sandbox.path('A', "swapped").c_str());
        }
    }
    EXPECT_EQ(items, (std::vector<std::string>{"a:\\swapped\\"})) << "expected nothing from behind the link";
    EXPECT_EQ(DriveSandbox::read(sandbox.root + "/outside/secret.txt"), "kept");
}

TEST(UncIteratorRemove, EmptiesTreeLikeDeleteAllFiles) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('A', "locked.txt"));
    chmod(sandbox.path('A', "locked.txt").c_str(), 0444);
    std::filesystem::create_directories(sandbox.path('A', "empty"));
    sandbox.write(sandbox.path('A', "full/inner.txt"));
    sandbox.write(sandbox.root + "/outside/target.txt", "kept");
    symlink((sandbox.root + "/outside").c_str(), sandbox.path('A', "link").c_str());

    std::vector<std::string> failed;
    UncIterator iterator("a:\\*.*");
    // A folder is reported before its contents, so full still holds inner.txt when Remove is tried
    // and fails. The walk then enters it and deletes inner.txt but does not come back to the
    // folder, which stays behind empty. The folder empty and the link go at the first attempt.
    for (iterator.Start(1, 1, 1, 0); !iterator.IsEnd(); iterator.Next())
        if (!iterator.Remove(1)) failed.push_back(iterator.FullText());
    EXPECT_EQ(failed, std::vector<std::string>{"a:\\full\\"}) << "expected only the folder that held a file";
    EXPECT_EQ(DriveSandbox::listing(sandbox.folder('A')), std::vector<std::string>{"full"});
    EXPECT_TRUE(DriveSandbox::listing(sandbox.path('A', "full")).empty()) << "expected its file deleted on entry";
    EXPECT_EQ(DriveSandbox::read(sandbox.root + "/outside/target.txt"), "kept") << "expected the link's target intact";
}

TEST(UncIteratorRemove, ReadOnlyFileNeedsForceAndFolderMustBeEmpty) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('A', "locked.txt"));
    // Mode 0444 is what makes the file read-only for Remove: argument 0 refuses it and argument 1
    // deletes it.
    chmod(sandbox.path('A', "locked.txt").c_str(), 0444);
    UncIterator file("a:\\locked.txt");
    file.Start(1, 0, 0, 0);
    EXPECT_EQ(file.Remove(0), 0);
    EXPECT_TRUE(DriveSandbox::exists(sandbox.path('A', "locked.txt")));
    EXPECT_EQ(file.Remove(1), 1);
    EXPECT_FALSE(DriveSandbox::exists(sandbox.path('A', "locked.txt")));

    sandbox.write(sandbox.path('A', "full/x"));
    UncIterator folder("a:\\full");
    // With files off and directories on, a pattern without wildcards yields the folder itself, not
    // what is in it. The text gains a final backslash to mark a folder.
    folder.Start(0, 1, 0, 0);
    ASSERT_EQ(folder.FullText(), "a:\\full\\");
    EXPECT_EQ(folder.Remove(1), 0);
    EXPECT_TRUE(DriveSandbox::exists(sandbox.path('A', "full/x")));
}

TEST(UncIteratorRemove, SubfolderRemovedBeforeItIsEnteredIsSkipped) {
    DriveSandbox sandbox;
    std::filesystem::create_directories(sandbox.path('A', "gone"));
    sandbox.write(sandbox.path('A', "kept/k.txt"));
    std::vector<std::string> items;
    UncIterator iterator("a:\\*.*");
    for (iterator.Start(1, 1, 1, 0); !iterator.IsEnd(); iterator.Next()) {
        items.push_back(iterator.FullText());
        // The names read the other way round: kept is taken away here, after its report and before
        // the walk enters it, while gone stays on the disk. The walk has to pass over the missing
        // folder and still reach its end.
        if (items.back() == "a:\\kept\\") std::filesystem::remove_all(sandbox.path('A', "kept"));
    }
    EXPECT_EQ(std::count(items.begin(), items.end(), "a:\\kept\\k.txt"), 0) << "expected the removed folder skipped";
    EXPECT_EQ(std::count(items.begin(), items.end(), "a:\\gone\\"), 1);
}

TEST(UncIteratorRemove, NothingDirectlyInTheHomeFolderIsRemoved) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.root + "/home/.profile");
    sandbox.map('H', sandbox.root + "/home");
    UncIterator iterator("H:\\*.*");
    // An item must be current here, or the 0 from Remove could simply mean that there was nothing
    // to remove.
    ASSERT_EQ(iterator.Start(1, 1, 1, 0), 1);
    // Force is 1, so a read-only mark cannot be the reason for the refusal.
    EXPECT_EQ(iterator.Remove(1), 0);
    EXPECT_EQ(UncIterator("H:\\.profile").Remove(1), 0) << "expected the guard before Start too";
    EXPECT_TRUE(DriveSandbox::exists(sandbox.root + "/home/.profile"));
}

TEST(UncIteratorCopy, CopiesIntoFolderUnderOwnNameKeepingModeAndTime) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('A', "README.TXT"), "read me");
    // The time lies far in the past, so a copy stamped with the current time would be noticed.
    DriveSandbox::stamp(sandbox.path('A', "README.TXT"), 0640, {987654321, 0});
    std::filesystem::create_directories(sandbox.path('C', "CopyTemp"));
    UncIterator iterator("a:\\*.*");
    iterator.Start(1, 0, 0, 0);
    // The final backslash marks the destination as a folder, so the copy keeps the name
    // README.TXT. Without one, as in C:\renamed.txt below, the last part becomes the new file
    // name.
    ASSERT_EQ(iterator.CopyTo(UncPath("C:\\CopyTemp\\"), 1), 1) << GetLastError();
    struct stat status = DriveSandbox::status(sandbox.path('C', "CopyTemp/README.TXT"));
    EXPECT_EQ(DriveSandbox::read(sandbox.path('C', "CopyTemp/README.TXT")), "read me");
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtim.tv_sec, 987654321);
    EXPECT_EQ(iterator.CopyTo(UncPath("C:\\renamed.txt"), 0), 1) << "expected a destination file name";
    EXPECT_EQ(DriveSandbox::read(sandbox.path('C', "renamed.txt")), "read me");
}

TEST(UncIteratorCopy, ReplacesButNeverAReadOnlyFileAndNeverCreatesFolders) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('A', "f.txt"), "new");
    // The host file is F.TXT while the destination is given as f.txt, so the refusals below also
    // show that an existing file is found whatever its case.
    sandbox.write(sandbox.path('C', "CopyTemp/F.TXT"), "old");
    UncIterator iterator("a:\\*.*");
    iterator.Start(1, 0, 0, 0);
    EXPECT_EQ(iterator.CopyTo(UncPath("C:\\CopyTemp\\f.txt"), 0), 0) << "expected overwrite 0 to refuse";
    chmod(sandbox.path('C', "CopyTemp/F.TXT").c_str(), 0444);
    EXPECT_EQ(iterator.CopyTo(UncPath("C:\\CopyTemp\\f.txt"), 1), 0) << "expected a read-only file kept";
    EXPECT_EQ(DriveSandbox::read(sandbox.path('C', "CopyTemp/F.TXT")), "old");
    // Only the mode changes between the refused call and this repeated one, which ties the refusal
    // to the read-only mark.
    chmod(sandbox.path('C', "CopyTemp/F.TXT").c_str(), 0644);
    EXPECT_EQ(iterator.CopyTo(UncPath("C:\\CopyTemp\\f.txt"), 1), 1);
    EXPECT_EQ(DriveSandbox::read(sandbox.path('C', "CopyTemp/F.TXT")), "new") << "expected the F.TXT replaced";
    EXPECT_EQ(iterator.CopyTo(UncPath("C:\\NoSuchFolder\\"), 1), 0);
    EXPECT_FALSE(DriveSandbox::exists(sandbox.path('C', "NoSuchFolder")));
}

TEST(UncIteratorCopy, OnARemovableDiskAFileDifferingOnlyInCaseIsReplaced) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "CopyTemp/README.TXT"), "new");
    sandbox.write(sandbox.path('A', "readme.txt"), "old");
    UncIterator iterator("C:\\CopyTemp\\*.*");
    iterator.Start(1, 0, 0, 0);
    ASSERT_EQ(iterator.CopyTo(UncPath("a:\\"), 1), 1) << GetLastError();
    // A single entry in the old spelling shows that the contents were replaced in place; a
    // case-sensitive host could otherwise hold README.TXT beside readme.txt.
    EXPECT_EQ(DriveSandbox::listing(sandbox.folder('A')), std::vector<std::string>{"readme.txt"});
    EXPECT_EQ(DriveSandbox::read(sandbox.path('A', "readme.txt")), "new");
}

TEST(UncIteratorCopy, FolderAndLinkItemsAreNotCopied) {
    DriveSandbox sandbox;
    std::filesystem::create_directories(sandbox.path('A', "folder"));
    sandbox.write(sandbox.path('A', "real.txt"));
    // The link points to a file that exists, so its copy is refused for being a link and not for
    // leading nowhere.
    symlink("real.txt", sandbox.path('A', "link.txt").c_str());
    UncIterator iterator("a:\\*.*");
    for (iterator.Start(1, 1, 0, 0); !iterator.IsEnd(); iterator.Next()) {
        bool isReal = iterator.FullText() == "a:\\real.txt";
        EXPECT_EQ(iterator.CopyTo(UncPath("B:\\"), 1), isReal ? 1 : 0) << iterator.FullText();
    }
    EXPECT_EQ(DriveSandbox::listing(sandbox.folder('B')), std::vector<std::string>{"real.txt"});
}

TEST(UncIteratorCopy, NeverStartedIteratorCopiesThePathItNames) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('Z', "dropped/File One.txt"), "dropped");
    std::filesystem::create_directories(sandbox.path('C', "CopyTemp"));
    // The case differs from the host's File One.txt on purpose: the source is found anyway, and
    // the copy takes the host's spelling, not the one typed here.
    UncIterator source("Z:\\dropped\\file one.txt");
    EXPECT_EQ(source.FullText(), "Z:\\dropped\\file one.txt");
    ASSERT_EQ(source.CopyTo(UncPath("C:\\CopyTemp\\"), 1), 1) << GetLastError();
    EXPECT_EQ(DriveSandbox::read(sandbox.path('C', "CopyTemp/File One.txt")), "dropped");
    UncIterator folder("Z:\\dropped");
    EXPECT_EQ(folder.CopyTo(UncPath("C:\\CopyTemp\\"), 1), 0) << "expected a dropped folder to fail";
}

TEST(UncIteratorCopy, HostNamesDosCannotCarryAreActedOnAsEntries) {
    DriveSandbox sandbox;
    // As DOS text, a:b looks like a drive with a name and x\y like a file y in a folder x. Each
    // file holds its own name, so the contents tell which one was really read.
    for (const char* name : {"a:b", "x\\y", "x"}) sandbox.write(sandbox.path('A', name), name);
    std::filesystem::create_directories(sandbox.path('C', "CopyTemp"));
    UncIterator iterator("a:\\*.*");
    std::vector<std::string> texts;
    for (iterator.Start(1, 0, 0, 0); !iterator.IsEnd(); iterator.Next()) {
        texts.push_back(iterator.FullText());
        // Splitting this text again would look for y inside x, which is a file. Both calls must
        // therefore use the directory entry the walk stands on.
        if (iterator.FullText() == "a:\\x\\y") {
            EXPECT_EQ(iterator.CopyTo(UncPath("C:\\CopyTemp\\"), 1), 1);
            EXPECT_EQ(iterator.Remove(1), 1);
        }
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"a:\\a:b", "a:\\x", "a:\\x\\y"})) << "expected names shown as they are";
    EXPECT_EQ(DriveSandbox::read(sandbox.path('C', "CopyTemp/x\\y")), "x\\y");
    EXPECT_EQ(DriveSandbox::read(sandbox.path('A', "x")), "x") << "expected the file x untouched";
    EXPECT_FALSE(DriveSandbox::exists(sandbox.path('A', "x\\y")));
}

}  // namespace

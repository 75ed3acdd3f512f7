/*
 * Checks the answer of UncStandardActor::Exists on sandboxed drives, for a bare drive with and
 * without a medium and for paths ending in a name or a backslash.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/unc/unc.h"
#include "tests/drive_sandbox.h"

namespace {

int present(const char* text) {
    // -1 is neither answer, so a call that leaves the flag unwritten fails against both 0 and 1.
    int flag = -1;
    UncStandardActor actor;
    actor.Exists(UncPath(text), &flag);
    return flag;
}

TEST(Exists, BareDriveIsPresentWhileItHoldsAMedium) {
    DriveSandbox sandbox;
    EXPECT_EQ(present("a:"), 1);
    EXPECT_EQ(present("A:\\"), 1);
    host::ejectMedium('A');
    EXPECT_EQ(present("a:"), 0);
    int flag = -1;
    // Called directly because present() drops the returned status and hands back the flag alone.
    EXPECT_EQ(UncStandardActor().Exists(UncPath("a:"), &flag), ERROR_NOT_READY) << "expected the status of the failure";
    host::insertMedium('A', sandbox.folder('A'));
    EXPECT_EQ(present("a:"), 1);
}

TEST(Exists, NamedPathIsPresentOnlyForANonFolder) {
    DriveSandbox sandbox;
    std::filesystem::create_directories(sandbox.path('A', "data"));
    sandbox.write(sandbox.path('A', "file.txt"));
    const std::pair<const char*, int> cases[] = {
        {"a:\\data", 0},    // a folder with a final name counts as absent
        {"a:\\data\\", 1},  // no final name: its attributes can be read
        {"a:\\FILE.TXT", 1}, {"a:\\missing", 0}, {"a:\\missing\\", 0}, {"a:\\file.txt\\", 0},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(present(text), expected) << "for " << text;
}

}  // namespace

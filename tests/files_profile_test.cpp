/*
 * Checks writing and reading of INI values, comparing the exact bytes left in the file wherever a
 * write succeeds. Each test works on its own DriveSandbox, where a name without a folder resolves
 * to C:\WINDOWS. Section names count to the last blank, so "Settings" and "Settings " are two
 * sections, while file and key names match in any case.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/winbase.h"
#include "tests/drive_sandbox.h"

namespace {

TEST(Profile, NameWithoutFolderLandsInWindowsFolder) {
    DriveSandbox sandbox;
    ASSERT_TRUE(WritePrivateProfileStringA("Settings ", "QuitNormal", "0", "tandrel.INI")) << GetLastError();
    EXPECT_EQ(DriveSandbox::read(sandbox.path('C', "WINDOWS/tandrel.INI")), "[Settings ]\r\nQuitNormal=0\r\n");
    EXPECT_EQ(GetPrivateProfileIntA("Settings ", "QuitNormal", 7, "tandrel.INI"), 0u);
}

TEST(Profile, WritingKeepsOtherSectionsKeysAndComments) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "WINDOWS/tandrel.INI"),
                  "; made by hand\r\n[Settings]\r\nQuitNormal=5\r\n\r\n[Settings ]\r\nOther=1\r\nquitnormal = 9\r\n"
                  "\r\n[Tail]\r\nx=y\r\n");
    // The old line "quitnormal = 9" is replaced where it stands, in the caller's spelling and
    // without the blanks round the equals sign.
    ASSERT_TRUE(WritePrivateProfileStringA("Settings ", "QuitNormal", "0", "tandrel.ini"));
    EXPECT_EQ(DriveSandbox::read(sandbox.path('C', "WINDOWS/tandrel.INI")),
              "; made by hand\r\n[Settings]\r\nQuitNormal=5\r\n\r\n[Settings ]\r\nOther=1\r\nQuitNormal=0\r\n"
              "\r\n[Tail]\r\nx=y\r\n");
    EXPECT_EQ(GetPrivateProfileIntA("Settings", "QuitNormal", 7, "tandrel.INI"), 5u)
        << "expected [Settings] apart from [Settings ]";
    EXPECT_EQ(GetPrivateProfileIntA("Settings ", "QuitNormal", 7, "tandrel.INI"), 0u);
    EXPECT_EQ(GetPrivateProfileIntA("Settings ", "Missing", 7, "tandrel.INI"), 7u);
    EXPECT_EQ(GetPrivateProfileIntA("Nowhere", "QuitNormal", 7, "tandrel.INI"), 7u);
}

TEST(Profile, NewKeyGoesAtTheEndOfItsSectionAndNewSectionAtTheEnd) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "p.ini"), "[A]\nk=1\n\n[B]\nj=2\n");
    ASSERT_TRUE(WritePrivateProfileStringA("A", "n", "-3", "C:\\p.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("C", "m", "4", "C:\\p.ini"));
    // The new key lands before the blank line that closes [A], a blank line goes in before [C],
    // and the bare line feeds come back as CR LF.
    EXPECT_EQ(DriveSandbox::read(sandbox.path('C', "p.ini")),
              "[A]\r\nk=1\r\nn=-3\r\n\r\n[B]\r\nj=2\r\n\r\n[C]\r\nm=4\r\n");
    // The call returns an unsigned value, so -3 shows only after the cast.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("A", "n", 0, "C:\\p.ini")), -3);
}

TEST(Profile, FailureIsQuiet) {
    DriveSandbox sandbox;
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\missing\\p.ini"));
    host::ejectMedium('A');
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "A:\\p.ini"));
    EXPECT_EQ(GetPrivateProfileIntA("S", "k", 42, "A:\\p.ini"), 42u);
}

}  // namespace

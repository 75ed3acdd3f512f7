// Check marks of menu items: set and cleared by command in any sub-menu, or by position, and
// shown to the desktop with the open menu.
#include <gtest/gtest.h>

#include "platform/win32/windows.h"
#include "res/resource.h"
#include "tests/test_desktop.h"

namespace {

// Each test loads its own copy of the menu, so check marks set in one test do not reach the next.
class MenuCheck : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(menu, nullptr); }
    void TearDown() override { DestroyMenu(menu); }
    // Member initialisers run before SetUp, so the handle is ready to be checked there.
    HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCE(IDR_POPUP_MENU));
};

// CheckMenuItem returns the state before the call, so setting the mark reports unchecked and
// clearing it reports checked.
TEST_F(MenuCheck, ACommandInASubMenuIsCheckedAndClearedAndReportsItsOldState) {
    EXPECT_EQ(GetMenuState(menu, ID_DELETEDISK_B, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(CheckMenuItem(menu, ID_DELETEDISK_B, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(menu, ID_DELETEDISK_B, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, ID_DELETEDISK_A, MF_BYCOMMAND) & MF_CHECKED, 0u) << "expected only that item checked";
    EXPECT_EQ(CheckMenuItem(menu, ID_DELETEDISK_B, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, ID_DELETEDISK_B, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(MenuCheck, AnItemThatIsNotThereGivesMinusOne) {
    EXPECT_EQ(CheckMenuItem(menu, 4242, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(-1));
    // Compared whole, without the MF_CHECKED mask: -1 has all bits set and would otherwise pass
    // for a checked item.
    EXPECT_EQ(GetMenuState(menu, 4242, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuState(menu, 7, MF_BYPOSITION), static_cast<UINT>(-1));
}

// With MF_BYPOSITION the number is an index in this menu and not a command id.
TEST_F(MenuCheck, ByPositionTakesTheTopLevelItem) {
    EXPECT_EQ(CheckMenuItem(menu, 0, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
}

TEST_F(MenuCheck, TheOpenMenuShowsTheDesktopWhichItemIsChecked) {
    testdesk::TestDesktop desk;
    HWND dialog = testdesk::openDialog(testdesk::dialogTemplate(7, {testdesk::pushButton(10, "B")}));
    HMENU deleteDisk = GetSubMenu(GetSubMenu(menu, 0), 2);
    ASSERT_NE(deleteDisk, nullptr);
    // The mark is set through the top-level menu, yet it must show when the sub-menu is opened by
    // its own handle.
    CheckMenuItem(menu, ID_DELETEDISK_PATH, MF_BYCOMMAND | MF_CHECKED);
    std::optional<desktop::OpenMenu> open;
    // TrackPopupMenu does not return until the menu is closed, so the look at the open menu and
    // the choice that ends it are queued beforehand. The lambda fills open by reference, and open
    // stays empty if no menu was showing.
    desk.then([&] {
        open = desk.screen().openMenu();
        EXPECT_EQ(desk.input().chooseMenu(0), "");
    });
    TrackPopupMenu(deleteDisk, TPM_RETURNCMD, 0, 0, 0, dialog, nullptr);
    ASSERT_TRUE(open.has_value()) << "expected a menu open while the program waited";
    std::vector<std::pair<std::string, bool>> shown;
    for (const auto& item : open->items) shown.emplace_back(item.caption, item.checked);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{
                         {"A:\\", false}, {"B:\\", false}, {"Path", true}, {"Temporary", false}}));
}

}  // namespace

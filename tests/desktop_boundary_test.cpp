// What a desktop learns across the boundary: typed state, one event for every change, the
// open menu's place, the desktop's own base units, and the calls that end a window or move
// media.
#include <string>

#include <gtest/gtest.h>

#include "platform/host/drives.h"
#include "platform/win32/layer.h"
#include "res/resource.h"
#include "tests/drive_sandbox.h"
#include "tests/test_desktop.h"

namespace {

using desktop::Event;
using testdesk::TestDesktop;

// Checks both sides of one boundary: tests act through Win32 calls, or through a person's input,
// and then read what the desktop was told. The desk answers by four routes: its screen for present
// state, its recorded events for changes, its input for keystrokes and clicks, its media for
// drives. Events pile up from the moment a dialog opens, so a test that counts them clears them
// just before the act. Calls that block, such as a modal dialog or a popup menu, need their next
// step queued beforehand. The last test attaches a desktop by hand instead of using the fixture.
constexpr int kButton = 10, kEdit = 11, kList = 12, kLabel = 13;

// The order of the items matters, because the drop style is put on afterwards by position. An item
// added before the list box would shift that style to another control.
DialogTemplate flaggedTemplate() {
    DialogTemplate dialog =
        testdesk::dialogTemplate(7, {testdesk::pushButton(IDOK, "OK", BS_DEFPUSHBUTTON),
                                     testdesk::editField(kEdit, ES_READONLY),
                                     testdesk::listBox(kList, 40),
                                     {"STATIC", "Centred", kLabel, SS_CENTER | WS_VISIBLE, 0, 10, 100, 60, 8}});
    dialog.items[2].exStyle = WS_EX_ACCEPTFILES;
    dialog.exStyle = WS_EX_TOOLWINDOW;
    dialog.style &= ~WS_SYSMENU;
    return dialog;
}

// The result refers into the given state, so that state must outlive it. A temporary passed
// straight from stateOf lasts to the end of the full expression, which is enough to read one
// field. An unknown id throws and so fails the test with the id named.
const desktop::ControlState& controlOf(const desktop::WindowState& window, int id) {
    for (const auto& control : window.controls) {
        if (control.id == id) return control;
    }
    throw std::runtime_error("no control " + std::to_string(id));
}

class DesktopBoundary : public testing::Test {
protected:
    // Gives a copy taken at the moment of the call. A state fetched before a change goes on
    // showing the old values, so tests call this again after acting.
    desktop::WindowState stateOf(HWND window) {
        auto state = desk.screen().window(testdesk::handleOf(window));
        if (!state) throw std::runtime_error("the window has no state");
        return *state;
    }
    TestDesktop desk;
};

TEST_F(DesktopBoundary, StateCarriesTheFlagsAsNamedFields) {
    HWND dialog = testdesk::openDialog(flaggedTemplate());
    const desktop::WindowState window = stateOf(dialog);
    EXPECT_TRUE(window.toolWindow);
    EXPECT_FALSE(window.closeBox) << "expected no close box without a system menu";
    EXPECT_FALSE(window.main) << "expected a modeless dialog not to be the main window";
    EXPECT_TRUE(controlOf(window, IDOK).defaultButton);
    EXPECT_TRUE(controlOf(window, kEdit).readOnly);
    EXPECT_TRUE(controlOf(window, kEdit).border);
    EXPECT_FALSE(controlOf(window, kEdit).acceptsDrops);
    // The list box has the drop style and the edit has not, which shows that the flag is read for
    // each control and not for the whole dialog.
    EXPECT_TRUE(controlOf(window, kList).acceptsDrops);
    EXPECT_EQ(controlOf(window, kLabel).alignment, desktop::Alignment::Center);
}

TEST_F(DesktopBoundary, EnablingATopLevelWindowIsReported) {
    HWND dialog = testdesk::openDialog(testdesk::dialogTemplate(7, {}));
    // Opening a dialog may itself raise events, so they are dropped here and the count below
    // covers the two calls alone.
    desk.clearEvents();
    EnableWindow(dialog, FALSE);
    EnableWindow(dialog, TRUE);
    const auto events = desk.eventsOf(Event::What::Enable);
    ASSERT_EQ(events.size(), 2u) << "expected one Enable event for each change of the window";
    // A control of 0 means the event is about the window itself, not one of its children.
    EXPECT_EQ(events[0].control, 0u);
    EXPECT_FALSE(events[0].enabled);
    EXPECT_TRUE(events[1].enabled);
}

TEST_F(DesktopBoundary, AChangedFlagIsReportedAndReadsBackFromTheState) {
    HWND dialog = testdesk::openDialog(flaggedTemplate());
    desk.clearEvents();
    SendMessageA(GetDlgItem(dialog, kEdit), EM_SETREADONLY, FALSE, 0);
    // The two flags make the four zeros count for nothing, so the call changes the z-order alone.
    // Without them it would also ask for position 0, 0 and an empty size.
    SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const auto flags = desk.eventsOf(Event::What::Flags);
    ASSERT_EQ(flags.size(), 2u) << "expected a Flags event for the edit and one for the window";
    // Events keep the order of the calls: the edit's message came first, the window's second.
    EXPECT_EQ(flags[0].controlId, kEdit);
    EXPECT_EQ(flags[1].control, 0u);
    EXPECT_TRUE(desk.eventsOf(Event::What::Move).empty()) << "expected no Move for a call that moves nothing";
    const desktop::WindowState window = stateOf(dialog);
    EXPECT_FALSE(controlOf(window, kEdit).readOnly);
    EXPECT_TRUE(window.topmost);
}

TEST_F(DesktopBoundary, FocusLeavingEveryControlIsReportedOnTheWindow) {
    HWND dialog = testdesk::openDialog(testdesk::dialogTemplate(7, {testdesk::pushButton(kButton, "B")}));
    // The button must hold the focus before the events are cleared, or the list below would also
    // contain the event of its gaining it.
    SetFocus(GetDlgItem(dialog, kButton));
    desk.clearEvents();
    EnableWindow(GetDlgItem(dialog, kButton), FALSE);
    const auto focus = desk.eventsOf(Event::What::Focus);
    ASSERT_EQ(focus.size(), 1u) << "expected the disabled button's focus to go, and the window told";
    EXPECT_EQ(focus[0].window, testdesk::handleOf(dialog));
    EXPECT_EQ(focus[0].control, 0u);
    EXPECT_FALSE(controlOf(stateOf(dialog), kButton).focused);
}

TEST_F(DesktopBoundary, InputOfAPersonIsMarkedAndTheProgramsIsNot) {
    HWND dialog = testdesk::openDialog(testdesk::dialogTemplate(7, {testdesk::editField(kEdit)}));
    HWND edit = GetDlgItem(dialog, kEdit);
    desk.clearEvents();
    SetWindowTextA(edit, "by program");
    // Input calls answer with an empty string when accepted and with the reason when refused. The
    // assertion stops the test here, since a refused input would leave no second text to look at.
    ASSERT_EQ(desk.input().type(testdesk::handleOf(edit), "by person"), "");
    // The quit is arranged before the loop starts, as no line after runUntilQuit is reached until
    // that loop has ended.
    desk.thenQuit();
    testdesk::runUntilQuit();
    const auto texts = desk.eventsOf(Event::What::Text);
    // The size is asserted, not just expected, because the lines below index both entries.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "by program");
    EXPECT_FALSE(texts[0].byPerson);
    EXPECT_EQ(texts[1].text, "by person");
    EXPECT_TRUE(texts[1].byPerson);
}

// The layer converts with the units its desktop gives, so its pixels are the window's. At 7 x 15
// pixels a base unit, 200 x 120 dialog units are 350 x 225 pixels, and 10 units are 17.5 pixels
// across (18) and 18.75 down (19).
TEST_F(DesktopBoundary, GeometryIsInTheDesktopsBaseUnits) {
    // The units have to be set before the dialog opens, since its size in pixels is worked out
    // from them.
    desk.setBaseUnits({7, 15});
    HWND dialog = testdesk::openDialog(testdesk::dialogTemplate(7, {testdesk::pushButton(kButton, "B")}));
    EXPECT_EQ(stateOf(dialog).units.x, 7);
    EXPECT_EQ(stateOf(dialog).units.y, 15);

    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 350);
    EXPECT_EQ(client.bottom, 225);
    // Edges are converted one by one, x by 7 / 4 and y by 15 / 8. The far edges come out whole: 60
    // x 7 / 4 = 105 and 24 x 15 / 8 = 45.
    RECT mapped{10, 10, 60, 24};
    MapDialogRect(dialog, &mapped);
    EXPECT_EQ(mapped.left, 18);
    EXPECT_EQ(mapped.top, 19);
    EXPECT_EQ(mapped.right, 105);
    EXPECT_EQ(mapped.bottom, 45);
    // Both offsets are rounded before they are added: 18 + 18 = 36 across and 19 + 19 = 38 down.
    // Adding first would give 17.5 + 17.5 = 35 across.
    POINT corner{0, 0};
    ClientToScreen(GetDlgItem(dialog, kButton), &corner);
    EXPECT_EQ(corner.x, 36) << "expected the dialog's and the button's offsets added";
    EXPECT_EQ(corner.y, 38);

    desk.clearEvents();
    // The size given is the one the client area already has, so the window changes its place and
    // keeps its size. SWP_NOZORDER makes the null second argument ignored.
    SetWindowPos(dialog, nullptr, 70, 150, 350, 225, SWP_NOZORDER);
    EXPECT_EQ(desk.eventsOf(Event::What::Move).size(), 1u);
    RECT placed{};
    GetWindowRect(dialog, &placed);
    EXPECT_EQ(placed.left, 70) << "expected the pixels given to be the pixels the window has";
    EXPECT_EQ(placed.top, 150);
    EXPECT_EQ(placed.right - placed.left, 350);
    EXPECT_EQ(placed.bottom - placed.top, 225);
}

TEST_F(DesktopBoundary, TheOpenMenuCarriesItsPlaceInItsWindow) {
    desk.setBaseUnits({7, 15});
    HWND dialog = testdesk::openDialog(testdesk::dialogTemplate(7, {testdesk::pushButton(kButton, "B")}));
    HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCE(IDR_POPUP_MENU));
    ASSERT_NE(menu, nullptr);
    POINT at{30, 40};
    // TrackPopupMenu takes screen coordinates while the open menu reports its place within the
    // window. The point goes out converted and must come back as 30, 40.
    ClientToScreen(dialog, &at);
    std::optional<desktop::OpenMenu> open;
    // TrackPopupMenu does not return while the menu is open, so this step is queued first. It
    // copies the menu's state, which can't be read once the menu has closed, and then chooses an
    // item to end the wait.
    desk.then([&] {
        open = desk.screen().openMenu();
        EXPECT_EQ(desk.input().chooseMenu(0), "");
    });
    // The owner passed is the button, not the dialog, so the check on the window below shows that
    // a control's menu is credited to the window around it.
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_RETURNCMD, at.x, at.y, 0, GetDlgItem(dialog, kButton), nullptr);
    DestroyMenu(menu);
    ASSERT_TRUE(open.has_value()) << "expected a menu open while the program waited";
    EXPECT_EQ(open->window, testdesk::handleOf(dialog)) << "expected the menu to belong to the button's window";
    EXPECT_EQ(open->at.x, 30);
    EXPECT_EQ(open->at.y, 40);
    EXPECT_FALSE(open->items.empty());
}

// Ends the dialog on the OK command alone. Returning TRUE for WM_INITDIALOG lets the dialog
// manager place the first focus, and FALSE for the rest leaves them to its default handling.
INT_PTR endOnOk(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) EndDialog(dialog, IDOK);
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(DesktopBoundary, TheWindowOfTheOutermostModalLoopIsTheMainOneAndFinishEndsIt) {
    const DialogTemplate dialog = testdesk::dialogTemplate(7, {testdesk::pushButton(IDOK, "Quit")});
    bool main = false;
    // The flag has to be read inside the step, while the modal loop runs, because the dialog is
    // gone by the time the blocking call below returns.
    desk.then([&] {
        const desktop::Handle active = desk.screen().activeWindow();
        main = desk.screen().window(active).value_or(desktop::WindowState{}).main;
        EXPECT_EQ(desk.input().finish(active), "");
    });
    // A result of IDOK shows that finish went through the OK command, the one message on which
    // endOnOk calls EndDialog.
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &dialog, nullptr, endOnOk, 0), IDOK);
    EXPECT_TRUE(main) << "expected the dialog of the outermost modal loop to be the main window";
}

// The int's address arrives with WM_INITDIALOG and is kept in the window's user data, so that
// message must come before the first WM_COMMAND. The int must live as long as commands can arrive.
// A later command overwrites an earlier one.
INT_PTR recordCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
    if (message == WM_COMMAND) *reinterpret_cast<int*>(GetWindowLongPtrA(dialog, GWLP_USERDATA)) = LOWORD(wParam);
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(DesktopBoundary, FinishPressesTheWindowsOkUnlessAPersonCouldNot) {
    int command = 0;
    HWND dialog = testdesk::openDialog(testdesk::dialogTemplate(7, {testdesk::pushButton(IDOK, "Quit")}), nullptr,
                                       recordCommand, reinterpret_cast<LPARAM>(&command));
    // The same dialog is tried twice, disabled and then enabled, so the button's state is the one
    // thing that can explain the different answers.
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    EXPECT_EQ(desk.input().finish(testdesk::handleOf(dialog)), "the control is disabled");
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    EXPECT_EQ(desk.input().finish(testdesk::handleOf(dialog)), "");
    desk.thenQuit();
    testdesk::runUntilQuit();
    EXPECT_EQ(command, IDOK);
}

TEST_F(DesktopBoundary, MediaGoInAndOutThroughTheirOwnInterface) {
    // The sandbox maps A, B, C and Z to folders, so drive A holds a medium before the eject.
    DriveSandbox sandbox;
    DWORD error = 0;
    EXPECT_EQ(desk.media().eject('A'), "");
    EXPECT_FALSE(host::openDriveRoot('A', error).has_value()) << "expected drive A empty after the eject";
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_READY));
    // Drive B's folder goes into A, so both letters then lead to one folder and the root opened
    // for A can be compared with it.
    EXPECT_EQ(desk.media().insert('A', sandbox.folder('B')), "");
    auto root = host::openDriveRoot('A', error);
    ASSERT_TRUE(root.has_value()) << "expected drive A to hold the inserted medium, got error " << error;
    EXPECT_EQ(root->hostFolder, sandbox.folder('B'));
    EXPECT_EQ(desk.media().insert('1', sandbox.folder('B')), "no drive 1");
}

// A desktop asks before a drag ends whether the drop would be taken: only files on a mapped
// drive, only on a control that takes drops.
TEST_F(DesktopBoundary, ADropIsRefusedBeforehandForFilesOutsideEveryDriveOrOnAControlThatTakesNone) {
    DriveSandbox sandbox;
    DialogItem list = testdesk::listBox(1024, 40);
    list.exStyle |= WS_EX_ACCEPTFILES;
    HWND dialog = testdesk::openDialog(testdesk::dialogTemplate(7, {list, testdesk::pushButton(IDOK, "Quit")}));
    const std::string inside = sandbox.path('A', "ONE.TXT");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the desktop is asked about it.
    std::ofstream(inside) << "one";
    const desktop::Handle target = testdesk::handleOf(GetDlgItem(dialog, 1024));
    EXPECT_EQ(desk.screen().dropRefusal(target, {inside}), "");
    // The sandbox root lies above the drive folders, so a path directly in it belongs to no drive.
    // The file is never created: the refusal rests on the path.
    EXPECT_EQ(desk.screen().dropRefusal(target, {sandbox.root + "/outside.txt"}),
              "no drive holds " + sandbox.root + "/outside.txt");
    // The file is the one accepted above, which leaves the button, without the drop style, as the
    // sole ground for refusal.
    EXPECT_EQ(desk.screen().dropRefusal(testdesk::handleOf(GetDlgItem(dialog, IDOK)), {inside}),
              "the control takes no dropped files");
    DestroyWindow(dialog);
}

// Counts ticks through the pointer kept in the user data. The comparison is with exactly 3, so a
// fourth tick would not post a second quit.
INT_PTR quitOnThirdTick(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
    if (message == WM_TIMER && ++*reinterpret_cast<int*>(GetWindowLongPtrA(dialog, GWLP_USERDATA)) == 3)
        PostQuitMessage(0);
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Left without input, the minimal desktop lets time run on to each timer, as a dummy driver would.
TEST(MinimalDesktop, WithNoStepsLeftTimeRunsToTheNextTimer) {
    desktop::minimal::MinimalDesktop desk;
    win32::attachDesktop(desk);
    int ticks = 0;
    HWND dialog = testdesk::openDialog(testdesk::dialogTemplate(7, {}), nullptr, quitOnThirdTick,
                                       reinterpret_cast<LPARAM>(&ticks));
    // The timer repeats every 250 ms, giving ticks at 250, 500 and 750 on the desktop's own clock.
    // The test need not wait that long in real time.
    SetTimer(dialog, 1, 250, nullptr);
    testdesk::runUntilQuit();
    // The dialog is destroyed while its desktop is still attached, and only then is the desktop
    // detached.
    DestroyWindow(dialog);
    win32::detachDesktop(desk);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(desk.now(), 750u) << "expected the clock at the third tick";
    EXPECT_EQ(desk.eventsOf(Event::What::TimerTick).size(), 3u);
}

}  // namespace

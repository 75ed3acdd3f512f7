// The window desktop as a desktop user meets it: the real program on an X server (Xvfb) under
// a real window manager (openbox), driven by real mouse clicks and keys (xdotool), checked
// through the window system (xprop, xwininfo, wmctrl) and through the program's own dump.
//
// Each test starts its own X server on a free display and stops it, its window manager and the
// program by process id. Waiting on a real server takes real time: every wait polls with a
// bounded timeout, a watchdog against a hang, never a measure of speed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/resources/icon_image.h"
#include "tests/scenario.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kWatchdog = 15s;
constexpr auto kStartWatchdog = 60s;  // a loaded machine starts a server, a window manager or a program slowly

// The tool's full path, or "" when it is not installed.
std::string pathOf(const std::string& tool) {
    for (const char* folder : {"/usr/local/bin", "/usr/bin", "/bin"}) {
        const std::string path = std::string(folder) + "/" + tool;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool alive(int pid) { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }

void stop(int& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// Polls until the condition holds or the watchdog runs out.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = kWatchdog) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(30ms);
    }
}

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

// One top-level X window as xwininfo lists it.
struct XWindow {
    std::string id;
    std::string name;
    ScreenRect place;  // absolute
};

// Xvfb with openbox on a display of its own, the program on it.
class RealDesktop : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "wmctrl"})
            if (pathOf(tool).empty()) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
        std::string why;
        if (!startServer(why)) GTEST_SKIP() << "no X server could start: " << why;
        openbox_ =
            scenario::startProcess({pathOf("openbox"), "--sm-disable"}, xEnvironment(), "", root() + "/openbox.err");
        if (!eventually([&] { return tool({"wmctrl", "-m"}).find("Openbox") != std::string::npos; }, kStartWatchdog))
            GTEST_SKIP() << "openbox did not start on " << display_;
    }

    void TearDown() override {
        stop(program_);
        stop(openbox_);
        stop(server_);
    }

    const std::string& root() const { return drives_.root(); }

    std::vector<std::string> xEnvironment() const {
        return drives_.environment({"DISPLAY=" + display_, "TANDREL_BEEP_WAV=" + root() + "/tones.wav"});
    }

    // A free display in :90 to :199, taken by starting a server on it; another run that took it
    // first makes this server fail, and the next number is tried.
    bool startServer(std::string& why) {
        const int first = 90 + static_cast<int>(::getpid() % 110);
        for (int step = 0; step < 110; ++step) {
            const int number = 90 + (first - 90 + step) % 110;
            if (exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
            display_ = ":" + std::to_string(number);
            server_ =
                scenario::startProcess({pathOf("Xvfb"), display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                                       drives_.environment(), "", root() + "/xvfb.err");
            // The display is this test's once its lock file names this server; a server that
            // lost the number to another run ends at once.
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const auto ours = [&] { return std::atoi(scenario::slurp(lock).c_str()) == server_; };
            eventually(
                [&] {
                    return !alive(server_) || (ours() && toolStatus({"xprop", "-root"}) == 0);
                },
                kStartWatchdog);
            if (alive(server_) && ours() && toolStatus({"xprop", "-root"}) == 0) return true;
            stop(server_);
        }
        why = "every display from :90 to :199 is taken or Xvfb fails (" + scenario::slurp(root() + "/xvfb.err") + ")";
        return false;
    }

    int toolStatus(const std::vector<std::string>& args) {
        std::vector<std::string> full = args;
        full[0] = pathOf(full[0]);
        return scenario::waitForExit(scenario::startProcess(full, xEnvironment(), "", ""));
    }

    // Runs an X tool on the test's display and gives its standard output.
    std::string tool(const std::vector<std::string>& args) {
        std::vector<std::string> full = args;
        full[0] = pathOf(full[0]);
        const std::string out = root() + "/tool.out";
        scenario::waitForExit(scenario::startProcess(full, xEnvironment(), out, ""));
        return scenario::slurp(out);
    }

    // Starts the program with a script that gives no input, so only the person drives it.
    void startProgram() {
        std::ofstream(root() + "/none.txt") << "";
        std::vector<std::string> args = {TANDREL_BINARY, "--script", root() + "/none.txt"};
        for (const auto& arg : drives_.driveArguments()) args.push_back(arg);
        std::vector<std::string> env = xEnvironment();
        env.push_back("TANDREL_QT_DUMP_ON_SIGNAL=1");
        env.push_back("TANDREL_QT_GEOMETRY=" + root() + "/geometry.txt");
        program_ = scenario::startProcess(args, env, root() + "/out.txt", root() + "/err.txt");
        ASSERT_TRUE(eventually([&] { return windowNamed("Tandrel").has_value(); }, kStartWatchdog))
            << "the main window never appeared; errors:\n"
            << scenario::slurp(root() + "/err.txt") << "windows:\n"
            << tool({"xwininfo", "-root", "-tree"}) << "window manager: " << tool({"wmctrl", "-m"})
            << scenario::slurp(root() + "/openbox.err");
        ASSERT_TRUE(eventually([&] { return dump().find("window 102") != std::string::npos; }));
    }

    // The program's dump, taken now: the state of every window as the layer holds it.
    std::string dump() {
        const std::string out = root() + "/out.txt";
        const auto count = [&] {
            const std::string text = scenario::slurp(out);
            std::size_t n = 0;
            for (std::size_t at = text.find("dump-end"); at != std::string::npos; at = text.find("dump-end", at + 1))
                ++n;
            return n;
        };
        const std::size_t before = count();
        if (!alive(program_)) return "";
        ::kill(program_, SIGUSR1);
        if (!eventually([&] { return count() > before; })) return "";
        const std::string text = scenario::slurp(out);
        const std::size_t begin = text.rfind("dump-begin");
        return text.substr(begin, text.rfind("dump-end") - begin);
    }

    // A line of the last dump that starts with the text (after its indent), or "".
    std::string dumpLine(const std::string& start) {
        std::istringstream lines(dump());
        for (std::string line; std::getline(lines, line);) {
            const std::size_t text = line.find_first_not_of(' ');
            if (text != std::string::npos && line.compare(text, start.size(), start) == 0) return line.substr(text);
        }
        return "";
    }

    bool dumpHas(const std::string& start, const std::string& part) {
        return dumpLine(start).find(part) != std::string::npos;
    }

    // Where a control (or, with id -2, the window's client area) of a window stands on the
    // screen, as the program put it; read right after a dump.
    std::optional<ScreenRect> placeOf(const std::string& window, int id = -2) {
        if (dump().empty()) return std::nullopt;
        std::istringstream lines(scenario::slurp(root() + "/geometry.txt"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string kind, name;
            words >> kind >> name;
            ScreenRect rect;
            if (kind == "window" && name == window && id == -2) {
                words >> rect.x >> rect.y >> rect.width >> rect.height;
                return rect;
            }
            int found = 0;
            if (kind == "place" && name == window && (words >> found) && found == id) {
                words >> rect.x >> rect.y >> rect.width >> rect.height;
                return rect;
            }
        }
        return std::nullopt;
    }

    // Every top-level window of the program that the server shows, with its absolute place.
    std::vector<XWindow> programWindows() {
        std::vector<XWindow> windows;
        std::istringstream lines(tool({"xwininfo", "-root", "-tree"}));
        for (std::string line; std::getline(lines, line);) {
            if (line.find("(\"tandrel\" \"tandrel\")") == std::string::npos) continue;
            std::istringstream words(line);
            XWindow window;
            words >> window.id;
            const std::size_t open = line.find('"'), close = line.find("\":", open + 1);
            window.name = line.substr(open + 1, close - open - 1);
            const std::size_t size = line.find(")  ") + 3;
            std::sscanf(line.c_str() + size, "%dx%d", &window.place.width, &window.place.height);
            const std::size_t absolute = line.rfind(" +");
            std::sscanf(line.c_str() + absolute, " +%d+%d", &window.place.x, &window.place.y);
            if (tool({"xwininfo", "-id", window.id}).find("IsViewable") != std::string::npos) windows.push_back(window);
        }
        return windows;
    }

    std::optional<XWindow> windowNamed(const std::string& name) {
        for (const XWindow& window : programWindows())
            if (window.name == name) return window;
        return std::nullopt;
    }

    // The X window that shows the layer's window of that name (its client area where the
    // program says it put it).
    std::optional<XWindow> windowOf(const std::string& layerName) {
        const auto place = placeOf(layerName);
        if (!place) return std::nullopt;
        for (const XWindow& window : programWindows())
            if (window.place.x == place->x && window.place.y == place->y && window.place.width == place->width &&
                window.place.height == place->height)
                return window;
        return std::nullopt;
    }

    // A pop-up menu of the program: a shown window the window manager does not manage.
    std::optional<XWindow> openMenu() {
        for (const XWindow& window : programWindows())
            if (tool({"xwininfo", "-id", window.id}).find("Override Redirect State: yes") != std::string::npos)
                return window;
        return std::nullopt;
    }

    std::string property(const XWindow& window, const std::string& name) {
        return tool({"xprop", "-id", window.id, name});
    }

    // Whether the window manager stacks one window above the other (both must be listed).
    bool stackedAbove(const XWindow& upper, const XWindow& lower) {
        const std::string list = tool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
        std::vector<unsigned long> order;
        std::istringstream ids(list.substr(list.find('#') + 1));
        for (std::string id; std::getline(ids, id, ',');) order.push_back(std::stoul(id, nullptr, 16));
        const auto at = [&](const XWindow& window) {
            return std::find(order.begin(), order.end(), std::stoul(window.id, nullptr, 16));
        };
        return at(upper) != order.end() && at(lower) != order.end() && at(upper) > at(lower);
    }

    void click(int x, int y, const std::string& button = "1") {
        tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", button});
    }
    void click(const ScreenRect& place, const std::string& button = "1") {
        click(place.centreX(), place.centreY(), button);
    }
    void clickControl(const std::string& window, int id) {
        const auto place = placeOf(window, id);
        ASSERT_TRUE(place.has_value()) << "control " << window << ":" << id << " is not on the screen";
        click(*place);
    }
    void key(const std::string& keys) { tool({"xdotool", "key", keys}); }

    // "Delete Disk" / "A:\\" chosen from the log's pop-up menu with the keyboard; true once
    // its Yes/No box is shown.
    bool askToEmptyDriveA() {
        const auto log = placeOf("102", 1024);
        if (!log) return false;
        click(*log, "3");
        if (!eventually([&] { return openMenu().has_value(); })) return false;
        key("Up");
        key("Right");
        key("Return");
        return eventually([&] { return windowOf("box").has_value(); });
    }

    // The same, answered Yes by its mnemonic; true once the emptying has finished.
    bool emptyDriveA() {
        if (!askToEmptyDriveA()) return false;
        key("y");
        return eventually([&] { return contains(dump(), "\"Finished ! \""); });
    }

    scenario::Drives drives_;
    std::string display_;
    int server_ = -1, openbox_ = -1, program_ = -1;
};

TEST_F(RealDesktop, EveryControlOfTheMainWindowTakesARealClick) {
    drives_.write('A', "ONE.TXT", "one");
    drives_.write('A', "TWO.TXT", "two");
    startProgram();
    // The two controls inside the frame, and the other options.
    for (int id : {1048, 1043, 1044, 1041, 1049}) {
        const std::string name = "control 102:" + std::to_string(id);
        const std::string before = dumpLine(name);
        clickControl("102", id);
        ASSERT_TRUE(eventually([&] { return dumpLine(name) != before; }))
            << "expected a click to change check box " << id << ", it stayed: " << before;
    }
    for (int id : {1043, 1044, 1041, 1049}) clickControl("102", id);  // back to Beep only, Seek for next disk set
    ASSERT_TRUE(
        eventually([&] { return dumpHas("control 102:1049", "check=0") && dumpHas("control 102:1043", "check=1"); }));

    clickControl("102", 1027);  // Copy from disk
    EXPECT_TRUE(eventually([&] { return contains(dump(), "End Of Reading"); })) << dump();
    EXPECT_EQ(drives_.read('C', "CopyTemp/TWO.TXT"), "two");
    // A click on the log's first line selects it.
    const auto log = placeOf("102", 1024);
    ASSERT_TRUE(log.has_value());
    click(log->x + log->width / 3, log->y + 6);
    EXPECT_TRUE(eventually([&] { return dumpHas("control 102:1024", "sel=0"); })) << dumpLine("control 102:1024");

    // Cancel, clicked while nothing runs, stops the next emptying after its first file.
    clickControl("102", 2);
    ASSERT_TRUE(emptyDriveA()) << dump();
    EXPECT_TRUE(contains(dump(), "\" *** User Cancel ***\"")) << dump();
    EXPECT_EQ(drives_.list('A').size(), 1u) << "expected one of the two files to be deleted";

    clickControl("102", 1000);  // the disk path: typed into
    key("ctrl+a");
    tool({"xdotool", "type", "--delay", "20", "b:\\"});
    EXPECT_TRUE(eventually([&] { return dumpHas("control 102:1000", "\"b:\\\\\""); })) << dumpLine("control 102:1000");

    clickControl("102", 1030);  // "..."
    EXPECT_TRUE(eventually([&] { return dumpHas("window 131", "visible=1"); })) << dump();
    key("Escape");
    EXPECT_TRUE(eventually([&] { return !contains(dump(), "window 131"); })) << dump();

    clickControl("102", 1019);  // Copy To Disk, onto the disk path typed above
    EXPECT_TRUE(eventually([&] { return drives_.exists('B', "TWO.TXT"); })) << dump();

    clickControl("102", 1);  // Quit
    EXPECT_TRUE(eventually([&] { return !alive(program_); })) << "expected Quit to end the program";
}

TEST_F(RealDesktop, MultipleCopyInTheFrameStartsASessionWithThePromptAboveAndOutOfTheTaskBar) {
    drives_.write('C', "CopyTemp/F1.TXT", "file");
    startProgram();
    clickControl("102", 1048);  // Seek for next disk
    clickControl("102", 1042);  // Multiple Copy
    ASSERT_TRUE(eventually([&] { return windowOf("133").has_value(); })) << "the prompt never showed: " << dump();
    const XWindow prompt = *windowOf("133");
    const std::string states = property(prompt, "_NET_WM_STATE");
    EXPECT_TRUE(contains(states, "_NET_WM_STATE_ABOVE")) << states;
    EXPECT_TRUE(contains(states, "_NET_WM_STATE_SKIP_TASKBAR")) << states;
    EXPECT_TRUE(contains(property(prompt, "_NET_WM_WINDOW_TYPE"), "UTILITY"));
    // Window buttons: none asked for, the window can only be moved.
    EXPECT_TRUE(contains(property(prompt, "_MOTIF_WM_HINTS"), "0x3, 0x4, 0xa")) << property(prompt, "_MOTIF_WM_HINTS");
    // At the screen's top left: its frame starts at 0,0.
    const std::string extents = property(prompt, "_NET_FRAME_EXTENTS");
    int left = -1, right = -1, top = -1;
    std::sscanf(extents.c_str() + extents.find('=') + 1, " %d, %d, %d", &left, &right, &top);
    EXPECT_EQ(prompt.place.x, left) << extents;
    EXPECT_EQ(prompt.place.y, top) << extents;

    // A click on the main window leaves the prompt above it.
    clickControl("102", 1024);
    const auto main = windowOf("102");
    ASSERT_TRUE(main.has_value());
    EXPECT_TRUE(eventually([&] { return stackedAbove(prompt, *main); }))
        << tool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    EXPECT_TRUE(contains(property(prompt, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));

    // Minimised by the window manager all the same, it comes back; its close stops the session.
    tool({"xdotool", "windowminimize", "--sync", prompt.id});
    EXPECT_TRUE(eventually([&] {
        const std::string state = property(prompt, "WM_STATE");
        return contains(state, "Normal") && windowOf("133").has_value();
    })) << property(prompt, "WM_STATE");
    tool({"wmctrl", "-i", "-c", prompt.id});
    EXPECT_TRUE(eventually([&] { return dumpHas("window 133", "visible=0"); })) << dump();
}

TEST_F(RealDesktop, KeysInThePromptGoToThePrompt) {
    drives_.write('C', "CopyTemp/F1.TXT", "file");
    drives_.write('A', "ONE.TXT", "one");
    drives_.write('A', "TWO.TXT", "two");
    startProgram();
    clickControl("102", 1048);
    clickControl("102", 1042);
    ASSERT_TRUE(eventually([&] { return windowOf("133").has_value(); })) << dump();
    const auto status = placeOf("133", 1047);
    ASSERT_TRUE(status.has_value());

    // Enter hides the prompt until the next tick, which shows it again.
    click(*status);
    key("Return");
    EXPECT_TRUE(eventually([&] { return dumpHas("window 133", "visible=0"); })) << dump();
    EXPECT_TRUE(eventually([&] { return dumpHas("window 133", "visible=1"); }))
        << "expected the next tick to show it again";

    // Escape stops the session at the next tick; the main window's cancel is not touched.
    click(*status);
    key("Escape");
    ASSERT_TRUE(eventually([&] { return dumpHas("window 133", "visible=0"); })) << dump();
    const std::string stopped = dumpLine("control 133:1047");
    std::this_thread::sleep_for(2500ms);  // two more ticks' worth: nothing may happen in them
    EXPECT_TRUE(dumpHas("window 133", "visible=0")) << "expected the stopped session to keep the prompt hidden";
    EXPECT_EQ(dumpLine("control 133:1047"), stopped) << "expected the countdown to have stopped";
    EXPECT_FALSE(contains(dump(), "Copying Cancelled"));
    // No cancel request of the main window is pending: emptying drive A runs to its end.
    ASSERT_TRUE(emptyDriveA()) << dump();
    EXPECT_FALSE(contains(dump(), "User Cancel")) << dump();
    EXPECT_TRUE(drives_.list('A').empty());
}

TEST_F(RealDesktop, DialogsAndBoxesBelongToTheirOwnerAndTakeTheirKeys) {
    drives_.write('A', "ONE.TXT", "one");
    startProgram();
    const auto main = windowOf("102");
    ASSERT_TRUE(main.has_value());

    // A Yes/No box from the pop-up menu: Tab moves to No, Enter presses it.
    ASSERT_TRUE(askToEmptyDriveA()) << dump();
    const XWindow box = *windowOf("box");
    EXPECT_TRUE(contains(property(box, "WM_TRANSIENT_FOR"), main->id.substr(2))) << property(box, "WM_TRANSIENT_FOR");
    const std::string states = property(box, "_NET_WM_STATE");
    EXPECT_TRUE(contains(states, "_NET_WM_STATE_MODAL")) << states;
    EXPECT_TRUE(contains(states, "_NET_WM_STATE_SKIP_TASKBAR")) << states;
    EXPECT_FALSE(contains(states, "_NET_WM_STATE_ABOVE")) << states;
    EXPECT_NEAR(box.place.centreX(), main->place.centreX(), 2);
    EXPECT_NEAR(box.place.centreY(), main->place.centreY(), 2);
    // A click on the greyed main window leaves the box above it.
    click(main->place.x + 10, main->place.y + 10);
    EXPECT_TRUE(eventually([&] { return stackedAbove(box, *main); }))
        << tool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    key("Tab");
    key("Return");
    ASSERT_TRUE(eventually([&] { return !contains(dump(), "window box"); })) << dump();
    EXPECT_TRUE(drives_.exists('A', "ONE.TXT")) << "expected No, the focused button, to be pressed";

    // The same box answered by its mnemonic.
    ASSERT_TRUE(emptyDriveA()) << dump();
    EXPECT_FALSE(drives_.exists('A', "ONE.TXT")) << dump();

    // The About box through the program's own system-menu key, and the open-directory dialog.
    clickControl("102", 1024);
    key("alt+minus");
    ASSERT_TRUE(eventually([&] { return openMenu().has_value(); }));
    const XWindow menu = *openMenu();
    EXPECT_EQ(menu.place.x, main->place.x) << "expected the system menu at the window's top left";
    EXPECT_EQ(menu.place.y, main->place.y);
    key("a");
    ASSERT_TRUE(eventually([&] { return windowOf("100").has_value(); })) << dump();
    const XWindow about = *windowOf("100");
    EXPECT_TRUE(contains(property(about, "WM_TRANSIENT_FOR"), main->id.substr(2)));
    EXPECT_TRUE(contains(property(about, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
    EXPECT_NEAR(about.place.centreX(), main->place.centreX(), 2);
    key("Return");
    ASSERT_TRUE(eventually([&] { return !contains(dump(), "window 100"); })) << dump();

    clickControl("102", 1030);
    ASSERT_TRUE(eventually([&] { return windowOf("131").has_value(); })) << dump();
    const XWindow directory = *windowOf("131");
    EXPECT_TRUE(contains(property(directory, "WM_TRANSIENT_FOR"), main->id.substr(2)));
    EXPECT_TRUE(contains(property(directory, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
    EXPECT_FALSE(contains(property(*main, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
}

TEST_F(RealDesktop, InputGivenWhileTheProgramDoesNotPumpIsDeliveredWhenItNextTakesInput) {
    startProgram();
    const auto beep = placeOf("102", 1043), verify = placeOf("102", 1044), path = placeOf("102", 1000);
    ASSERT_TRUE(beep && verify && path);
    // Stopped, the program takes nothing, as during a long silent stretch of an operation.
    ASSERT_EQ(::kill(program_, SIGSTOP), 0);
    click(*beep);
    click(*verify);
    click(*path);
    key("ctrl+a");
    tool({"xdotool", "type", "--delay", "20", "b:\\x"});
    ASSERT_EQ(::kill(program_, SIGCONT), 0);
    EXPECT_TRUE(eventually([&] {
        return dumpHas("control 102:1043", "check=0") && dumpHas("control 102:1044", "check=1") &&
               dumpHas("control 102:1000", "\"b:\\\\x\"");
    })) << dump();
}

TEST_F(RealDesktop, TheKeyboardOpensThePopUpAtTheClientAreasTopLeftPlusFive) {
    startProgram();
    const auto main = windowOf("102");
    ASSERT_TRUE(main.has_value());
    for (const char* keys : {"shift+F10", "Menu"}) {
        clickControl("102", 1024);
        key(keys);
        ASSERT_TRUE(eventually([&] { return openMenu().has_value(); })) << keys << " opened no menu";
        const XWindow menu = *openMenu();
        EXPECT_EQ(menu.place.x, main->place.x + 5) << keys;
        EXPECT_EQ(menu.place.y, main->place.y + 5) << keys;
        key("Escape");
        ASSERT_TRUE(eventually([&] { return !openMenu().has_value(); }));
    }
}

TEST_F(RealDesktop, TheWindowIconIsTheProgramsIcon) {
    startProgram();
    const auto main = windowOf("102");
    ASSERT_TRUE(main.has_value());
    const std::string file = scenario::slurp(std::string(TANDREL_SOURCE_DIR) + "/res/tandrel.ico");
    const auto icon = win32::readIcon(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    ASSERT_TRUE(icon.has_value());
    const std::string text = tool({"xprop", "-id", main->id, "-notype", "32c", "_NET_WM_ICON"});
    std::vector<unsigned long> values;
    std::istringstream numbers(text.substr(text.find('=') + 1));
    for (std::string number; std::getline(numbers, number, ',');) values.push_back(std::stoul(number));
    bool found = false;
    for (std::size_t at = 0; at + 2 <= values.size() && !found;) {
        const auto width = static_cast<int>(values[at]), height = static_cast<int>(values[at + 1]);
        const std::size_t pixels = static_cast<std::size_t>(width) * height;
        if (width == icon->width && height == icon->height && at + 2 + pixels <= values.size()) {
            int same = 0, opaque = 0;
            for (std::size_t i = 0; i < pixels; ++i) {
                const std::uint8_t* rgba = &icon->rgba[i * 4];
                if (rgba[3] != 255) continue;
                ++opaque;
                const unsigned long argb = 0xFF000000ul | (rgba[0] << 16) | (rgba[1] << 8) | rgba[2];
                if (values[at + 2 + i] == argb) ++same;
            }
            found = opaque > 0 && same == opaque;
        }
        at += 2 + pixels;
    }
    EXPECT_TRUE(found) << "expected the window icon to hold the " << icon->width << "x" << icon->height
                       << " picture of the program's icon; _NET_WM_ICON starts: " << text.substr(0, 120);
}

}  // namespace

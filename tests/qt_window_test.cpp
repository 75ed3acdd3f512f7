// The window desktop run as a person's program under Qt's offscreen platform: layout,
// input through a script, drops, message boxes, the screenshot and the tones.
#include <QImage>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/win32/resources/avi.h"
#include "tests/scenario.h"

namespace {

// One control's line in the geometry dump, in pixels. The field need is the width its caption
// takes, to be compared with width.
struct Placed {
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
    int need = 0;
};

// What one run left behind. The defaults stand when the program wrote nothing: unitX stays 0 and
// controls stays empty, so tests can tell an absent dump from a wrong one.
struct WindowRun {
    int status = -1;
    std::string out, errors;
    int unitX = 0, unitY = 0;
    std::map<int, Placed> controls;  // the last of the unnamed statics is kept under -1
    std::vector<std::string> log;
    std::string screenshot;
    std::string wav;
};

// Runs the program with the window desktop, a script and a screenshot.
WindowRun runWindow(const scenario::Drives& drives, const std::string& script, bool display = true,
                    bool scriptOnStandardInput = false) {
    const std::string& root = drives.root();
    WindowRun run;
    run.screenshot = root + "/shot.png";
    const std::string geometry = root + "/geometry.txt", wav = root + "/tones.wav",
                      scriptFile = root + "/window-script.txt";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(scriptFile) << script;
    // The timeout command stops a hung program after 60 seconds and then returns a status other
    // than 0, so the test fails instead of blocking the whole suite.
    std::vector<std::string> args = {
        "/usr/bin/timeout", "60",          TANDREL_BINARY, "--script", scriptOnStandardInput ? "-" : scriptFile,
        "--screenshot",     run.screenshot};
    for (const auto& arg : drives.driveArguments()) args.push_back(arg);
    std::vector<std::string> extra = {"TANDREL_QT_GEOMETRY=" + geometry, "TANDREL_BEEP_WAV=" + wav};
    // The offscreen platform draws into memory and needs no display. The test of a start without a
    // display leaves this out.
    if (display) extra.push_back("QT_QPA_PLATFORM=offscreen");
    const std::string outFile = root + "/window-out.txt", errFile = root + "/window-err.txt";
    // Waits for the program to end before any of its files are read below. For a script on
    // standard input, the argument is a dash and the script file is passed here as the input.
    run.status = scenario::waitForExit(scenario::startProcess(args, drives.environment(extra), outFile, errFile,
                                                              scriptOnStandardInput ? scriptFile : ""));
    run.out = scenario::slurp(outFile);
    run.errors = scenario::slurp(errFile);
    run.wav = scenario::slurp(wav);
    std::istringstream lines(scenario::slurp(geometry));
    // The dump has three kinds of line: "units" with the two base units, "line" with an id and a
    // log text, and otherwise a control's id followed by its four measures, its visibility and its
    // caption's width.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "units") {
            words >> run.unitX >> run.unitY;
        } else if (first == "line") {
            std::string id;
            words >> id;
            // Takes the text by position, because reading it word by word would lose its spacing.
            // With the id 1024 the text starts at 5 + 4 + 1 = 10.
            const std::size_t start = std::string("line ").size() + id.size() + 1;
            // An empty log line may end right after the id, where substr would be asked to start
            // past the end and throw. It is kept as an empty entry so the log keeps its line
            // count.
            run.log.push_back(line.size() > start ? line.substr(start) : "");
        } else {
            Placed placed;
            int visible = 0;
            words >> placed.x >> placed.y >> placed.width >> placed.height >> visible >> placed.need;
            placed.visible = visible != 0;
            // The first word must be a number here, or std::stoi throws. A later line with the
            // same id replaces the earlier one.
            run.controls[std::stoi(first)] = placed;
        }
    }
    return run;
}

// Compares whole lines, so a longer line that merely contains the wanted text does not count.
bool hasLine(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// The dialog font, DejaVu Sans at 8 points (scripts/setup.sh installs it), measures 7 x 13 pixels
// a base unit under the offscreen platform; the figures below are worked out by hand for those.
constexpr int kFontUnitX = 7, kFontUnitY = 13;

// Empty when the run measured the installed font's base units; else why its figures cannot hold.
std::string otherFontThan(const WindowRun& run) {
    if (run.unitX == kFontUnitX && run.unitY == kFontUnitY) return {};
    return "the figures are for base units " + std::to_string(kFontUnitX) + "x" + std::to_string(kFontUnitY) +
           ", this machine's font gives " + std::to_string(run.unitX) + "x" + std::to_string(run.unitY);
}

// An expected place in pixels, worked out for the font units above.
struct PixelPlace {
    int id, x, y, width, height;
};

TEST(QtWindow, PlacesEveryControlAtItsDialogUnitsInTheFontsBaseUnits) {
    scenario::Drives drives;
    const WindowRun run = runWindow(drives, "");
    ASSERT_EQ(run.status, 0) << run.errors;
    // Comes before the font check, so a run without a dump fails instead of being skipped as
    // another font.
    ASSERT_GT(run.unitX, 0) << "no base units in the geometry dump";
    if (const std::string why = otherFontThan(run); !why.empty()) GTEST_SKIP() << why;
    // The template's dialog units times 7/4 across and 13/8 down, halves rounded up: the disk
    // path field at 43,7 138x14 is at 75.25,11.375 241.5x22.75, so 75,11 242x23.
    const std::vector<PixelPlace> places = {
        {1000, 75, 11, 242, 23},  {1027, 383, 31, 96, 23},   {1049, 12, 68, 159, 16},  {1024, 12, 120, 473, 141},
        {1014, 14, 270, 270, 15}, {1051, 382, 268, 109, 26}, {1048, 247, 94, 121, 16}, {1, 383, 5, 96, 23},
    };
    for (const PixelPlace& place : places) {
        // Ends the test with the control's id, where at() below would throw without naming it.
        ASSERT_TRUE(run.controls.count(place.id)) << "control " << place.id << " missing";
        const Placed& got = run.controls.at(place.id);
        EXPECT_TRUE(got.x == place.x && got.y == place.y && got.width == place.width && got.height == place.height)
            << "control " << place.id << ": expected " << place.x << "," << place.y << " " << place.width << "x"
            << place.height << ", got " << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
}

TEST(QtWindow, ShowsEveryCaptionWholeAndHidesTheIterationOptions) {
    scenario::Drives drives;
    const WindowRun run = runWindow(drives, "");
    ASSERT_EQ(run.status, 0) << run.errors;
    // Without this the loop below would pass on an empty map, having checked nothing.
    ASSERT_FALSE(run.controls.empty()) << "no geometry dump";
    for (const auto& [id, placed] : run.controls)
        EXPECT_LE(placed.need, placed.width)
            << "control " << id << ": expected its caption to fit " << placed.width << " px, it takes " << placed.need;
    for (int hidden : {1016, 1017, 1018, 1021}) {
        ASSERT_TRUE(run.controls.count(hidden)) << "control " << hidden << " missing";
        EXPECT_FALSE(run.controls.at(hidden).visible) << "expected iteration option " << hidden << " hidden";
    }
    // A control that must be visible shows that the flag is really read, and not false for all of
    // them.
    EXPECT_TRUE(run.controls.at(1027).visible);
}

TEST(QtWindow, CopyFromDiskClickedFillsTheLog) {
    scenario::Drives drives;
    drives.write('A', "README.TXT", "read me");
    // The clicked control starts the copy from drive A. The copied file is looked for in CopyTemp
    // on drive C, so the test checks the result as well as the log.
    const WindowRun run = runWindow(drives, "click 1027\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(hasLine(run.log, "Reading ... a:\\README.TXT")) << "log:\n" << ::testing::PrintToString(run.log);
    EXPECT_TRUE(hasLine(run.log, "End Of Reading")) << "log:\n" << ::testing::PrintToString(run.log);
    EXPECT_EQ(drives.read('C', "CopyTemp/README.TXT"), "read me");
}

TEST(QtWindow, TakesItsScriptFromStandardInputWithADash) {
    scenario::Drives drives;
    drives.write('A', "README.TXT", "read me");
    // The same script as in the test before, now redirected to the program's standard input.
    const WindowRun run = runWindow(drives, "click 1027\n", true, true);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(hasLine(run.log, "End Of Reading")) << "log:\n" << ::testing::PrintToString(run.log);
}

TEST(QtWindow, TheReadingToneReachesTheWavFileWithItsLengthAndPitch) {
    scenario::Drives drives;
    drives.write('A', "README.TXT", "read me");
    const WindowRun run = runWindow(drives, "click 1027\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_GE(run.wav.size(), 44u) << "no WAV file written";
    EXPECT_EQ(run.wav.substr(0, 4), "RIFF");
    // What follows the 44-byte header is 16-bit samples, two bytes apiece.
    const std::size_t samples = (run.wav.size() - 44) / 2;
    EXPECT_EQ(samples, 4410u) << "expected 100 ms at 44100 Hz, got " << samples << " samples";
    int changes = 0;
    // The sign of a little-endian sample sits in its second byte. The first sample has it at 45
    // and the second at 47, so at starts at 46 and compares at - 1 with at + 1.
    for (std::size_t at = 46; at + 1 < run.wav.size(); at += 2) {
        const bool before = static_cast<signed char>(run.wav[at - 1]) < 0,
                   now = static_cast<signed char>(run.wav[at + 1]) < 0;
        if (before != now) ++changes;
    }
    // 880 periods a second for 0.1 seconds make 88 periods with two changes in each, 176 in all.
    EXPECT_NEAR(changes, 176, 1) << "expected 880 Hz for 100 ms";
}

TEST(QtWindow, AMessageBoxCanBeAnsweredAndTheWindowQuitAfterwards) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/NOTE.TXT", "note");
    // After C++ unescaping the script holds the path with two backslashes inside quotes. The order
    // matters: the path is typed before the click that uses it, and the answer follows the click
    // that brings up the box.
    const WindowRun run = runWindow(drives, "type 1000 \"z:\\\\\"\nclick 1019\nanswer \"Cancel\"\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    // These two checks rule out that the file is absent merely because a script step was turned
    // down.
    EXPECT_EQ(run.out.find("refused"), std::string::npos) << run.out;
    EXPECT_EQ(run.errors.find("could not be clicked"), std::string::npos) << run.errors;
    EXPECT_FALSE(drives.exists('Z', "NOTE.TXT")) << "expected the cancelled copy to write nothing";
}

TEST(QtWindow, TakesADropOnTheLogAndRefusesOneElsewhere) {
    scenario::Drives drives;
    drives.write('A', "DROPPED.TXT", "dropped");
    drives.write('A', "REFUSED.TXT", "refused");
    const std::string dropped = drives.folder('A') + "/DROPPED.TXT", refused = drives.folder('A') + "/REFUSED.TXT";
    // Both drops go through one run, so the accepted one shows that dropping works and the refusal
    // depends on the control it lands on.
    const WindowRun run = runWindow(drives, "drop 1024 \"" + dropped + "\"\ndrop 1000 \"" + refused + "\"\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(drives.exists('C', "CopyTemp/DROPPED.TXT"));
    EXPECT_FALSE(drives.exists('C', "CopyTemp/REFUSED.TXT"));
    EXPECT_NE(run.out.find("refused drop 1000"), std::string::npos) << "expected the edit to refuse the drop, got:\n"
                                                                    << run.out;
    EXPECT_FALSE(run.log.empty()) << "expected the drop to be logged";
}

TEST(QtWindow, WritesAScreenshotOfTheMainWindowThatIsNotBlank) {
    scenario::Drives drives;
    const WindowRun run = runWindow(drives, "");
    ASSERT_EQ(run.status, 0) << run.errors;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(run.screenshot), "PNG")) << "no readable PNG at " << run.screenshot;
    std::set<QRgb> colours;
    // Looks at one pixel in nine to save time: 165 x 99 points on an image of 495 x 296.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 10u) << "expected a drawn window, got " << colours.size() << " colours";
    // The colour count holds with any font, so it comes first. Only the exact size below depends
    // on the base units.
    if (const std::string why = otherFontThan(run); !why.empty()) GTEST_SKIP() << why;
    // The dialog's 283 x 182 units: 495.25 x 295.75 pixels.
    EXPECT_EQ(image.width(), 495);
    EXPECT_EQ(image.height(), 296);
}

// A read long enough for the clip to move on stops on the clip's first frame, not where it was.
TEST(QtWindow, TheBusyClipStopsOnItsStillFrame) {
    scenario::Drives drives;
    // Many tiny files make the read long through their number and not their size.
    for (int i = 0; i < 3000; ++i) drives.write('A', "F" + std::to_string(i) + ".TXT", "x");
    const WindowRun run = runWindow(drives, "click 1027\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    // Only a finished read has stopped the clip. In a screenshot taken earlier, a different frame
    // could rightly be on show.
    ASSERT_TRUE(hasLine(run.log, "End Of Reading")) << "expected the read to end before the screenshot";
    const std::string avi = scenario::slurp(std::string(TANDREL_SOURCE_DIR) + "/res/busy.avi");
    const auto clip = win32::readAviClip(reinterpret_cast<const std::uint8_t*>(avi.data()), avi.size());
    // The clip and its first frame are used below without further checks, so both must exist.
    ASSERT_TRUE(clip && !clip->frames.empty());
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(run.screenshot), "PNG"));
    ASSERT_TRUE(run.controls.count(1051));
    const Placed& place = run.controls.at(1051);
    // Expects the clip centred in its control, with halves cut off by the integer division. In a
    // control 109 wide, a clip 80 wide would start 29 / 2 = 14 pixels in.
    const int left = place.x + (place.width - clip->width) / 2, top = place.y + (place.height - clip->height) / 2;
    int differing = 0;
    for (int y = 0; y < clip->height; ++y)
        for (int x = 0; x < clip->width; ++x) {
            // Frames are rows from the top down, three bytes a pixel with no padding between rows.
            // In a clip 10 wide, the pixel at x 2, y 1 starts at byte (10 + 2) * 3 = 36.
            const std::uint8_t* rgb = &clip->frames[0][static_cast<std::size_t>((y * clip->width + x) * 3)];
            // qRgb sets full opacity, so this compares alpha too and a see-through pixel would
            // count as different.
            if (image.pixel(left + x, top + y) != qRgb(rgb[0], rgb[1], rgb[2])) ++differing;
        }
    EXPECT_EQ(differing, 0) << "expected the clip's first frame on show, " << differing << " pixels differ";
}

TEST(QtWindow, WithoutADisplaySaysWhatToDoAndEndsWithStatusTwo) {
    scenario::Drives drives;
    // Passing false leaves out the offscreen setting, so the program finds no display to open its
    // window on.
    const WindowRun run = runWindow(drives, "", false);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("no display found"), std::string::npos) << run.errors;
    // The message has to name the option that works without a window, not just report the failure.
    EXPECT_NE(run.errors.find("--headless"), std::string::npos) << run.errors;
}

}  // namespace

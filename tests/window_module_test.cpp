// Where the program looks for its window module: beside itself, as in the build tree, and in
// its folder under the library directory, as once installed (the package test runs that one).
#include <algorithm>
#include <filesystem>

#include "tests/scenario.h"

namespace {

TEST(WindowModule, ProgramWithoutItsModuleNamesBothPlacesAndEndsWithStatusTwo) {
    if (!TANDREL_HAS_WINDOW_DESKTOP) GTEST_SKIP() << "this build has no window desktop, so no module is looked for";
    scenario::Drives drives;
    const std::string bin = drives.root() + "/usr/bin";
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(TANDREL_BINARY, bin + "/tandrel");
    std::vector<std::string> arguments = {bin + "/tandrel"};
    for (const auto& argument : drives.driveArguments()) arguments.push_back(argument);
    const std::string errorFile = drives.root() + "/errors.txt";
    const int status = scenario::waitForExit(
        scenario::startProcess(arguments, drives.environment({"QT_QPA_PLATFORM=offscreen"}), "", errorFile));
    const std::string errors = scenario::slurp(errorFile);
    EXPECT_EQ(status, 2) << "expected status 2 without the window module, got " << status << ": " << errors;
    EXPECT_NE(errors.find(bin + "/tandrel-desktop-qt.so"), std::string::npos)
        << "expected the place beside the program named, got: " << errors;
    EXPECT_NE(errors.find(drives.root() + "/usr/lib"), std::string::npos)
        << "expected the place under the library directory named, got: " << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "expected one line, got: " << errors;
    EXPECT_FALSE(drives.exists('C', "WINDOWS/tandrel.INI")) << "expected nothing started, got a profile written";
}

}  // namespace

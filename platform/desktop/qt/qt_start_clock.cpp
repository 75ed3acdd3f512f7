/*
 * Works out the process's age in milliseconds by subtracting its start tick in /proc/self/stat
 * from the boot-time clock, or returns -1 when the text has no closing parenthesis.
 */
#include "platform/desktop/qt/qt_start_clock.h"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace desktop::qt {

long long millisecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold blanks; the fields after its closing parenthesis do not.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Skips the parenthesis and the blank after it, so the first field read is number 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 22) {
            startTicks = std::stoull(field);
            break;
        }
    }
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const long long ticksPerSecond = sysconf(_SC_CLK_TCK);
    // With 100 ticks per second, 250 ticks become 2500 ms.
    const long long startMs = static_cast<long long>(startTicks) * 1000 / ticksPerSecond;
    return boot.tv_sec * 1000LL + boot.tv_nsec / 1000000 - startMs;
}

}  // namespace desktop::qt

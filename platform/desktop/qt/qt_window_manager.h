// What a window manager is told of a top-level window beyond what Qt tells it. Does nothing
// where there is no X server (the offscreen platform, Wayland).
#pragma once

#include <QWidget>

namespace desktop::qt {

struct WindowManagerHints {
    bool skipTaskbar = false;  // no task-bar or pager entry
    bool noButtons = false;    // no close, minimise or maximise: the window can only be moved
};

// Call before each showing: the window manager forgets a window's states when it is hidden.
void setWindowManagerHints(QWidget& window, WindowManagerHints hints);

}  // namespace desktop::qt

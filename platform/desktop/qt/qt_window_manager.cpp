/*
 * Sets properties on a window's X id so that the window manager keeps it out of the task bar and
 * pager or takes away its caption buttons. Each property name is first turned into an atom by a
 * round trip to the server.
 */
#include "platform/desktop/qt/qt_window_manager.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace desktop::qt {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    // xcb hands over a reply allocated with malloc, so it is released with free; a failed request
    // gives a null reply and no atom.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The window manager's decoration and function hints, as Motif defined them.
constexpr std::uint32_t kHintsFunctions = 1, kHintsDecorations = 2;
constexpr std::uint32_t kFunctionMove = 4;
constexpr std::uint32_t kDecorationBorder = 2, kDecorationTitle = 8;

}  // namespace

void setWindowManagerHints(QWidget& window, WindowManagerHints hints) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The interface is null when Qt runs on a platform other than X11.
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* connection = x11->connection();
    // winId creates the native window if there is none yet, so properties can be set before the
    // first showing.
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (hints.skipTaskbar) {
        // Qt adds its own states to these when it maps the window.
        const std::array<xcb_atom_t, 2> states{atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                               atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            states.size(), states.data());
    }
    if (hints.noButtons) {
        // The fields are flags, functions, decorations, input mode and status; the flags mark the
        // second and third as valid.
        const std::array<std::uint32_t, 5> motif{kHintsFunctions | kHintsDecorations, kFunctionMove,
                                                 kDecorationBorder | kDecorationTitle, 0, 0};
        const xcb_atom_t name = atom(connection, "_MOTIF_WM_HINTS");
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, name, name, 32, motif.size(), motif.data());
    }
    // Requests wait in xcb's buffer until flushed.
    xcb_flush(connection);
}

}  // namespace desktop::qt

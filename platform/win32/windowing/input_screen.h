// The layer's side of the desktop boundary: what a desktop reads, and a person's input.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/win32/windef.h"

namespace win32 {

// Declares the three objects that attachDesktop hands to a desktop: one to read windows, one to
// send input and one to change the media in drives. They hold no data of their own and work on the
// layer's shared windows, so the states returned are snapshots that do not follow later changes.
class LayerScreen final : public desktop::Screen {
public:
    std::vector<desktop::WindowState> windows() const override;
    std::optional<desktop::WindowState> window(desktop::Handle window) const override;
    desktop::Handle activeWindow() const override;
    std::optional<desktop::OpenMenu> openMenu() const override;
    std::vector<std::uint8_t> animationFrame(desktop::Handle control, int& width, int& height) const override;
    std::vector<std::uint8_t> icon(desktop::Handle windowOrControl, int& width, int& height) const override;
    std::string dropRefusal(desktop::Handle control, const std::vector<std::string>& hostPaths) const override;
};

// For the methods that post messages, an empty string means the input was accepted and queued, not
// that the window has acted on it.
class LayerInput final : public desktop::Input {
public:
    std::string click(desktop::Handle control) override;
    std::string type(desktop::Handle edit, const std::string& text) override;
    std::string key(const Keystroke& keystroke) override;
    std::string focus(desktop::Handle control) override;
    std::string select(desktop::Handle list, int index, bool doubleClick) override;
    std::string contextMenu(desktop::Handle control, std::optional<desktop::Point> at) override;
    std::string chooseMenu(int command) override;
    std::string systemCommand(desktop::Handle window, int command) override;
    std::string closeBox(desktop::Handle window) override;
    std::string finish(desktop::Handle window) override;
    std::string drop(desktop::Handle control, const std::vector<std::string>& hostPaths) override;
};

// Works on the host's drives at once; no window message is posted.
class LayerMedia final : public desktop::Media {
public:
    std::string insert(char drive, const std::string& hostFolder) override;
    std::string eject(char drive) override;
};

// Pieces of the layer the two sides reach.
std::optional<desktop::OpenMenu> openMenu();
// LayerInput::chooseMenu passes its command here without a check of its own, and returns the
// answer unchanged.
std::string chooseFromOpenMenu(int command);
// While this is true, LayerInput refuses everything but chooseMenu.
bool isMenuOpen();
bool systemMenuOffers(HWND window, int command);
// The caller owns the handle until it is posted; DragFinish frees it.
HDROP makeDrop(std::vector<std::string> dosPaths);

}  // namespace win32

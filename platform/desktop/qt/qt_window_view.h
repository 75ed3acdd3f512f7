// One top-level window of the layer as a Qt widget, with a widget for each of its controls.
// It shows the layer's state and hands every input of a person to Input.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/qt/qt_units.h"

namespace desktop::qt {

class WindowView final : public QWidget {
public:
    // A window with an owner is the owner's view's child: transient for it and, when modal, modal for it.
    WindowView(const WindowState& state, WindowView* owner, Screen& screen, Input& input,
               std::function<void(WindowView&)> painted);

    Handle handle() const { return handle_; }

    // Makes the controls anew from the layer's state (a message box is filled after it opens).
    void build(const WindowState& state);
    // Shows the window as the layer has it now: its flags, icon and place, then the window.
    void showFromState(const WindowState& state);
    // A control's event: text, enable, show, check, list, progress, animation, focus.
    void apply(const Event& event);
    // Follows a Flags, Move or Icon event of the window or one of its controls.
    void restate(const WindowState& state, const Event& event);
    void repaintControl(Handle control, bool now);
    void advanceAnimations();
    void showAnimationFrames();
    bool hasControl(Handle control) const;
    // The control a point of this window falls on, else the window itself.
    Handle controlAt(QPoint windowPoint) const;
    // The widget that shows a control, or the window itself.
    QWidget* widgetOf(Handle control);
    static Handle handleOf(const QWidget* widget);

    // "units X Y" (the base units), "id x y w h visible need" for every control, need being the width its caption
    // takes; then "line ID TEXT" for every line of every list box.
    std::vector<std::string> layoutDump() const;
    // "window NAME X Y W H" (the client area on the screen), then "place NAME ID X Y W H" for
    // every visible control, in screen pixels.
    std::vector<std::string> screenDump(const std::string& name) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Control {
        Handle handle = 0;
        int id = -1;
        Kind kind = Kind::Static;
        QWidget* widget = nullptr;
        bool playing = false;
        bool defaultButton = false;
    };
    QWidget* makeWidget(const ControlState& state);
    void applyFlags(QWidget* widget, const ControlState& state);
    void placeWindow(const WindowState& state);
    void showFrame(const Control& control);
    void showIcon(QWidget* widget, Handle source);
    const Control* find(Handle control) const;
    void showDefaultFor(const QWidget* focused);
    void place(const WindowState& state);
    int captionWidth(const Control& control) const;

    Screen& screen_;
    Input& input_;
    std::function<void(WindowView&)> painted_;
    Handle handle_;
    BoxIcon boxIcon_ = BoxIcon::None;
    BaseUnits units_;
    std::vector<Control> controls_;
    bool placed_ = false;
};

}  // namespace desktop::qt

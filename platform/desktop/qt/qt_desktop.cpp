/*
 * Shows the layer's dialogs as Qt windows and feeds what a person or a script does back to the
 * layer. Events arrive through notify, which finds the view by window handle and creates, updates
 * or deletes it, reading the current state from the attached screen. Input travels the other way:
 * the application-wide event filter, the views, the menu and the script all hand it to one
 * NotedInput, whose taken flag ends the wait in waitForInput. That wait plays the script first,
 * then takes the screenshot if one is asked for, then runs Qt's event loop until input or the
 * deadline. attach has to come before events and waits, since both use the screen and input it
 * stores.
 */
#include "platform/desktop/qt/qt_desktop.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "platform/desktop/diagnostic.h"
#include "platform/desktop/qt/qt_start_clock.h"
#include "platform/desktop/qt/qt_tone.h"
#include "platform/desktop/qt/qt_units.h"
#include "platform/desktop/qt/qt_window_view.h"

namespace desktop::qt {
namespace {

// Interval of clip_, whose timeouts advance the animations of the open views: about 24 steps a
// second.
constexpr int kClipPeriodMs = 41;
// Shortest gap between two rounds of event processing in pollInput, and between two immediate
// paints in repaint.
constexpr std::chrono::milliseconds kFrame(16);

// Input as the layer takes it, noting that a person (or the script) gave some.
class NotedInput final : public Input {
public:
    explicit NotedInput(Input& layer) : layer_(layer) {}
    // Cleared when a wait starts and set by the first accepted input. block loops until it is
    // true.
    bool taken = false;

    std::string click(Handle c) override { return note(layer_.click(c)); }
    std::string type(Handle c, const std::string& t) override { return note(layer_.type(c, t)); }
    std::string key(const Keystroke& k) override { return note(layer_.key(k)); }
    std::string focus(Handle c) override { return note(layer_.focus(c)); }
    std::string select(Handle c, int i, bool twice) override { return note(layer_.select(c, i, twice)); }
    std::string contextMenu(Handle c, std::optional<Point> at) override { return note(layer_.contextMenu(c, at)); }
    std::string chooseMenu(int command) override { return note(layer_.chooseMenu(command)); }
    std::string systemCommand(Handle w, int command) override { return note(layer_.systemCommand(w, command)); }
    std::string closeBox(Handle w) override { return note(layer_.closeBox(w)); }
    std::string finish(Handle w) override { return note(layer_.finish(w)); }
    std::string drop(Handle c, const std::vector<std::string>& p) override { return note(layer_.drop(c, p)); }

private:
    // An empty string from the layer means the input was accepted; any other is the reason it was
    // refused. Refused input leaves taken alone, so the wait goes on, and the reason is passed
    // back to the caller unchanged.
    std::string note(std::string why) {
        if (why.empty()) taken = true;
        return why;
    }
    Input& layer_;
};

// Translates a Qt key press for the layer. No value means that the key is not the layer's, and the
// event filter then lets Qt deliver it to the widget as usual. inEdit says that the widget is a
// text field, which keeps the keys it needs for typing and moving the caret.
std::optional<Input::Keystroke> keystrokeOf(const QKeyEvent& event, bool inEdit) {
    Input::Keystroke stroke;
    const Qt::KeyboardModifiers mods = event.modifiers();
    stroke.shift = (mods & Qt::ShiftModifier) != 0;
    stroke.ctrl = (mods & Qt::ControlModifier) != 0;
    stroke.alt = (mods & Qt::AltModifier) != 0;
    const int key = event.key();
    switch (key) {
    case Qt::Key_Tab: stroke.key = Input::Key::Tab; return stroke;
    // Qt reports Shift+Tab as a key of its own. It becomes Tab with shift set, so the layer sees
    // one Tab key in two directions.
    case Qt::Key_Backtab:
        stroke.key = Input::Key::Tab;
        stroke.shift = true;
        return stroke;
    case Qt::Key_Return:
    case Qt::Key_Enter: stroke.key = Input::Key::Enter; return stroke;
    case Qt::Key_Escape: stroke.key = Input::Key::Escape; return stroke;
    case Qt::Key_Up: stroke.key = Input::Key::Up; return stroke;
    case Qt::Key_Down: stroke.key = Input::Key::Down; return stroke;
    case Qt::Key_Menu: stroke.key = Input::Key::Menu; return stroke;
    default: break;
    }
    // Alt+Space opens the system menu where the window manager leaves it to the program;
    // Alt+Minus does everywhere, for window managers take Alt+Space for their own menu.
    if ((key == Qt::Key_Space || key == Qt::Key_Minus) && stroke.alt) {
        stroke.key = Input::Key::Space;
        return stroke;
    }
    // In a text field Left and Right move the caret, so there they fall through to Qt.
    if (!inEdit && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        stroke.key = key == Qt::Key_Left ? Input::Key::Left : Input::Key::Right;
        return stroke;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        stroke.key = Input::Key::Function;
        // Qt numbers the function keys in sequence, so F5 gives Key_F5 - Key_F1 + 1 = 5.
        stroke.number = key - Qt::Key_F1 + 1;
        return stroke;
    }
    // Alt with a letter or digit goes to the layer even from a text field; a plain one goes there
    // only from outside a text field, where it cannot be typing. Ctrl+C has no Alt, so it stays
    // with Qt in both places. Qt's codes here equal the ASCII capitals and digits, so number is
    // 'A' for both a and Shift+A.
    const bool letterOrDigit = (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
    if (letterOrDigit && (stroke.alt || (!inEdit && !stroke.ctrl))) {
        stroke.key = Input::Key::Character;
        stroke.number = key;
        return stroke;
    }
    return std::nullopt;
}

class QtDesktop final : public QObject, public Desktop {
public:
    QtDesktop(const Options& options, std::unique_ptr<Script> script)
        : app_(argc_, argv_), options_(options), script_(std::move(script)) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        // A filter on the application sees events before the widgets they are meant for, so one
        // filter serves all the views.
        app_.installEventFilter(this);
        clip_.setInterval(kClipPeriodMs);
        connect(&clip_, &QTimer::timeout, this, [this] {
            for (auto& [handle, view] : views_) view->advanceAnimations();
        });
        clip_.start();
        if (const char* wav = std::getenv("TANDREL_BEEP_WAV"); wav != nullptr && *wav != '\0') wavPath_ = wav;
        if (const char* dump = std::getenv("TANDREL_QT_GEOMETRY"); dump != nullptr) geometryPath_ = dump;
        reportFirstPaint_ = std::getenv("TANDREL_QT_FIRST_PAINT") != nullptr;
        if (std::getenv("TANDREL_QT_DUMP_ON_SIGNAL") != nullptr) dumpOnSignal();
        connect(&app_, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) { activated(window); });
    }

    ~QtDesktop() override {
        // An owned window's view goes with its owner's.
        std::vector<QPointer<WindowView>> views;
        // Deleting an owner also deletes its child views, and their QPointers then turn null, so
        // the loop below does nothing for them. With plain pointers those views would be deleted
        // twice.
        for (auto& [handle, view] : views_) views.emplace_back(view);
        for (auto& view : views) delete view.data();
    }

    void attach(Screen& screen, Input& input, Media& media) override {
        screen_ = &screen;
        // The script is given this wrapper too, not the layer's own input, so that a scripted
        // click ends a wait just as a real one does.
        input_ = std::make_unique<NotedInput>(input);
        if (script_) {
            script_->attach(screen, *input_, media, [](const std::string& line) {
                std::fputs((line + "\n").c_str(), stdout);
                // Flushed line by line, so that a reader at the other end of a pipe gets each line
                // as it is written.
                std::fflush(stdout);
            });
        }
    }

    // Milliseconds since this object was made, from a clock that setting the system time does not
    // move. Deadlines and script waits are compared with this value.
    std::uint64_t now() const override {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
    }

    // An operation polls between files, far more often than a person acts or a screen shows a
    // frame: Qt's events (input and the paints they bring) are taken at most once a frame.
    void pollInput() override {
        const auto at = std::chrono::steady_clock::now();
        if (at - lastPoll_ < kFrame) return;
        lastPoll_ = at;
        QCoreApplication::processEvents();
    }

    // Returns once input was accepted, a deadline passed or a stretch of a script wait is over.
    // Script lines run until one of them gives accepted input or starts a wait; a line whose input
    // is refused simply leads on to the next. When the script has ended, or there is none, the
    // screenshot is taken once and later calls just block.
    void waitForInput(std::optional<std::uint64_t> deadline) override {
        input_->taken = false;
        for (;;) {
            if (scriptWaitUntil_) {
                // The layer's deadline can fall inside a script wait. With the wait ending at 1500
                // and a deadline of 1200, this blocks until 1200 and returns so the layer can act
                // on it; scriptWaitUntil_ stays set, and the next call waits on towards 1500.
                const std::uint64_t until = deadline ? std::min(*deadline, *scriptWaitUntil_) : *scriptWaitUntil_;
                block(until);
                if (now() >= *scriptWaitUntil_) scriptWaitUntil_.reset();
                return;
            }
            if (!runScriptLine()) break;
            if (input_->taken) return;
        }
        if (!scriptFinished_) {
            // Set before the screenshot, so that it is tried once however many waits follow.
            // Without a script this point is reached in the first wait.
            scriptFinished_ = true;
            if (!options_.screenshot.empty()) {
                takeScreenshot();
                return;
            }
        }
        block(deadline);
    }

    // Brings the views in line with one event from the layer. A control of 0 means the window
    // itself; other controls are left to the window's view through forControl. Events for a window
    // without a view are passed over.
    void notify(const Event& event) override {
        switch (event.what) {
        case Event::What::Open:
            if (auto state = screen_->window(event.window)) open(*state);
            break;
        case Event::What::Box:
            // The count comes first because operator[] would add a null view for an unknown
            // handle.
            if (auto state = screen_->window(event.window); state && views_.count(event.window))
                views_[event.window]->build(*state);
            break;
        case Event::What::Destroy:
            if (auto found = views_.find(event.window); found != views_.end()) {
                delete found->second;
                views_.erase(found);
            }
            break;
        case Event::What::Show:
        case Event::What::Hide:
            if (event.control == 0) {
                if (auto found = views_.find(event.window); found != views_.end()) {
                    if (event.what == Event::What::Show) {
                        found->second->showAnimationFrames();
                        if (auto state = screen_->window(event.window)) found->second->showFromState(*state);
                    } else {
                        found->second->hide();
                    }
                }
                break;
            }
            forControl(event);
            break;
        case Event::What::Text:
            if (event.control == 0) {
                if (auto found = views_.find(event.window); found != views_.end())
                    found->second->setWindowTitle(QString::fromStdString(event.text));
                break;
            }
            forControl(event);
            break;
        case Event::What::Enable:
            if (event.control == 0) {
                if (auto found = views_.find(event.window); found != views_.end())
                    found->second->setEnabled(event.enabled);
                break;
            }
            forControl(event);
            // An operation locks its buttons as it starts, perhaps before a long stretch
            // without a look at the window: the busy state is painted at once.
            repaintNow(event);
            break;
        case Event::What::Flags:
        case Event::What::Move:
        case Event::What::Icon:
            if (auto found = views_.find(event.window); found != views_.end()) {
                if (auto state = screen_->window(event.window)) found->second->restate(*state, event);
            }
            break;
        case Event::What::AnimPlay:
        case Event::What::ListReset:
            forControl(event);
            repaintNow(event);
            break;
        case Event::What::Menu: openMenu(); break;
        case Event::What::MenuClosed: closeMenu(); break;
        default: forControl(event);
        }
    }

    // Painted at once, as the layer asks; within one frame of the last paint the paint is only
    // queued, for no screen could show it sooner.
    void repaint(Handle handle) override {
        // The handle may name a window or a control, so the windows are looked up first and then
        // the views are asked for the control. Calls at 0, 5 and 20 ms paint, queue and paint: the
        // queued one does not move lastRepaint_, so the third is measured from 0.
        const auto at = std::chrono::steady_clock::now();
        const bool now = at - lastRepaint_ >= kFrame;
        if (now) lastRepaint_ = at;
        if (auto found = views_.find(handle); found != views_.end()) {
            if (now) found->second->repaint();
            else found->second->update();
            return;
        }
        for (auto& [window, view] : views_)
            if (view->hasControl(handle)) view->repaintControl(handle, now);
    }

    // With a WAV path set, the tone is appended to that file and neither played nor waited for.
    // Otherwise it is played, and when that fails the program still pauses for the length of the
    // tone.
    void beep(std::uint32_t frequency, std::uint32_t milliseconds) override {
        const auto samples = squareTone(frequency, milliseconds);
        if (!wavPath_.empty()) {
            if (!appendToWav(wavPath_, samples))
                std::fprintf(stderr, "tandrel: cannot write %s\n", oneLine(wavPath_).c_str());
            return;
        }
        if (!playTone(samples)) sleep(milliseconds);
    }

    void sleep(std::uint32_t milliseconds) override {
        // Blocks the whole thread: no Qt events are handled until it returns.
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    BaseUnits baseUnits(const std::string& fontName, int pointSize) override {
        return baseUnitsOf(dialogFont(fontName, pointSize));
    }

    void finished(int) override { std::fflush(stdout); }

protected:
    // Turns raw Qt events on the views into layer input. Returning true ends the event here, false
    // lets the widget have it. Popup menus are top-level windows of their own, not views, so their
    // events pass untouched.
    bool eventFilter(QObject* target, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(target);
        if (widget == nullptr || !ownsWidget(widget)) return false;
        switch (event->type()) {
        // Qt sends ShortcutOverride ahead of a key press to ask whether the widget wants the key
        // itself. Accepting it makes the key arrive as a normal KeyPress. The layer is told on
        // KeyPress alone, or one keystroke would count twice.
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            auto stroke = keystrokeOf(*key, widget->inherits("QLineEdit"));
            if (!stroke) return false;
            event->accept();
            // The key goes to the window it was typed in, which may not be the layer's active one.
            stroke->window = WindowView::handleOf(widget->window());
            if (event->type() == QEvent::KeyPress) input_->key(*stroke);
            return true;
        }
        // Swallowed so that Qt's own shortcut handling does not act beside the layer, which gets
        // Alt+letter as a keystroke.
        case QEvent::Shortcut: return true;
        case QEvent::ContextMenu: {
            auto* menu = static_cast<QContextMenuEvent*>(event);
            // A request made from the keyboard is dropped, because the Menu key already reaches
            // the layer as a keystroke. Both kinds end here, so a text field does not open Qt's
            // own edit menu.
            if (menu->reason() == QContextMenuEvent::Mouse) {
                auto* window = static_cast<WindowView*>(widget->window());
                Handle control = WindowView::handleOf(widget);
                // A click on the window's own surface, or on a widget without a handle, is
                // resolved by its position in the window.
                if (auto* view = dynamic_cast<WindowView*>(widget); view != nullptr || control == 0)
                    control = window->controlAt(window->mapFromGlobal(menu->globalPos()));
                // The layer takes the point relative to the control: a click 10 right of and 5
                // below its top left corner is sent as (10, 5).
                const QPoint at = window->widgetOf(control)->mapFromGlobal(menu->globalPos());
                input_->contextMenu(control, Point{at.x(), at.y()});
            }
            return true;
        }
        case QEvent::FocusIn:
            // Focus gained by other means, such as a call in the code, is not reported as a
            // person's doing. The event still goes on to the widget.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason &&
                (widget->inherits("QLineEdit") || widget->inherits("QAbstractScrollArea")))
                input_->focus(WindowView::handleOf(widget));
            return false;
        default: return false;
        }
    }

private:
    bool ownsWidget(QWidget* widget) const {
        auto* top = dynamic_cast<WindowView*>(widget->window());
        return top != nullptr && views_.count(top->handle()) != 0;
    }

    // The owner's view becomes the Qt parent of the new one, so deleting the owner deletes it as
    // well. The view gets the NotedInput, so input it passes on also ends a wait.
    void open(const WindowState& state) {
        auto owner = views_.find(state.owner);
        auto* view = new WindowView(state, owner != views_.end() ? owner->second : nullptr, *screen_, *input_,
                                    [this](WindowView& painted) { firstPaint(painted); });
        views_[state.handle] = view;
        if (state.visible) view->showFromState(state);
    }

    // A window that waits for its box or dialog takes no keys: when a person activates it (a
    // click on it), the box or dialog is activated instead, so that their keys reach it.
    void activated(QWindow* window) {
        if (window == nullptr || screen_ == nullptr) return;
        for (auto& [handle, view] : views_) {
            if (view->windowHandle() != window || view->isEnabled()) continue;
            auto active = views_.find(screen_->activeWindow());
            if (active == views_.end() || active->second == view || !active->second->isVisible()) return;
            // The switch is put off to the event loop, when the focus change now being reported is
            // over. The box may be gone by then, which the QPointer shows by being null.
            QPointer<WindowView> modal = active->second;
            QTimer::singleShot(0, this, [modal] {
                if (!modal) return;
                modal->raise();
                modal->activateWindow();
            });
            return;
        }
    }

    // Paints the event's control without waiting for the event loop; a hidden view is left alone.
    void repaintNow(const Event& event) {
        if (auto found = views_.find(event.window); found != views_.end() && found->second->isVisible())
            found->second->repaintControl(event.control, true);
    }

    void forControl(const Event& event) {
        if (auto found = views_.find(event.window); found != views_.end()) found->second->apply(event);
    }

    // Runs Qt's event loop until input is accepted or now() reaches the deadline; without a
    // deadline only input ends it. Events that give no input, such as paints, wake the loop and it
    // goes round again.
    void block(std::optional<std::uint64_t> deadline) {
        while (!input_->taken) {
            QTimer wake;
            if (deadline) {
                const std::uint64_t at = now();
                if (at >= *deadline) return;
                wake.setSingleShot(true);
                // The timer exists to wake processEvents at the deadline, which would otherwise
                // sleep until some other event. Its interval is an int, so a long gap is cut to
                // 2^30 ms, about 12 days; the loop then finds the deadline still ahead and starts
                // a new timer.
                wake.start(static_cast<int>(std::min<std::uint64_t>(*deadline - at, 1u << 30)));
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        }
    }

    // Carries out the next script line; false when there is none left.
    bool runScriptLine() {
        if (!script_ || scriptEnded_) return false;
        // A person sees the window before giving input: let it paint first.
        QCoreApplication::processEvents();
        const Script::Line line = script_->next();
        switch (line.kind) {
        case Script::Line::Kind::End: scriptEnded_ = true; return false;
        // Nothing blocks here: the end of the wait is noted, and waitForInput does the waiting on
        // its next turn.
        case Script::Line::Kind::Wait: scriptWaitUntil_ = clockPlus(now(), line.milliseconds); return true;
        case Script::Line::Kind::Pump:
            // Real time has no fixed count of empty polls: the pumped input is given at once.
            script_->runPumped(line.pumped);
            return true;
        case Script::Line::Kind::Input: return true;
        }
        return true;
    }

    // The view whose window the layer marks as main, or null while there is none.
    WindowView* mainView() const {
        for (const auto& [handle, view] : views_) {
            if (auto state = screen_->window(handle); state && state->main) return view;
        }
        return nullptr;
    }

    void takeScreenshot() {
        WindowView* view = mainView();
        if (view == nullptr) {
            std::fputs("tandrel: no main window to take a screenshot of\n", stderr);
            endNow(1);
        }
        // Lets paints and layout still queued finish, so that they show in the picture.
        QCoreApplication::processEvents();
        if (!view->grab().save(QString::fromStdString(options_.screenshot), "PNG")) {
            std::fprintf(stderr, "tandrel: cannot write the screenshot %s\n", oneLine(options_.screenshot).c_str());
            endNow(1);
        }
        if (!geometryPath_.empty()) {
            std::ofstream out(geometryPath_);
            for (const std::string& line : view->layoutDump()) out << line << '\n';
        }
        // Quit as the operator would; when a box or dialog holds the window, end here.
        if (std::string why = input_->finish(view->handle()); !why.empty()) {
            std::fprintf(stderr, "tandrel: screenshot taken while Quit could not be clicked (%s); ending here\n",
                         oneLine(why).c_str());
            // The picture is already written, so this counts as success. In the usual case finish
            // was accepted, and the program closes by its normal path once the wait returns.
            endNow(0);
        }
    }

    // _Exit runs no destructors or exit handlers and need not write out buffered output, hence the
    // two flushes before it.
    [[noreturn]] void endNow(int status) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }

    // SIGUSR1 asks for a dump, taken in the event loop: a test that drives the window from
    // outside reads the layer's state this way, and with TANDREL_QT_GEOMETRY where each
    // window and control stands on the screen.
    static inline int signalPipe_[2] = {-1, -1};

    // The signal handler does no more than write one byte to a pipe, as little else is allowed
    // inside a handler. The notifier sees the byte in the event loop, where reading the views and
    // the layer is possible. The pipe is static because a handler has no object to work on, and it
    // is made before the handler that writes to it is installed.
    void dumpOnSignal() {
        if (::pipe(signalPipe_) != 0) return;
        std::signal(SIGUSR1, [](int) {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(signalPipe_[1], &byte, 1);
        });
        auto* notifier = new QSocketNotifier(signalPipe_[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char byte = 0;
            // One byte is taken per activation. If two signals came close together, the second
            // byte stays in the pipe and activates the notifier again.
            [[maybe_unused]] const auto got = ::read(signalPipe_[0], &byte, 1);
            if (!geometryPath_.empty()) {
                const std::string part = geometryPath_ + ".part";
                std::ofstream out(part);
                if (WindowView* view = mainView())
                    for (const std::string& line : view->layoutDump()) out << line << '\n';
                for (const auto& [handle, view] : views_)
                    if (auto state = screen_->window(handle); state && view->isVisible())
                        for (const std::string& line : view->screenDump(state->name)) out << line << '\n';
                out.close();
                // The file is written under another name and closed before it is renamed, so a
                // reader polling for it does not meet a half-written dump.
                std::rename(part.c_str(), geometryPath_.c_str());
            }
            // Comes last, so the geometry file has been dealt with by the time the script dumps.
            if (script_) script_->dump();
        });
    }

    // Views call this when they paint. Paints of other windows return before the flag is set, so
    // they do not use up the single report for the main one.
    void firstPaint(WindowView& view) {
        if (!reportFirstPaint_ || firstPaintReported_) return;
        if (auto state = screen_->window(view.handle()); !state || !state->main) return;
        firstPaintReported_ = true;
        std::fprintf(stderr, "tandrel: first paint after %lld ms\n", millisecondsSinceProcessStart());
    }

    // Fills a menu from the layer's items, calling itself for submenus. An item with no command
    // but with items of its own is a submenu.
    void addItems(QMenu& menu, const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            const QString caption = QString::fromStdString(item.caption);
            if (item.command == 0 && !item.items.empty()) {
                addItems(*menu.addMenu(caption), item.items);
                continue;
            }
            if (item.separator) {
                menu.addSeparator();
                continue;
            }
            // Copied, because the action fires after openMenu has returned and its item list is
            // gone.
            const int command = item.command;
            QAction* action = menu.addAction(caption);
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            connect(action, &QAction::triggered, this, [this, command] {
                // Set before the choice is passed on, so that the check queued when the menu hides
                // does not also report command 0, which stands for closing without a choice.
                menuChosen_ = true;
                input_->chooseMenu(command);
            });
        }
    }

    void openMenu() {
        auto open = screen_->openMenu();
        if (!open) return;
        closeMenu();
        menu_ = std::make_unique<QMenu>();
        const std::vector<MenuItem>& items = open->items;
        // A single entry that holds items is unwrapped: one entry with Open and Save inside pops
        // up as Open and Save, without a submenu to open first.
        const std::vector<MenuItem>& top = items.size() == 1 && !items[0].items.empty() ? items[0].items : items;
        addItems(*menu_, top);
        menuChosen_ = false;
        connect(menu_.get(), &QMenu::aboutToHide, this, [this] {
            // Qt hides the menu before it reports the chosen item: decide once both are in.
            QTimer::singleShot(0, this, [this] {
                if (menu_ && !menuChosen_) {
                    menuChosen_ = true;
                    input_->chooseMenu(0);
                }
            });
        });
        // The layer places the menu in its window's client area, which the view shows 1:1.
        QPoint at(open->at.x, open->at.y);
        if (auto found = views_.find(open->window); found != views_.end()) at = found->second->mapToGlobal(at);
        // popup returns at once, so the choice arrives later as input while the layer waits.
        menu_->popup(at);
    }

    void closeMenu() {
        if (!menu_) return;
        menuChosen_ = true;
        std::unique_ptr<QMenu> menu = std::move(menu_);
        menu->hide();
        // menu_ is already empty here, and the QMenu itself lives on until the event loop deletes
        // it, in case one of its own signals is still being handled.
        menu.release()->deleteLater();
    }

    // QApplication keeps referring to the argc and argv it was given, so they must outlive it. As
    // statics they also exist before app_ is built.
    static inline int argc_ = 1;
    static inline char programName_[] = "tandrel";
    static inline char* argv_[] = {programName_, nullptr};

    // First of the members, so that it is built before the timer and the menu and destroyed after
    // them: widgets need a living QApplication.
    QApplication app_;
    Options options_;
    std::unique_ptr<Script> script_;
    bool scriptEnded_ = false;
    // When the script's current wait ends, on the clock of now(); no value when none is running.
    std::optional<std::uint64_t> scriptWaitUntil_;
    bool scriptFinished_ = false;
    Screen* screen_ = nullptr;
    std::unique_ptr<NotedInput> input_;
    // The views by window handle. They are deleted by the Destroy event or by the destructor, or
    // along with an owner's view.
    std::map<Handle, WindowView*> views_;
    std::unique_ptr<QMenu> menu_;
    bool menuChosen_ = false;
    QTimer clip_;
    std::chrono::steady_clock::time_point lastPoll_, lastRepaint_;
    std::string wavPath_, geometryPath_;
    bool reportFirstPaint_ = false, firstPaintReported_ = false;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Asked before QApplication is built, because Qt ends the process when it cannot reach a display.
// A variable that is set but empty counts as unset. QT_QPA_PLATFORM is enough by itself, as it can
// name a platform that needs no display, such as offscreen.
bool hasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
    return false;
}

}  // namespace

// Returns null and fills error when there is no display; otherwise error is left as it was.
std::unique_ptr<Desktop> createQtDesktop(const Options& options, std::unique_ptr<Script> script, std::string& error) {
    if (!hasDisplay()) {
        error =
            "no display found (DISPLAY/WAYLAND_DISPLAY unset); run it on a desktop, or use --headless --script FILE";
        return nullptr;
    }
    return std::make_unique<QtDesktop>(options, std::move(script));
}

}  // namespace desktop::qt

// The module's entry point, found by name when a run wants a window; it takes the script over.
extern "C" desktop::Desktop* tandrel_create_qt_desktop(const desktop::Options* options, desktop::Script* script,
                                                       std::string* error) {
    // The script is owned from this point, so it is freed even when no desktop comes back. The
    // caller owns the returned desktop, or gets null with the reason in error.
    return desktop::qt::createQtDesktop(*options, std::unique_ptr<desktop::Script>(script), *error).release();
}

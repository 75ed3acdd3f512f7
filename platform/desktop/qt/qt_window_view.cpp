/*
 * Builds a Qt window from a WindowState and keeps it in step with the layer behind it. build makes
 * a widget for each ControlState and records it in controls_; later, apply changes single controls
 * from an event alone, while restate handles the events that need the whole state again. Clicks,
 * typing, selections and drops go to Input, tagged with the control's handle. Icons and clip
 * frames are fetched from Screen by handle. The handle is also stored as a property on the window
 * and its controls, so that handleOf can lead from a widget back to the layer.
 */
#include "platform/desktop/qt/qt_window_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "platform/desktop/qt/qt_log_list.h"
#include "platform/desktop/qt/qt_window_manager.h"

namespace desktop::qt {
namespace {

const char kHandleProperty[] = "tandrelHandle";

// A check box whose state only the layer changes: a click is handed on, not toggled here.
class LayerCheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Qt calls this on a click to toggle the box. Left empty, it keeps the mark as it is until a
    // Check event reaches apply, while the clicked signal is still sent.
    void nextCheckState() override {}
};

// Shows the animation's current frame, centred as the clip control does.
class ClipView final : public QWidget {
public:
    using QWidget::QWidget;
    // A null frame is accepted and leaves the view blank.
    void setFrame(QImage frame) {
        frame_ = std::move(frame);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (frame_.isNull()) return;
        QPainter painter(this);
        painter.drawImage((width() - frame_.width()) / 2, (height() - frame_.height()) / 2, frame_);
    }

private:
    QImage frame_;
};

// Rows are taken to be packed without padding, so a 32 by 32 image of 4 bytes per pixel needs 4096
// bytes. A buffer that is too short, or a size of zero or less, gives a null image. QImage merely
// borrows the buffer it is given, so copy() is needed for the result to outlive the caller's
// vector.
QImage rgbImage(const std::vector<std::uint8_t>& pixels, int width, int height, QImage::Format format, int bytes) {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height * bytes) return {};
    return QImage(pixels.data(), width, height, width * bytes, format).copy();
}

QStyle::StandardPixmap boxPixmap(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Question: return QStyle::SP_MessageBoxQuestion;
    case BoxIcon::Stop: return QStyle::SP_MessageBoxCritical;
    case BoxIcon::Information: return QStyle::SP_MessageBoxInformation;
    case BoxIcon::Exclamation:
    case BoxIcon::None: break;
    }
    return QStyle::SP_MessageBoxWarning;
}

// The caption's buttons are the layer's: a close box only where it says so, no maximise box.
Qt::WindowFlags flagsFor(const WindowState& state) {
    // A tool window stays one even when it has an owner; the owner decides only between a dialog
    // and a plain window.
    Qt::WindowFlags flags = state.toolWindow ? Qt::Tool : state.owner != 0 ? Qt::Dialog : Qt::Window;
    // CustomizeWindowHint switches off Qt's default caption hints, so that just the ones added
    // here are asked for.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (state.closeBox) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (state.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (state.topmost) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// Gives a null image when the screen delivers no usable pixels, which the caller has to check.
QImage iconOf(const Screen& screen, Handle window) {
    int width = 0, height = 0;
    auto icon = screen.icon(window, width, height);
    return rgbImage(icon, width, height, QImage::Format_RGBA8888, 4);
}

Qt::Alignment alignmentOf(Alignment alignment) {
    switch (alignment) {
    case Alignment::Center: return Qt::AlignHCenter;
    case Alignment::Right: return Qt::AlignRight;
    case Alignment::Left: break;
    }
    return Qt::AlignLeft;
}

}  // namespace

// The owner becomes the Qt parent, so it deletes this window along with itself, and place finds it
// through parentWidget. The constructor builds the controls but shows nothing; showFromState does
// that.
WindowView::WindowView(const WindowState& state, WindowView* owner, Screen& screen, Input& input,
                       std::function<void(WindowView&)> painted)
    : QWidget(owner, flagsFor(state)),
      screen_(screen),
      input_(input),
      painted_(std::move(painted)),
      handle_(state.handle),
      units_(state.units) {
    setProperty(kHandleProperty, QVariant::fromValue<qulonglong>(handle_));
    // The focus is always shown, as a dialog shows it once the keyboard is used.
    setAttribute(Qt::WA_KeyboardFocusChange);
    setFont(dialogFont(state.fontName, state.pointSize));
    setWindowTitle(QString::fromStdString(state.caption));
    // Without an icon of its own the window keeps the one Qt gives it by default.
    if (QImage icon = iconOf(screen_, handle_); !icon.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    build(state);
}

void WindowView::showFromState(const WindowState& state) {
    // What the window manager was told holds while the window stays shown.
    if (isVisible() && !isMinimized()) return;
    // Qt takes up a change of modality only when a window is shown, so this has to come before the
    // showing below.
    setWindowModality(state.modal ? Qt::WindowModal : Qt::NonModal);
    if (!placed_) place(state);
    placed_ = true;
    // Only an independent application window has a task-bar entry.
    setWindowManagerHints(*this, {state.owner != 0 || state.toolWindow, !state.closeBox && !state.minimizeBox});
    if (state.minimized) showMinimized();
    else show();
}

// The window manager places an application window; a window with an owner is centred on it;
// an independent tool window stands where its template puts it on the screen. A window is
// placed once: where a person moved it, it stays.
void WindowView::place(const WindowState& state) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    QPoint at;
    if (state.owner != 0) {
        // The frame is centred on the owner's, taken to be of the owner's thickness.
        const QWidget* owner = parentWidget();
        // The position of a hidden owner is no guide, so the window is then centred on the
        // screen's free area.
        const bool onOwner = owner != nullptr && owner->isVisible();
        const QRect around = onOwner ? owner->frameGeometry() : area;
        // This window has no frame of its own to measure before it is shown. If the owner's frame
        // adds 8 by 30 pixels, a window of 300 by 200 counts as 308 by 230, and around a centre of
        // (500, 400) it lands at (346, 285).
        const QSize frame = size() + (onOwner ? owner->frameGeometry().size() - owner->size() : QSize());
        at = around.center() - QPoint(frame.width() / 2, frame.height() / 2);
    } else if (state.toolWindow) {
        at = toPixels(state.rect, units_).topLeft();
    } else {
        // Leaving without a move lets the window manager choose the position.
        return;
    }
    if (!area.isEmpty()) {
        // Keeps the window inside the free area: with x from 0 to 1919 and a width of 400, the
        // left edge goes no further than 1519. The inner max covers a window larger than the area;
        // it keeps the upper bound from falling below the lower one, which std::clamp requires,
        // and pins the window to the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
}

// A window without a minimise box and without a task-bar entry to bring it back by, that the
// window manager minimised anyway, comes back at once.
void WindowView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
    // A window that the layer itself holds as minimised is left alone. The restore is queued so
    // that it runs after Qt has finished with the present state change, and it is dropped if the
    // view is destroyed first.
    if (auto state = screen_.window(handle_);
        state && !state->minimizeBox && !state->minimized && (state->owner != 0 || state->toolWindow))
        QMetaObject::invokeMethod(
            this, [this] { showNormal(); }, Qt::QueuedConnection);
}

// Removes the widgets of an earlier build first, so pointers into controls_ or to its widgets do
// not survive this call.
void WindowView::build(const WindowState& state) {
    for (Control& control : controls_) delete control.widget;
    controls_.clear();
    // Must be set before the controls are made, because showIcon falls back on it.
    boxIcon_ = state.boxIcon;
    placeWindow(state);
    setEnabled(state.enabled);
    QWidget* previous = nullptr;
    for (const ControlState& item : state.controls) {
        QWidget* widget = makeWidget(item);
        widget->setProperty(kHandleProperty, QVariant::fromValue<qulonglong>(item.handle));
        widget->setGeometry(toPixels(item.rect, units_));
        // ClickFocus keeps Qt's own Tab handling from landing on the control; Focus events from
        // the layer move the focus by other means than the mouse.
        widget->setFocusPolicy(Qt::ClickFocus);
        widget->setEnabled(item.enabled);
        widget->setVisible(item.visible);
        if (previous != nullptr) setTabOrder(previous, widget);
        previous = widget;
        controls_.push_back({item.handle, item.id, item.kind, widget, item.playing, item.defaultButton});
        // Works on the stored entry, so the control has to be in controls_ first.
        if (item.kind == Kind::Animation) showFrame(controls_.back());
        if (item.focused) widget->setFocus(Qt::OtherFocusReason);
    }
    // The frame is drawn under the controls it surrounds and takes no input of its own.
    for (Control& control : controls_)
        if (control.kind == Kind::Frame) control.widget->lower();
    // Runs after the loop, when it is known which control has the focus. It overrides the default
    // look that applyFlags gave the buttons one by one.
    showDefaultFor(focusWidget());
}

// The size is the template's; where the window stands is the window manager's or a person's.
void WindowView::placeWindow(const WindowState& state) { setFixedSize(toPixels(state.rect, units_).size()); }

// A focused push button is the one Enter presses, so it looks the default; elsewhere the
// template's default button does.
void WindowView::showDefaultFor(const QWidget* focused) {
    // With the focus on another button, the template's default button loses the look; once the
    // focus is in an edit field, it has it again.
    const bool onButton = qobject_cast<const QPushButton*>(focused) != nullptr;
    for (const Control& control : controls_)
        if (auto* button = qobject_cast<QPushButton*>(control.widget))
            button->setDefault(onButton ? button == focused : control.defaultButton);
}

// The flags a control's widget follows while it lives: read-only, default, drops.
void WindowView::applyFlags(QWidget* widget, const ControlState& state) {
    // Follows the state alone. build and restate call showDefaultFor afterwards, which takes the
    // focus into account.
    if (auto* button = qobject_cast<QPushButton*>(widget)) button->setDefault(state.defaultButton);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        const bool wasReadOnly = edit->isReadOnly();
        edit->setReadOnly(state.readOnly);
        edit->setFrame(state.border);
        // A read-only field sits on the dialog's own colour.
        if (state.readOnly) {
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Window));
            edit->setPalette(palette);
        } else if (wasReadOnly) {
            // An empty palette removes the override, so the field takes its normal colours again.
            // This is done only on leaving read-only.
            edit->setPalette(QPalette());
        }
    }
    // LogList has no Q_OBJECT macro, so qobject_cast cannot be used for it.
    if (auto* list = dynamic_cast<LogList*>(widget)) list->acceptDrops(state.acceptsDrops);
    // Icons are labels too; the check of the kind keeps their alignment untouched.
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && state.kind == Kind::Static)
        label->setAlignment(alignmentOf(state.alignment) | Qt::AlignTop);
}

// An event that names a control updates just that control from its entry in the state; control 0
// means the window itself. A handle that is not in controls_ is ignored.
void WindowView::restate(const WindowState& state, const Event& event) {
    if (event.control != 0) {
        const Control* control = find(event.control);
        if (control == nullptr) return;
        for (const ControlState& item : state.controls) {
            if (item.handle != event.control) continue;
            if (event.what == Event::What::Flags) {
                // showDefaultFor reads the stored flag, so it has to be brought up to date first.
                // The cast is sound because the entry belongs to this object's own list.
                const_cast<Control*>(control)->defaultButton = item.defaultButton;
                applyFlags(control->widget, item);
                showDefaultFor(focusWidget());
            }
            if (event.what == Event::What::Move) control->widget->setGeometry(toPixels(item.rect, units_));
            if (event.what == Event::What::Icon && item.kind == Kind::Icon) showIcon(control->widget, item.handle);
            if (event.what == Event::What::Icon && item.kind == Kind::Animation) showFrame(*control);
        }
        return;
    }
    switch (event.what) {
    case Event::What::Flags: {
        // Read before setWindowFlags, which hides the window and would turn the answer to false.
        const bool shown = isVisible();
        // New flags hide the window; shown again, it tells the window manager everything anew.
        setWindowFlags(flagsFor(state));
        // placed_ stays set from an earlier showing, so the window is not centred again.
        if (shown || state.minimized) showFromState(state);
        break;
    }
    case Event::What::Move: placeWindow(state); break;
    case Event::What::Icon: {
        int width = 0, height = 0;
        auto icon = screen_.icon(handle_, width, height);
        // If no usable pixels arrive, the present icon stays.
        if (QImage image = rgbImage(icon, width, height, QImage::Format_RGBA8888, 4); !image.isNull())
            setWindowIcon(QIcon(QPixmap::fromImage(image)));
        break;
    }
    default: break;
    }
}

// Makes the widget for a control's kind with its content and signals; build then sets geometry,
// visibility and focus. The widgets are children of this window, and the signal handlers capture
// the handle by value, since the state they come from need not last.
QWidget* WindowView::makeWidget(const ControlState& state) {
    const QString text = QString::fromStdString(state.text);
    const Handle handle = state.handle;
    switch (state.kind) {
    case Kind::Button: {
        auto* button = new QPushButton(text, this);
        // The default look is left to applyFlags and showDefaultFor.
        button->setAutoDefault(false);
        applyFlags(button, state);
        connect(button, &QPushButton::clicked, this, [this, handle] { input_.click(handle); });
        return button;
    }
    case Kind::CheckBox: {
        auto* box = new LayerCheckBox(text, this);
        box->setChecked(state.check != 0);
        // setChecked does not emit clicked, so a Check event from the layer does not come back as
        // a click.
        connect(box, &QCheckBox::clicked, this, [this, handle] { input_.click(handle); });
        return box;
    }
    case Kind::Edit: {
        auto* edit = new QLineEdit(text, this);
        applyFlags(edit, state);
        // textEdited is sent for a person's edits but not for setText, so text set by apply is not
        // reported back as typing.
        connect(edit, &QLineEdit::textEdited, this,
                [this, handle](const QString& now) { input_.type(handle, now.toStdString()); });
        return edit;
    }
    case Kind::ListBox: {
        auto* list =
            new LogList(this, {[this, handle](int row, bool twice) { input_.select(handle, row, twice); },
                               [this, handle](const std::vector<std::string>& paths) {
                                   // An empty refusal means that the drop is accepted.
                                   return screen_.dropRefusal(handle, paths).empty();
                               },
                               [this, handle](const std::vector<std::string>& paths) { input_.drop(handle, paths); }});
        applyFlags(list, state);
        for (const std::string& line : state.lines) list->insertLine(-1, QString::fromStdString(line));
        // Selection and top row come after the lines, so that the rows they refer to exist.
        list->setSelection(state.selection);
        list->setTop(state.top);
        return list;
    }
    case Kind::Progress: {
        auto* bar = new QProgressBar(this);
        bar->setTextVisible(false);
        // The range goes first, because a progress bar ignores a value outside its range.
        bar->setRange(state.rangeLow, state.rangeHigh);
        bar->setValue(state.position);
        return bar;
    }
    // Stays blank until build calls showFrame for it.
    case Kind::Animation: return new ClipView(this);
    case Kind::Frame: {
        auto* frame = new QFrame(this);
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        QPalette black = frame->palette();
        // A plain frame is drawn in the WindowText colour.
        black.setColor(QPalette::WindowText, Qt::black);
        frame->setPalette(black);
        return frame;
    }
    case Kind::Icon: {
        auto* label = new QLabel(this);
        showIcon(label, handle);
        return label;
    }
    // These kinds end as a plain text label.
    case Kind::Static:
    case Kind::Dialog:
    case Kind::MessageBox: break;
    }
    auto* label = new QLabel(text, this);
    // Without this, text that looks like markup would be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    applyFlags(label, state);
    return label;
}

// The widget must be the QLabel made for an Icon control. When the screen has no pixels for the
// handle, the style's own message-box icon for boxIcon_ is shown in the style's size.
void WindowView::showIcon(QWidget* widget, Handle source) {
    auto* label = static_cast<QLabel*>(widget);
    int width = 0, height = 0;
    auto pixels = screen_.icon(source, width, height);
    QImage image = rgbImage(pixels, width, height, QImage::Format_RGBA8888, 4);
    if (!image.isNull()) {
        label->setPixmap(QPixmap::fromImage(image));
        return;
    }
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    label->setPixmap(style()->standardIcon(boxPixmap(boxIcon_), nullptr, this).pixmap(size, size));
}

// Takes whatever frame the screen holds at the moment, so it serves playing and stopped clips
// alike. The control must be an Animation, whose widget is a ClipView; missing pixels blank it.
void WindowView::showFrame(const Control& control) {
    int width = 0, height = 0;
    auto pixels = screen_.animationFrame(control.handle, width, height);
    static_cast<ClipView*>(control.widget)->setFrame(rgbImage(pixels, width, height, QImage::Format_RGB888, 3));
}

// Gives null for a handle that belongs to no control. The pointer holds until controls_ next
// changes.
const WindowView::Control* WindowView::find(Handle control) const {
    for (const Control& item : controls_)
        if (item.handle == control) return &item;
    return nullptr;
}

bool WindowView::hasControl(Handle control) const { return find(control) != nullptr; }

// Falls back to the window itself when the handle is none of its controls.
QWidget* WindowView::widgetOf(Handle control) {
    const Control* item = find(control);
    return item != nullptr ? item->widget : this;
}

// The widget under the mouse may be an inner one, such as a list's viewport, so the search climbs
// through the parents to the first that carries a handle. It returns 0 when none does.
Handle WindowView::handleOf(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget())
        if (QVariant value = widget->property(kHandleProperty); value.isValid()) return value.toULongLong();
    return 0;
}

// The point is in this window's coordinates. Frames are passed over because they surround other
// controls; where controls overlap, the one built first wins. Outside them all the window's own
// handle is returned.
Handle WindowView::controlAt(QPoint windowPoint) const {
    for (const Control& item : controls_)
        if (item.widget->isVisible() && item.kind != Kind::Frame && item.widget->geometry().contains(windowPoint))
            return item.handle;
    return handle_;
}

// Carries out an event on one control; an event whose control is not found here is dropped. The
// list and progress cases cast without a check, so such events must name a control of the matching
// kind.
void WindowView::apply(const Event& event) {
    auto* control = const_cast<Control*>(find(event.control));
    if (control == nullptr) return;
    QWidget* widget = control->widget;
    const QString text = QString::fromStdString(event.text);
    switch (event.what) {
    case Event::What::Text:
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // setText moves the cursor to the end, so equal text is left alone; otherwise an echo
            // of a person's typing would pull the cursor away from the middle of the line.
            if (edit->text() != text) edit->setText(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // Covers push buttons and check boxes, which share this base class.
            button->setText(text);
        } else if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && control->kind != Kind::Icon) {
            label->setText(text);
        }
        break;
    case Event::What::Enable: widget->setEnabled(event.enabled); break;
    case Event::What::Show:
    case Event::What::Hide: widget->setVisible(event.what == Event::What::Show); break;
    case Event::What::Check:
        if (auto* box = qobject_cast<QCheckBox*>(widget)) box->setChecked(event.check != 0);
        break;
    case Event::What::ListReset: static_cast<LogList*>(widget)->reset(); break;
    case Event::What::ListAdd: static_cast<LogList*>(widget)->insertLine(event.line, text); break;
    case Event::What::ListTop: static_cast<LogList*>(widget)->setTop(event.line); break;
    case Event::What::ListSelect: static_cast<LogList*>(widget)->setSelection(event.line); break;
    case Event::What::ProgressRange:
        static_cast<QProgressBar*>(widget)->setRange(event.rangeLow, event.rangeHigh);
        break;
    case Event::What::ProgressPos: static_cast<QProgressBar*>(widget)->setValue(event.position); break;
    case Event::What::AnimPlay:
    case Event::What::AnimStop:
        // advanceAnimations goes by this flag. The frame is fetched at once in both cases, so a
        // stop also shows the frame the screen then holds.
        control->playing = event.what == Event::What::AnimPlay;
        showFrame(*control);
        break;
    case Event::What::Focus:
        // Qt forgets to show the focus after a mouse click; the focus is always shown here.
        setAttribute(Qt::WA_KeyboardFocusChange);
        widget->setFocus(Qt::OtherFocusReason);
        showDefaultFor(widget);
        break;
    default: break;
    }
}

void WindowView::repaintControl(Handle control, bool now) {
    const Control* item = find(control);
    if (item == nullptr) return;
    QWidget* surface = item->widget;
    // A scroll area draws its content on the viewport, so a repaint of the outer widget would not
    // renew the lines.
    if (auto* list = qobject_cast<QAbstractScrollArea*>(surface)) surface = list->viewport();
    // repaint draws before it returns; update queues the drawing and lets several requests merge
    // into one.
    if (now) surface->repaint();
    else surface->update();
}

// Refreshes only the clips marked as playing; the pace is set by whoever calls it.
void WindowView::advanceAnimations() {
    for (const Control& control : controls_)
        if (control.playing) showFrame(control);
}

void WindowView::showAnimationFrames() {
    // A clip is opened after its window was created, so the still frame is taken on showing.
    for (const Control& control : controls_)
        if (control.kind == Kind::Animation) showFrame(control);
}

// Estimates the pixels a caption needs, so that a layout dump can show it beside the control's
// real width. Controls that are neither button nor label give 0.
int WindowView::captionWidth(const Control& control) const {
    const auto* button = qobject_cast<const QAbstractButton*>(control.widget);
    const auto* label = qobject_cast<const QLabel*>(control.widget);
    if (button == nullptr && label == nullptr) return 0;
    QString caption = button != nullptr ? button->text() : label->text();
    // The ampersand marks the access key and takes no width: "&Save" is measured as "Save".
    caption.remove(QLatin1Char('&'));
    const int text = QFontMetrics(control.widget->font()).horizontalAdvance(caption);
    if (control.kind == Kind::CheckBox)
        return text + style()->pixelMetric(QStyle::PM_IndicatorWidth) +
               style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    // The division undoes the doubling, so one margin and 4 pixels are added: a margin of 6 adds
    // 10.
    if (control.kind == Kind::Button) return text + 2 * style()->pixelMetric(QStyle::PM_ButtonMargin) / 2 + 4;
    return text;
}

// Writes the base units first, then for each control its id, x, y, width, height, visibility and
// caption width, and last the lines of the lists. isVisibleTo tells whether a control would show
// if the window did, so the dump also works on a hidden window.
std::vector<std::string> WindowView::layoutDump() const {
    std::vector<std::string> lines{"units " + std::to_string(units_.x) + " " + std::to_string(units_.y)};
    for (const Control& control : controls_) {
        const QRect place = control.widget->geometry();
        lines.push_back(std::to_string(control.id) + " " + std::to_string(place.x()) + " " + std::to_string(place.y()) +
                        " " + std::to_string(place.width()) + " " + std::to_string(place.height()) + " " +
                        (control.widget->isVisibleTo(this) ? "1" : "0") + " " + std::to_string(captionWidth(control)));
    }
    for (const Control& control : controls_)
        if (const auto* list = dynamic_cast<const LogList*>(control.widget))
            for (const QString& line : list->lines())
                lines.push_back("line " + std::to_string(control.id) + " " + line.toStdString());
    return lines;
}

// Gives positions in screen coordinates, first the window's client area and then the controls that
// are not hidden.
std::vector<std::string> WindowView::screenDump(const std::string& name) const {
    const auto rect = [](const QPoint& at, const QSize& size) {
        return std::to_string(at.x()) + " " + std::to_string(at.y()) + " " + std::to_string(size.width()) + " " +
               std::to_string(size.height());
    };
    std::vector<std::string> lines{"window " + name + " " + rect(mapToGlobal(QPoint(0, 0)), size())};
    for (const Control& control : controls_)
        if (control.widget->isVisibleTo(this))
            lines.push_back("place " + name + " " + std::to_string(control.id) + " " +
                            rect(control.widget->mapToGlobal(QPoint(0, 0)), control.widget->size()));
    return lines;
}

void WindowView::closeEvent(QCloseEvent* event) {
    // Refusing the event keeps the window open; whether it closes is left to the layer.
    event->ignore();
    // Some window managers offer a close on every window: where the window has no close box,
    // it asks what Escape asks (the prompt's Cancel).
    if (auto state = screen_.window(handle_); state && !state->closeBox) {
        Input::Keystroke escape;
        escape.key = Input::Key::Escape;
        // Names this window as the target of the key.
        escape.window = handle_;
        input_.key(escape);
        return;
    }
    input_.closeBox(handle_);
}

void WindowView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The callback may be empty, hence the test; it runs after the window's own background work.
    if (painted_) painted_(*this);
}

}  // namespace desktop::qt

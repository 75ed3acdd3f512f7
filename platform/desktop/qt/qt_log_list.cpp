/*
 * Draws a scrolling list of text lines by hand and reports clicks and dropped files through its
 * hooks. The vertical scroll bar counts lines, so its value is the index of the top line, while
 * the horizontal one counts pixels. A click does not move the highlight: it calls the select hook,
 * and the highlight changes when setSelection is called. Changes to the lines adjust the scroll
 * ranges and queue a paint, which draws from lines_, selection_ and the scroll positions.
 */
#include "platform/desktop/qt/qt_log_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QUrl>

namespace desktop::qt {
namespace {

// Links that are not local files are left out, so a drag of web links alone gives an empty list,
// as does one without any links.
std::vector<std::string> localPaths(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (mime == nullptr || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

constexpr int kMargin = 2;

}  // namespace

LogList::LogList(QWidget* parent, Hooks hooks) : QAbstractScrollArea(parent), hooks_(std::move(hooks)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Drops stay off until acceptDrops turns them on.
    setAcceptDrops(false);
}

int LogList::rowHeight() const { return fontMetrics().height(); }

// At least 1, even when the viewport is lower than one row. A height of 100 with rows of 15 gives
// 6.
int LogList::visibleRows() const { return std::max(1, viewport()->height() / rowHeight()); }

int LogList::rowAt(int y) const {
    const int row = verticalScrollBar()->value() + y / rowHeight();
    return row < lines_.size() ? row : -1;
}

void LogList::updateScrollBars() {
    // The last scroll position puts the last line at the bottom: 100 lines with 6 visible give a
    // range of 0 to 94. A list that fits gets 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(lines_.size()) - visibleRows()));
    verticalScrollBar()->setPageStep(visibleRows());
    horizontalScrollBar()->setRange(0, std::max(0, widest_ + 2 * kMargin - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void LogList::reset() {
    lines_.clear();
    selection_ = -1;
    widest_ = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void LogList::insertLine(int index, const QString& line) {
    // An index outside the list, such as -1, appends.
    if (index < 0 || index > lines_.size()) index = static_cast<int>(lines_.size());
    lines_.insert(index, line);
    // Only ever grows here; reset sets it back to 0.
    widest_ = std::max(widest_, fontMetrics().horizontalAdvance(line));
    updateScrollBars();
    viewport()->update();
}

void LogList::setTop(int top) {
    // The scroll bar limits the value to its range, so a top past the end shows the last page.
    verticalScrollBar()->setValue(top);
    viewport()->update();
}

// A row of -1 stands for no selection.
void LogList::setSelection(int row) {
    selection_ = row;
    viewport()->update();
}

void LogList::acceptDrops(bool accept) {
    setAcceptDrops(accept);
    // In a scroll area the drag events arrive at the viewport, so it has to accept them too.
    viewport()->setAcceptDrops(accept);
}

void LogList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int top = verticalScrollBar()->value();
    // Scrolled right by 50, this is 2 - 50 = -48, which moves the text left. The highlight keeps
    // the full width, since only the text is shifted.
    const int left = kMargin - horizontalScrollBar()->value();
    const int height = rowHeight();
    // Whole lines only: a line that does not fit below the others is left for the scroll bar.
    const int last = std::min(static_cast<int>(lines_.size()), top + visibleRows());
    for (int row = top; row < last; ++row) {
        const QRect place(0, (row - top) * height, viewport()->width(), height);
        if (row == selection_) {
            painter.fillRect(place, palette().highlight());
            painter.setPen(palette().highlightedText().color());
        } else {
            painter.setPen(palette().text().color());
        }
        painter.drawText(place.adjusted(left, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         lines_[row]);
    }
    // The focus is a dotted frame round the selected line, or round the top line without one.
    if (hasFocus()) {
        // Counted from the top line: with top 10 and 6 rows visible, selection 12 gives 2, while
        // 30 or -1 gives 0.
        const int row = selection_ >= top && selection_ < top + visibleRows() ? selection_ - top : 0;
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The Fusion style draws no focus frame without this state.
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.rect = QRect(0, row * height, viewport()->width(), height);
        focus.backgroundColor = palette().base().color();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void LogList::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogList::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void LogList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The ranges depend on how many rows and pixels fit, so they follow the new size.
    updateScrollBars();
}

void LogList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    if (const int row = rowAt(event->position().toPoint().y()); row >= 0) hooks_.select(row, false);
}

void LogList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
    // Qt sends a normal press for the first click, so a double click calls the hook with false and
    // then with true.
    if (const int row = rowAt(event->position().toPoint().y()); row >= 0) hooks_.select(row, true);
}

// Files the program cannot name (outside every mapped drive) are refused while they are dragged.
bool LogList::takes(const QMimeData* mime) const {
    const auto paths = localPaths(mime);
    return !paths.empty() && hooks_.takesDrop(paths);
}

void LogList::dragEnterEvent(QDragEnterEvent* event) {
    if (takes(event->mimeData())) event->acceptProposedAction();
}

void LogList::dragMoveEvent(QDragMoveEvent* event) {
    if (takes(event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void LogList::dropEvent(QDropEvent* event) {
    const auto paths = localPaths(event->mimeData());
    // The paths are checked again on the drop itself, and a refused drop does not reach the drop
    // hook.
    if (paths.empty() || !hooks_.takesDrop(paths)) return event->ignore();
    event->acceptProposedAction();
    hooks_.drop(paths);
}

}  // namespace desktop::qt

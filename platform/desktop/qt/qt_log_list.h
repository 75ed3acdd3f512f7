// A list box drawn from its own lines, so that adding a line and repainting stays cheap
// however long the log grows.
#pragma once

#include <QAbstractScrollArea>
#include <QStringList>
#include <functional>

// A forward declaration is enough here, because takes() handles the type through a pointer.
class QMimeData;

namespace desktop::qt {

class LogList final : public QAbstractScrollArea {
public:
    // The list reports user actions through these callbacks. WindowView binds select and drop to
    // its Input, and answers takesDrop with true when the screen has no refusal for the paths.
    struct Hooks {
        std::function<void(int row, bool doubleClick)> select;
        std::function<bool(const std::vector<std::string>& paths)> takesDrop;
        std::function<void(const std::vector<std::string>& paths)> drop;
    };
    LogList(QWidget* parent, Hooks hooks);

    void reset();
    // WindowView passes -1 for each line when it fills a new list from the state's lines in order.
    void insertLine(int index, const QString& line);
    void setTop(int top);
    void setSelection(int row);
    void acceptDrops(bool accept);
    // Hands out a reference to the list's own lines, so it must not be kept beyond the list's
    // life.
    const QStringList& lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool takes(const QMimeData* mime) const;
    int rowHeight() const;
    int visibleRows() const;
    int rowAt(int y) const;
    void updateScrollBars();

    Hooks hooks_;
    QStringList lines_;
    // Starts at -1, which is no row index.
    int selection_ = -1;
    int widest_ = 0;
};

}  // namespace desktop::qt

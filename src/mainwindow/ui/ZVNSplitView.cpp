/*
 * A side-by-side splitter whose divider is painted by its own handle class, which Qt obtains
 * through createHandle().
 */
#include "mainwindow/ui/ZVNSplitView.h"

#include "foundation/ZVNColors.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

class ZVNSplitViewHandle : public QSplitterHandle
{
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ZVNColors::zvnSummarySlipBackgroundColor());
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(ZVNColors::zvnButtonColor(), 3, Qt::SolidLine, Qt::RoundCap));
        // A short grip across the middle of the divider, along its length.
        if (orientation() == Qt::Horizontal) {
            // Panes side by side have an upright divider, so the grip is upright too: a divider 6
            // wide and 400 high gets a line at x = 3 from 190 to 210, and the round caps of the
            // 3-point pen add 1.5 at each end.
            const qreal x = width() / 2.0;
            painter.drawLine(QPointF(x, height() / 2.0 - 10), QPointF(x, height() / 2.0 + 10));
        } else {
            const qreal y = height() / 2.0;
            painter.drawLine(QPointF(width() / 2.0 - 10, y), QPointF(width() / 2.0 + 10, y));
        }
    }
};

} // namespace

ZVNSplitView::ZVNSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    setHandleWidth(dividerThickness);
    // A drag stops at a pane's minimum size instead of folding the pane away.
    setChildrenCollapsible(false);
}

QSplitterHandle* ZVNSplitView::createHandle()
{
    return new ZVNSplitViewHandle(orientation(), this);
}

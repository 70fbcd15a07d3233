/*
 * Supplies the press handling and the coordinate flips shared by the drawn selectors. A press is
 * flipped into selector coordinates, looked up through the virtual tagForLocation, stored, and
 * then announced.
 */
#include "panes/ui/ZVNSelectionsButtonView.h"

#include <QMouseEvent>
#include <QPainter>

ZVNSelectionsButtonView::ZVNSelectionsButtonView(QWidget* parent) : QWidget(parent) {}

ZVNSelectionsButtonView::~ZVNSelectionsButtonView() = default;

qint64 ZVNSelectionsButtonView::tagForLocation(const QPointF&) const
{
    return -1;
}

QString ZVNSelectionsButtonView::name() const
{
    return name_.isEmpty() ? QString::fromLatin1(metaObject()->className()) : name_;
}

QPointF ZVNSelectionsButtonView::selectorPoint(const QPointF& viewPoint) const
{
    return QPointF(viewPoint.x(), height() - viewPoint.y());
}

QRectF ZVNSelectionsButtonView::viewRect(const QRectF& selectorRect) const
{
    // Flipping swaps the top and bottom edges, so the height is subtracted too: in a view 80 high,
    // a rectangle at y 40 and 32 high starts at 80 - 40 - 32 = 8.
    return QRectF(selectorRect.x(), height() - selectorRect.y() - selectorRect.height(), selectorRect.width(),
                  selectorRect.height());
}

void ZVNSelectionsButtonView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

void ZVNSelectionsButtonView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const qint64 tag = tagForLocation(selectorPoint(event->position()));
    if (tag < 0)
        return;
    // Stored before the signal, so a receiver that reads selected() already gets the new tag.
    setSelected(tag);
    update();
    emit clickedButton({{QStringLiteral("tag"), tag}, {QStringLiteral("sender"), name()}});
}

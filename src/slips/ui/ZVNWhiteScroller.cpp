#include "slips/ui/ZVNWhiteScroller.h"

#include <QPainter>
#include <QPaintEvent>
#include <QStyleOptionSlider>

void ZVNWhiteScroller::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect knob = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Mid));
    painter.drawRoundedRect(QRectF(knob).adjusted(2, 2, -2, -2), 3, 3);
}

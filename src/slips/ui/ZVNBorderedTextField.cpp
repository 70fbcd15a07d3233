/*
 * Paints the base field first, then a frame inset by half the pen's width, so the line stays
 * inside the widget.
 */
#include "slips/ui/ZVNBorderedTextField.h"

#include <QPainter>

void ZVNBorderedTextField::paintEvent(QPaintEvent* event)
{
    ZVNTextField::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Mid), 2));
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

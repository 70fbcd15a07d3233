#include "slips/ui/ZVNHiddenScroller.h"

#include <QPainter>
#include <QPaintEvent>

void ZVNHiddenScroller::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), color_);
    }
    if (isKnobVisible())
        QScrollBar::paintEvent(event);
}

#include "slips/ui/ZVNHiddenScroller.h"

#include <QPaintEvent>
#include <QPainter>

void ZVNHiddenScroller::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), color_);
    }
    if (isKnobVisible())
        QScrollBar::paintEvent(event);
}

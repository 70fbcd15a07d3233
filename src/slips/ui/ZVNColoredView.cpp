#include "slips/ui/ZVNColoredView.h"

#include <QPaintEvent>
#include <QPainter>

void ZVNColoredView::paintEvent(QPaintEvent* event)
{
    QPainter(this).fillRect(event->rect(), bkgroundColor_);
}

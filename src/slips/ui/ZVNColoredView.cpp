/*
 * Paints the exposed rectangle in the stored colour, nothing else.
 */
#include "slips/ui/ZVNColoredView.h"

#include <QPainter>
#include <QPaintEvent>

void ZVNColoredView::paintEvent(QPaintEvent* event)
{
    QPainter(this).fillRect(event->rect(), bkgroundColor_);
}

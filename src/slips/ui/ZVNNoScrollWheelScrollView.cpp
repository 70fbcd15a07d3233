#include "slips/ui/ZVNNoScrollWheelScrollView.h"

#include <QWheelEvent>

void ZVNNoScrollWheelScrollView::wheelEvent(QWheelEvent* event)
{
    const bool vertical = event->angleDelta().y() != 0 || event->pixelDelta().y() != 0;
    if (vertical) {
        event->accept(); // swallowed: not passed on to an enclosing view either
        return;
    }
    QScrollArea::wheelEvent(event);
}

/*
 * Opens the menu on the press itself; exec blocks until it closes, so the button is drawn pressed
 * for that long.
 */
#include "slips/ui/ZVNButton.h"

#include <QMenu>
#include <QMouseEvent>

void ZVNButton::mousePressEvent(QMouseEvent* event)
{
    if (doesNotOverrideMouseDown_ || event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    setDown(true);
    if (clickMenu_)
        clickMenu_->exec(mapToGlobal(QPoint(0, height())));
    setDown(false);
    event->accept();
}

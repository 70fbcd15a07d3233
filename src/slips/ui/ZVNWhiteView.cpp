#include "slips/ui/ZVNWhiteView.h"

#include <QPainter>
#include <QPaintEvent>

ZVNWhiteView::ZVNWhiteView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZVNWhiteView::paintEvent(QPaintEvent* event)
{
    QPainter(this).fillRect(event->rect(), palette().color(QPalette::Base));
}

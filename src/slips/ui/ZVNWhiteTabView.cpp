#include "slips/ui/ZVNWhiteTabView.h"

#include <QPaintEvent>
#include <QPainter>

ZVNWhiteTabView::ZVNWhiteTabView(QWidget* parent) : QTabWidget(parent) {}

void ZVNWhiteTabView::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Base));
    }
    QTabWidget::paintEvent(event);
}

#include "slips/ui/ZVNWhiteTabView.h"

#include <QPainter>
#include <QPaintEvent>

ZVNWhiteTabView::ZVNWhiteTabView(QWidget* parent) : QTabWidget(parent) {}

void ZVNWhiteTabView::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Base));
    }
    QTabWidget::paintEvent(event);
}

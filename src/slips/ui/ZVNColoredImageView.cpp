/*
 * Paints a stored background colour in the exposed area, then lets QLabel draw the centred image
 * over it.
 */
#include "slips/ui/ZVNColoredImageView.h"

#include <QPainter>
#include <QPaintEvent>

ZVNColoredImageView::ZVNColoredImageView(QWidget* parent) : QLabel(parent), bkgColor_(palette().color(QPalette::Base))
{
    setAlignment(Qt::AlignCenter);
}

void ZVNColoredImageView::setBkgColor(const QColor& colour)
{
    if (colour != bkgColor_)
        bkgColor_ = colour;
}

void ZVNColoredImageView::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLabel opens its own on the same widget.
        QPainter painter(this);
        painter.fillRect(event->rect(), bkgColor_);
    }
    QLabel::paintEvent(event);
}

/*
 * Draws the due-date bar and turns mouse events into calls on its model, which holds the buttons
 * and their state. The model measures y upwards from the bottom edge, so rectangles pass through
 * viewRect before drawing and mouse positions through barPoint before they reach it. The model
 * answers changes with needsDisplay, which schedules a repaint.
 */
#include "mainwindow/ui/ZVNButtonsBarInputView.h"

#include "foundation/ZVNColors.h"
#include "foundation/ZVNFonts.h"
#include "mainwindow/ZVNButtonsBarInput.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ZVNButtonsBarInputView::ZVNButtonsBarInputView(QWidget* parent) : QWidget(parent)
{
    bar_ = new ZVNButtonsBarInput(this);
    setObjectName(QStringLiteral("buttonsBarInput"));
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(29);
    connect(bar_, &ZVNButtonsBarInput::needsDisplay, this, qOverload<>(&QWidget::update));
}

ZVNButtonsBarInputView::~ZVNButtonsBarInputView() = default;

QSize ZVNButtonsBarInputView::sizeHint() const
{
    return QSize(700, height());
}

// Subtracting the rectangle's height as well turns its upper edge in the model into its top in the
// view. In the 29-point view, y 5 with height 18 becomes 29 - 5 - 18 = 6.
QRectF ZVNButtonsBarInputView::viewRect(const QRectF& barRect) const
{
    return QRectF(barRect.x(), height() - barRect.y() - barRect.height(), barRect.width(), barRect.height());
}

QPointF ZVNButtonsBarInputView::barPoint(const QPointF& viewPoint) const
{
    return QPointF(viewPoint.x(), height() - viewPoint.y());
}

QPoint ZVNButtonsBarInputView::centreOfButton(int index) const
{
    return viewRect(ZVNButtonsBarInput::rectOfButtonAtIndex(index)).center().toPoint();
}

void ZVNButtonsBarInputView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dirty = event->rect();
    painter.setPen(ZVNColors::zvnLightGrayLineColor());
    // Half a point in from the edge puts the line's centre in the middle of the outermost pixel
    // row.
    painter.drawLine(QPointF(dirty.left(), 0.5), QPointF(dirty.right(), 0.5));
    painter.drawLine(QPointF(dirty.left(), height() - 0.5), QPointF(dirty.right(), height() - 0.5));
    static const QColor buttonColour = QColor::fromRgbF(0.5546875, 0.5546875, 0.5546875, 1);
    static const QColor hoverColour = QColor::fromRgbF(0.7, 0.7, 0.7, 1);
    painter.setFont(ZVNFonts::zolVanButtonBarFont());
    for (const ZVNButtonsBarInput::Button& button : bar_->buttons()) {
        const QRectF rect = viewRect(ZVNButtonsBarInput::rectOfButtonAtIndex(button.index));
        // Selection wins over hovering when a button is both.
        const QColor fill = button.selected ? buttonColour
                            : button.dark   ? hoverColour
                                            : QColor(Qt::transparent);
        if (fill.alpha() > 0) {
            QPainterPath pill;
            const double radius = rect.height() / 2;
            // The round ends lie outside the button's rectangle: 60 by 18 gives radius 9 and a
            // pill 78 wide, so the title keeps the full 60.
            pill.addRoundedRect(rect.adjusted(-radius, 0, radius, 0), radius, radius);
            painter.fillPath(pill, fill);
        }
        painter.setPen(button.selected || button.dark ? ZVNColors::white() : ZVNColors::black());
        painter.drawText(rect, Qt::AlignCenter, button.title);
    }
}

void ZVNButtonsBarInputView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    bar_->mouseDown(barPoint(event->position()));
}

void ZVNButtonsBarInputView::mouseMoveEvent(QMouseEvent* event)
{
    const int index = ZVNButtonsBarInput::indexForMouseLocation(barPoint(event->position()));
    // The model hears only of changes, not of every movement within one button.
    if (index == hovered_)
        return;
    hovered_ = index;
    if (index >= 0)
        bar_->mouseEntered(index);
    else
        bar_->mouseExited();
}

void ZVNButtonsBarInputView::leaveEvent(QEvent* event)
{
    // Forgetting the button makes a return to the same one count as a new entry.
    hovered_ = -1;
    bar_->mouseExited();
    QWidget::leaveEvent(event);
}

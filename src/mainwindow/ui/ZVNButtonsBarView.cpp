/*
 * Draws the button bar with its separators and overflow buttons, and passes mouse and size changes
 * on to the model, which keeps the items and their rectangles. The model's y runs upwards, so
 * viewRect and barPoint convert between the two systems. Its needsDisplay signal brings a repaint
 * and, if the narrowest width changed, a new layout. A press that asks for the overflow menu comes
 * back as a signal with the years; the view shows the menu and returns the pick or the dismissal
 * to the model.
 */
#include "mainwindow/ui/ZVNButtonsBarView.h"

#include "foundation/ZVNColors.h"
#include "foundation/ZVNFonts.h"
#include "mainwindow/ZVNButtonsBar.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// A colour built on first use does not depend on the order in which globals are initialized.
const QColor& buttonsBarViewButtonColor()
{
    static const QColor color = QColor::fromRgbF(0.5546875, 0.5546875, 0.5546875, 1);
    return color;
}

const QColor& buttonsBarViewHoverColor()
{
    static const QColor color = QColor::fromRgbF(0.7, 0.7, 0.7, 1);
    return color;
}

// The up-and-down arrows of the overflow button: two small chevrons, 7 points wide.
constexpr double buttonsBarViewArrowWidth = 7;

// Draws from 1 to 10 points below topLeft: the upper chevron has its tip at y + 1, the lower one
// at y + 10.
void buttonsBarViewDrawArrows(QPainter& painter, const QPointF& topLeft, const QColor& colour)
{
    QPainterPath path;
    const double x = topLeft.x();
    const double y = topLeft.y();
    path.moveTo(x, y + 4);
    path.lineTo(x + 3.5, y + 1);
    path.lineTo(x + 7, y + 4);
    path.moveTo(x, y + 7);
    path.lineTo(x + 3.5, y + 10);
    path.lineTo(x + 7, y + 7);
    painter.setPen(QPen(colour, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace

ZVNButtonsBarView::ZVNButtonsBarView(QWidget* parent) : QWidget(parent)
{
    bar_ = new ZVNButtonsBar(this);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(25);
    connect(bar_, &ZVNButtonsBar::needsDisplay, this, [this] {
        update();
        // New years, currencies or groups change how narrow the bar can go.
        if (const double narrowest = bar_->narrowestWidth(); narrowest != narrowest_) {
            narrowest_ = narrowest;
            updateGeometry();
        }
    });
    connect(bar_, &ZVNButtonsBar::overflowMenuRequested, this, &ZVNButtonsBarView::openOverflowMenu);
}

ZVNButtonsBarView::~ZVNButtonsBarView() = default;

QMenu* ZVNButtonsBarView::overflowMenu() const
{
    return menu_;
}

QSize ZVNButtonsBarView::sizeHint() const
{
    // Prefers 600 but never less than the minimum: a bar that needs 640 asks for 640.
    return QSize(std::max(600, minimumSizeHint().width()), height());
}

QSize ZVNButtonsBarView::minimumSizeHint() const
{
    // Rounded up, since 412.3 cut down to 412 would be too narrow for the buttons.
    return QSize(int(std::ceil(bar_->narrowestWidth())), height());
}

QRectF ZVNButtonsBarView::viewRect(const QRectF& barRect) const
{
    return QRectF(barRect.x(), height() - barRect.y() - barRect.height(), barRect.width(), barRect.height());
}

QPointF ZVNButtonsBarView::barPoint(const QPointF& viewPoint) const
{
    return QPointF(viewPoint.x(), height() - viewPoint.y());
}

QPoint ZVNButtonsBarView::centreOfItem(int index) const
{
    // The index is a position in the model's current list. One outside it gives (-1, -1), a point
    // outside the view.
    if (index < 0 || index >= bar_->buttons().size())
        return QPoint(-1, -1);
    return viewRect(bar_->rectOfButton(bar_->buttons().at(index))).center().toPoint();
}

void ZVNButtonsBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setFont(ZVNFonts::zolVanButtonBarFont());
    const QFontMetricsF metrics(painter.font());
    // Decides between two styles: hovering with a lighter colour of its own, or hovering that
    // looks the same as selection.
    const bool hoverApart = bar_->hasHoverColourOfItsOwn();
    for (const ZVNButtonsBar::Item& item : bar_->buttons()) {
        const QRectF rect = viewRect(bar_->rectOfButton(item));
        if (item.type == QLatin1String("separator")) {
            painter.fillRect(rect, buttonsBarViewButtonColor());
            continue;
        }
        // The pill: the rectangle with a round end of the rectangle's height at each side.
        QColor fill = Qt::transparent;
        bool whiteTitle = false;
        if (hoverApart) {
            if (item.selected)
                fill = buttonsBarViewButtonColor();
            else if (item.dark)
                fill = buttonsBarViewHoverColor();
            whiteTitle = item.selected || item.dark;
        } else if (item.selected || item.dark) {
            fill = buttonsBarViewButtonColor();
            whiteTitle = true;
        }
        if (fill.alpha() > 0) {
            QPainterPath pill;
            const double radius = rect.height() / 2;
            // Widened by one radius at each side, so the round ends fall outside the item's
            // rectangle and do not narrow the room for the title.
            pill.addRoundedRect(rect.adjusted(-radius, 0, radius, 0), radius, radius);
            painter.fillPath(pill, fill);
        }
        const QColor titleColour = whiteTitle ? ZVNColors::white() : ZVNColors::black();
        const double titleWidth = metrics.horizontalAdvance(item.title);
        double titleX = rect.x() + (rect.width() - titleWidth) / 2;
        if (item.type == QLatin1String("overFlow") || item.type == QLatin1String("currencyOverFlow")) {
            // Moves the title left by half of the arrows plus gap, (7 + 4) / 2 = 5.5, so the two
            // are centred together. A 40-wide title in an 80-wide item at x 100 moves from 120 to
            // 114.5; the arrows run from 158.5 to 165.5, and the middle stays at 140.
            titleX -= (buttonsBarViewArrowWidth + 4) / 2;
            // The arrows of the variant turn white only under the mouse.
            const bool whiteArrows = hoverApart ? item.dark : (item.selected || item.dark);
            buttonsBarViewDrawArrows(painter, QPointF(titleX + titleWidth + 4, rect.y() + 2),
                                     whiteArrows ? ZVNColors::white() : ZVNColors::black());
        }
        painter.setPen(titleColour);
        painter.drawText(QRectF(titleX, rect.y(), titleWidth + 1, rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, item.title);
    }
}

void ZVNButtonsBarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Stored before the model sees the press, because mouseDown can lead straight to
    // openOverflowMenu, which places the menu at this point.
    lastPressGlobal_ = event->globalPosition().toPoint();
    bar_->mouseDown(barPoint(event->position()));
}

void ZVNButtonsBarView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = barPoint(event->position());
    int index = -1;
    // Hovering follows the buttons only, never a separator.
    for (const ZVNButtonsBar::Item& item : bar_->buttons())
        if (item.type != QLatin1String("separator") && bar_->rectOfButton(item).contains(point)) {
            // Keeps the item's own index, which is what mouseEntered is given, and stops at the
            // first item hit.
            index = item.index;
            break;
        }
    if (index == hovered_)
        return;
    hovered_ = index;
    if (index >= 0)
        bar_->mouseEntered(index);
    else
        bar_->mouseExited();
}

void ZVNButtonsBarView::leaveEvent(QEvent* event)
{
    hovered_ = -1;
    bar_->mouseExited();
    QWidget::leaveEvent(event);
}

void ZVNButtonsBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The model cannot see the widget, so each new width has to be handed to it for its layout.
    bar_->setWidth(width());
}

void ZVNButtonsBarView::openOverflowMenu(const QStringList& years)
{
    // At most one menu is open at a time; a previous one is closed before its pointer is replaced.
    if (menu_)
        menu_->close();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("buttonsBarOverflowMenu"));
    // Without this, each opening would leave another hidden menu behind as a child of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString& year : years) {
        QAction* action = menu->addAction(year);
        // The year is captured by copy, as the loop variable refers into a list that may be gone
        // when the user picks.
        connect(action, &QAction::triggered, bar_, [this, year] { bar_->displayChosenOverflowedYear(year); });
    }
    // A pick is reported after the menu hid: a hiding without a pick, seen a turn later, is a dismissal.
    connect(menu, &QMenu::aboutToHide, bar_, &ZVNButtonsBar::overflowMenuDismissed, Qt::QueuedConnection);
    menu_ = menu;
    // A request that did not come from a press opens at the centre of the second item. A null
    // point stands for "no press", which is why it is reset after use.
    const QPoint at = lastPressGlobal_.isNull() ? mapToGlobal(centreOfItem(1)) : lastPressGlobal_;
    lastPressGlobal_ = QPoint();
    // Returns at once instead of waiting for a choice, so the results arrive through the
    // connections made above.
    menu->popup(at);
}

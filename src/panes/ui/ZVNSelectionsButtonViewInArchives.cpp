/*
 * Lays out, hit-tests and paints the four archive buttons. Tags and button indexes are numbered
 * differently, so painting goes from the selected tag to an index, while a press goes from a
 * rectangle to a tag. Both use buttonRectAtIndex, which keeps the painted buttons and the
 * clickable areas together. That geometry runs y up and passes through viewRect before it is
 * drawn.
 */
#include "panes/ui/ZVNSelectionsButtonViewInArchives.h"

#include "foundation/Localization.h"
#include "foundation/ZVNColors.h"
#include "foundation/ZVNFonts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Index of the button of a tag: orders for anything but 1, 3 and 4.
int archivesSelectorIndexOfTag(qint64 tag)
{
    // Must stay the inverse of the index and tag pairs in tagForLocationInWidth, or a press would
    // highlight a different button from the one hit.
    switch (tag) {
    case 4:
        return 1;
    case 1:
        return 2;
    case 3:
        return 3;
    default:
        return 0;
    }
}

bool archivesSelectorContains(const QRectF& rect, const QPointF& point)
{
    // The right and upper edges are left out, unlike in QRectF::contains, so a point on the border
    // shared by two buttons belongs to the right-hand one only.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

// The four pictures, drawn in a 20-point square: a list of orders, a bank, a person, a folder.
void archivesSelectorDrawIcon(QPainter& painter, int index, const QPointF& centre, const QColor& colour)
{
    painter.save();
    // Moves the origin to the upper left corner of the 20-point square, so the numbers below run
    // from 0 to 20 with y down, as in the view.
    painter.translate(centre - QPointF(10, 10));
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    switch (index) {
    case 0:
        path.addRoundedRect(QRectF(3, 1, 14, 18), 2, 2);
        for (int line = 0; line < 3; ++line) {
            path.moveTo(6, 6 + 4 * line);
            path.lineTo(14, 6 + 4 * line);
        }
        break;
    case 1:
        path.moveTo(1, 7);
        path.lineTo(10, 1);
        path.lineTo(19, 7);
        path.closeSubpath();
        for (int column = 0; column < 3; ++column) {
            path.moveTo(4 + 6 * column, 9);
            path.lineTo(4 + 6 * column, 16);
        }
        path.moveTo(1, 18.5);
        path.lineTo(19, 18.5);
        break;
    case 2:
        path.addEllipse(QRectF(6, 1, 8, 8));
        path.moveTo(2, 19);
        path.cubicTo(2, 10, 18, 10, 18, 19);
        break;
    default:
        path.moveTo(1, 4);
        path.lineTo(8, 4);
        path.lineTo(10, 6);
        path.lineTo(19, 6);
        path.lineTo(19, 17);
        path.lineTo(1, 17);
        path.closeSubpath();
        break;
    }
    painter.drawPath(path);
    painter.restore();
}

} // namespace

ZVNSelectionsButtonViewInArchives::ZVNSelectionsButtonViewInArchives(QWidget* parent)
    : ZVNSelectionsButtonView(parent)
{
    setObjectName(QStringLiteral("archivesTypeSelector"));
    // Starts on the orders. This only stores the tag and emits no clickedButton.
    setSelected(2);
    setMinimumHeight(80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ZVNSelectionsButtonViewInArchives::~ZVNSelectionsButtonViewInArchives() = default;

QRectF ZVNSelectionsButtonViewInArchives::buttonRectAtIndex(int index, double width)
{
    // Half of the four buttons' 256 points lies on each side of the middle. In a width of 300 the
    // first starts at 150 - 128 = 22 and the last at 214, ending at 278.
    return QRectF(64.0 * index + width / 2 - 128, 40, 64, 32);
}

qint64 ZVNSelectionsButtonViewInArchives::tagForLocationInWidth(const QPointF& location, double width)
{
    // Beneficiaries, orders, groups, own accounts: the order the buttons are tried in.
    static const struct
    {
        int index;
        qint64 tag;
    } order[] = {{2, 1}, {0, 2}, {3, 3}, {1, 4}};
    // The rectangles do not overlap, so the order of the tries does not change the result.
    for (const auto& button : order)
        if (archivesSelectorContains(buttonRectAtIndex(button.index, width), location))
            return button.tag;
    // Beside the buttons, or on the title below them, there is no tag, and the base class then
    // leaves the selection as it is.
    return -1;
}

qint64 ZVNSelectionsButtonViewInArchives::tagForLocation(const QPointF& location) const
{
    return tagForLocationInWidth(location, width());
}

QString ZVNSelectionsButtonViewInArchives::titleForTag(qint64 tag)
{
    static const char* const keys[] = {"zv5ArchivesTitleOrders", "zv5ArchivesTitleAccounts",
                                       "zv5ArchivesTitleBeneficiaries", "zv5ArchivesTitleGroups"};
    // The keys stand in button index order, so the index found for the tag picks its title as
    // well.
    return localizedMiscString(QString::fromLatin1(keys[archivesSelectorIndexOfTag(tag)]));
}

void ZVNSelectionsButtonViewInArchives::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), ZVNColors::zvnButtonBarBackgroundColor());
    const int selectedIndex = archivesSelectorIndexOfTag(selected());
    // In a view 80 high, the button's y range of 40 to 72 from the bottom becomes 8 to 40 from the
    // top. The gradient is filled before the icons, which would otherwise be covered.
    const QRectF pressed = viewRect(buttonRectAtIndex(selectedIndex, width()));
    QLinearGradient gradient(pressed.topLeft(), pressed.bottomLeft());
    gradient.setStops(ZVNColors::zvnButtonBarGradientPressed());
    painter.fillRect(pressed, gradient);
    const QColor text = ZVNColors::zvnButtonBarFontColor();
    for (int index = 0; index < 4; ++index) {
        const QRectF button = viewRect(buttonRectAtIndex(index, width()));
        archivesSelectorDrawIcon(painter, index, button.center(),
                                 index == selectedIndex ? palette().color(QPalette::Highlight) : text);
    }
    painter.setPen(ZVNColors::lightGray());
    // Four buttons have five borders: index 4 has no button, but its x is the right edge of the
    // last one.
    for (int index = 0; index <= 4; ++index) {
        const double x = buttonRectAtIndex(index, width()).x();
        painter.drawLine(QPointF(x, height() - 72), QPointF(x, height() - 40));
    }
    painter.setFont(ZVNFonts::zolVanDrawerLabelFont());
    painter.setPen(text);
    // The title's box ends 11 points above the bottom edge and is 20 high, so in a view 80 high it
    // spans 49 to 69, clear of the buttons that end at 40.
    painter.drawText(QRectF(13, height() - 11 - 20, width() - 26, 20), Qt::AlignLeft | Qt::AlignBottom,
                     titleForTag(selected()));
}

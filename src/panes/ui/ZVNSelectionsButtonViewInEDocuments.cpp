/*
 * Paints the five folder tabs and handles both ways of using them, clicking and dropping. Clicks
 * go through the base class, which asks tagForLocation and stores the tag. Drags keep the tab
 * under the cursor in enteredTag_, which paintEvent shows as a ring, and a drop emits the ids with
 * the folder's type. Tags differ from tab positions at both ends: "all" is tag 100 at index 0 and
 * "other" is tag 0 at index 4.
 */
#include "panes/ui/ZVNSelectionsButtonViewInEDocuments.h"

#include "foundation/Localization.h"
#include "foundation/ZVNColors.h"
#include "foundation/ZVNErrorsReporting.h"
#include "foundation/ZVNFonts.h"
#include "panes/ZVNEDocumentsVC.h"

#include <QDragEnterEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace {

// In tab order from left to right; folders_, foldersSelected_ and the x positions below use the
// same index.
const char* const eDocumentsSelectorLabelKeys[] = {"eDocumentLabelAll", "eDocumentLabelDebit",
                                                   "eDocumentLabelCreditl", "eDocumentLabelExtracts",
                                                   "eDocumentLabelOther"};
// Each picture starts 42 points into its 150-point tab: 42 + 150 * index. Being 105 wide, it ends
// 3 points before the next tab. A change of tabWidth must be carried over here by hand.
constexpr double eDocumentsSelectorImageX[] = {42, 192, 342, 492, 642};
constexpr double eDocumentsSelectorImageY = 5;
const QSizeF eDocumentsSelectorFolderSize(105, 30);

} // namespace

ZVNSelectionsButtonViewInEDocuments::ZVNSelectionsButtonViewInEDocuments(QWidget* parent)
    : ZVNSelectionsButtonView(parent)
{
    setObjectName(QStringLiteral("eDocumentsTypeSelector"));
    setSelected(100);
    setMinimumHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAcceptDrops(true);
    // Both pictures of each tab are drawn once here and reused for every paint, so the labels keep
    // the text and font they had at construction.
    for (int index = 0; index < 5; ++index) {
        const QString label = localizedMiscString(QString::fromLatin1(eDocumentsSelectorLabelKeys[index]));
        folders_[index] = folderWithLabel(label, false);
        foldersSelected_[index] = folderWithLabel(label, true);
    }
}

ZVNSelectionsButtonViewInEDocuments::~ZVNSelectionsButtonViewInEDocuments() = default;

QRectF ZVNSelectionsButtonViewInEDocuments::rectAtIndex(int index, double height)
{
    return QRectF(index * tabWidth, 0, tabWidth, height);
}

qint64 ZVNSelectionsButtonViewInEDocuments::tagForX(double x)
{
    // Each tab owns its left border but not its right one: x 150 is tag 1, x 310 is tag 2 and x
    // 599 is tag 3.
    if (x >= 0 && x < tabWidth)
        return 100;
    if (x >= tabWidth && x < 2 * tabWidth)
        return 1;
    if (x >= 2 * tabWidth && x < 3 * tabWidth)
        return 2;
    if (x >= 3 * tabWidth && x < 4 * tabWidth)
        return 3;
    // Reached from 600 points on, and also for a negative x. The result is never -1, so the base
    // class finds a tag for every left press.
    return 0;
}

qint64 ZVNSelectionsButtonViewInEDocuments::tagForLocation(const QPointF& location) const
{
    return tagForX(location.x());
}

QRectF ZVNSelectionsButtonViewInEDocuments::rectForTag(qint64 tag) const
{
    switch (tag) {
    case 0:
        // Covers only the 150 points from x 600, though tagForX counts everything further right as
        // this tab too.
        return rectAtIndex(4, height());
    case 1:
    case 2:
    case 3:
        return rectAtIndex(int(tag), height());
    default:
        return QRectF();
    }
}

int ZVNSelectionsButtonViewInEDocuments::indexForSelectedTag(qint64 tag)
{
    switch (tag) {
    case 0:
        return 4;
    case 1:
    case 2:
    case 3:
        return int(tag);
    default:
        // Tag 100 lands here, and so does an unknown tag, so the index returned always fits the
        // five-element arrays.
        return 0;
    }
}

QImage ZVNSelectionsButtonViewInEDocuments::folderWithLabel(const QString& label, bool selected)
{
    // Drawn at twice the size, so the picture stays sharp on dense screens.
    const qreal scale = 2;
    QImage image((eDocumentsSelectorFolderSize * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // The image has 210 by 60 pixels, but with this ratio the painter works in 105 by 30 points.
    // It has to be set before the painter is opened.
    image.setDevicePixelRatio(scale);
    // A new QImage has undefined pixels; without this the area around the folder shape could show
    // rubbish.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A folder with its tab at the top left, in the picture's own coordinates (y down).
    QPainterPath folder;
    folder.moveTo(1, 6);
    folder.lineTo(1, 28);
    folder.quadTo(1, 29, 2, 29);
    folder.lineTo(103, 29);
    folder.quadTo(104, 29, 104, 28);
    folder.lineTo(104, 8);
    folder.quadTo(104, 6, 102, 6);
    folder.lineTo(30, 6);
    folder.lineTo(26, 1);
    folder.lineTo(3, 1);
    folder.quadTo(1, 1, 1, 3);
    folder.closeSubpath();
    const QColor fill = selected ? QColor(74, 125, 190) : QColor(236, 236, 236);
    const QColor edge = selected ? QColor(52, 96, 156) : QColor(160, 160, 160);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawPath(folder);
    painter.setFont(ZVNFonts::zolVanFolderLabelFont());
    painter.setPen(selected ? ZVNColors::white() : ZVNColors::black());
    // Measured with the painter's font, which must therefore be set first. The label gets 105 - 36
    // = 69 points from x 33, so it ends at 102 at the latest, inside the folder's right edge at
    // 104.
    const QFontMetricsF metrics(painter.font());
    // The label sits 7 points above the picture's bottom edge, 33 points from its left.
    const QString shown = metrics.elidedText(label, Qt::ElideRight, eDocumentsSelectorFolderSize.width() - 36);
    // drawText takes the baseline, hence the descent: with a descent of 3 the baseline is at 30 -
    // 7 - 3 = 20.
    painter.drawText(QPointF(33, eDocumentsSelectorFolderSize.height() - 7 - metrics.descent()), shown);
    return image;
}

void ZVNSelectionsButtonViewInEDocuments::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ZVNColors::zvnButtonBarBackgroundColor());
    auto imageRect = [this](int index) {
        return viewRect(QRectF(QPointF(eDocumentsSelectorImageX[index], eDocumentsSelectorImageY),
                               eDocumentsSelectorFolderSize));
    };
    // All five are drawn unselected first. The gradient further down then covers the selected tab
    // whole, its plain picture included, and the selected picture goes on top, so this order
    // matters.
    for (int index = 0; index < 5; ++index)
        painter.drawImage(imageRect(index), folders_[index]);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(ZVNColors::lightGray());
    for (int line = 1; line <= 5; ++line)
        painter.drawLine(QPointF(line * tabWidth, 0), QPointF(line * tabWidth, height()));
    painter.drawLine(QPointF(0, 0), QPointF(width(), 0));
    painter.drawLine(QPointF(0, height() - 1), QPointF(width(), height() - 1));

    const int selectedIndex = indexForSelectedTag(selected());
    const QRectF pressed = viewRect(rectAtIndex(selectedIndex, height()));
    QLinearGradient gradient(pressed.topLeft(), pressed.bottomLeft());
    gradient.setStops(ZVNColors::zvnButtonBarGradientPressed());
    painter.fillRect(pressed, gradient);
    painter.drawImage(imageRect(selectedIndex), foldersSelected_[selectedIndex]);

    // 100 cannot occur here, because dropTagAt turns it into -1.
    if (enteredTag_ >= 0 && enteredTag_ <= 3) {
        // A one-point pen draws the right and bottom sides just outside the rectangle's size, so
        // it is shrunk by one to keep the ring inside the tab. Each pass then moves one point
        // further in, giving three nested frames.
        QRectF ring = viewRect(rectForTag(enteredTag_)).adjusted(0, 0, -1, -1);
        const QColor colours[] = {ZVNColors::zvnFocusRing1Color(), ZVNColors::zvnFocusRing3Color(),
                                  ZVNColors::zvnFocusRing1Color()};
        painter.setBrush(Qt::NoBrush);
        for (const QColor& colour : colours) {
            painter.setPen(QPen(colour, 1));
            painter.drawRect(ring);
            ring.adjust(1, 1, -1, -1);
        }
    }
}

qint64 ZVNSelectionsButtonViewInEDocuments::dropTagAt(const QPointF& viewPoint) const
{
    const qint64 tag = tagForLocation(selectorPoint(viewPoint));
    // "All" is not a type that a record can be filed into, and the type already listed would
    // change nothing.
    return tag == 100 || tag == selected() ? -1 : tag;
}

void ZVNSelectionsButtonViewInEDocuments::dragEnterEvent(QDragEnterEvent* event)
{
    // Judges the entry point just as a move is judged, so the ring and the answer to the drag are
    // there from the start.
    dragMoveEvent(event);
}

void ZVNSelectionsButtonViewInEDocuments::dragMoveEvent(QDragMoveEvent* event)
{
    // Drags without the list's own format count as being over no tab, so they are refused and show
    // no ring.
    const qint64 tag = event->mimeData()->hasFormat(ZVNEDocumentsVC::indexesPasteboardType())
                           ? dropTagAt(event->position())
                           : -1;
    // Moves come in quick succession; a repaint is asked for only when the cursor reaches another
    // tab.
    if (tag != enteredTag_) {
        enteredTag_ = tag;
        update();
    }
    if (tag < 0) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ZVNSelectionsButtonViewInEDocuments::dragLeaveEvent(QDragLeaveEvent*)
{
    enteredTag_ = -1;
    update();
}

void ZVNSelectionsButtonViewInEDocuments::dropEvent(QDropEvent* event)
{
    // Worked out again from the drop point instead of taken from enteredTag_, which is cleared
    // next so that the ring goes away however the drop ends.
    const qint64 tag = dropTagAt(event->position());
    enteredTag_ = -1;
    update();
    if (tag < 0) {
        event->ignore();
        return;
    }
    const QStringList ids = ZVNEDocumentsVC::idsFromMimeData(event->mimeData());
    // Also the way out for data that yields no ids: the failure is reported, the drop refused and
    // nothing emitted.
    if (ids.isEmpty()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Could not read the dragged e-documents"),
            "-[ZVNSelectionsButtonViewInEDocuments concludeDragOperation:]");
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The tag is 0 to 3 at this point, so narrowing it to int loses nothing.
    emit fileEDocumentsIntoType(ids, int(tag));
}

void ZVNSelectionsButtonViewInEDocuments::mouseReleaseEvent(QMouseEvent* event)
{
    enteredTag_ = -1;
    update();
    ZVNSelectionsButtonView::mouseReleaseEvent(event);
}

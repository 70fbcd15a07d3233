/*
 * Draws the tab selector and turns clicks and arrow keys into tab choices for a delegate.
 * Positions come from ZVNSegmentedControlGeometry, so drawing and hit testing share one set of
 * rectangles computed from the current size. A left click and an arrow key both end in
 * mouseDownAt(), which stores the tag and then tells the delegate, while selectTag() only stores
 * and repaints. The unseen count and the indexing state are asked of the delegate at each paint,
 * so a change in them shows after the next repaint. Painting also starts and stops the spinner's
 * timer.
 */
#include "mainwindow/ui/ZVNSegmentedControlView.h"

#include "foundation/Localization.h"
#include "foundation/ZVNColors.h"
#include "foundation/ZVNFonts.h"
#include "mainwindow/ZVNSegmentedControlGeometry.h"
#include "platform/NotificationCenter.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>

namespace Geometry = ZVNSegmentedControlGeometry;

namespace {

// Built at the first call and kept, so the font is not made while the program's globals are being
// set up, before the application object exists.
const QFont& segmentedControlFont()
{
    static const QFont font = ZVNFonts::fontWithFace(ZVNFace::System, 13);
    return font;
}

const QFont& segmentedControlCaptionFont()
{
    static const QFont font = ZVNFonts::fontWithFace(ZVNFace::System, 9);
    return font;
}

QColor segmentedControlGridColor()
{
    return QColor::fromRgbF(0.58, 0.58, 0.58, 1);
}

QColor segmentedControlBadgeColor()
{
    return QColor::fromRgbF(0.55, 0.55, 0.55, 1);
}

// Tags run from 1 to 4. Tag 1 has no case of its own: it takes the default, as does a tag out of
// range.
QString segmentedControlLabelKey(int tag)
{
    switch (tag) {
    case 2:
        return QStringLiteral("segmentedControlArchives");
    case 3:
        return QStringLiteral("segmentedControlAbstracts");
    case 4:
        return QStringLiteral("segmentedControlEDocuments");
    default:
        return QStringLiteral("segmentedControlPayments");
    }
}

// Shared by labelForTag() and drawLabelForTag(). The blanks are measured as part of the label,
// which keeps room between the name and the pill around the count.
const QString segmentedControlSpaces = QStringLiteral("    ");

} // namespace

ZVNSegmentedControlView::ZVNSegmentedControlView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("segmentedControl"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(localizedMiscString(QStringLiteral("segmentedControlAccessibleName")));
    // The callback captures this, so the destructor has to remove the observer.
    NotificationCenter::defaultCenter().addObserver(QStringLiteral("ZVNSegmentedControlShoudlBeRefreshed"),
                                                    nullptr, this,
                                                    [this](const Notification&) { refreshBadge(); });
    spinnerTimer_ = new QTimer(this);
    // Twelve steps of 80 ms make one turn in 960 ms. A tick repaints the spinner's square and not
    // the whole control.
    spinnerTimer_->setInterval(80);
    connect(spinnerTimer_, &QTimer::timeout, this, [this] {
        spinnerStep_ = (spinnerStep_ + 1) % 12;
        update(Geometry::spinnerRect(size()).toAlignedRect());
    });
}

ZVNSegmentedControlView::~ZVNSegmentedControlView()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Selects without telling the delegate, so the window can follow a tab change made elsewhere
// without causing another one. The tag is stored unchecked.
void ZVNSegmentedControlView::selectTag(int tag)
{
    selectedTag_ = tag;
    update();
}

void ZVNSegmentedControlView::setInvisible(bool invisible)
{
    invisible_ = invisible;
    update();
}

void ZVNSegmentedControlView::refresh()
{
    update();
}

void ZVNSegmentedControlView::refreshBadge()
{
    // Notifications reach us on the main thread already.
    update();
}

QRectF ZVNSegmentedControlView::rectForTag(int tag) const
{
    return Geometry::rectForTag(tag, size());
}

int ZVNSegmentedControlView::tagForLocation(QPointF point) const
{
    return Geometry::tagForLocation(point, size());
}

QString ZVNSegmentedControlView::unseenEDocumentsCountText() const
{
    // Without a delegate the count is 0, and zero or less gives a null text. Callers test isNull()
    // to decide whether there is a pill.
    const int count = delegate_ ? delegate_->unseenEDocumentsCount() : 0;
    if (count <= 0)
        return QString();
    return QString::number(count);
}

// With 3 unseen e-documents, tag 4 gives its name, four blanks and "3"; with none it gives the
// bare name, like the other tabs.
QString ZVNSegmentedControlView::labelForTag(int tag) const
{
    QString label = localizedMiscString(segmentedControlLabelKey(tag));
    if (tag == 4) {
        const QString count = unseenEDocumentsCountText();
        if (!count.isNull())
            label += segmentedControlSpaces + count;
    }
    return label;
}

bool ZVNSegmentedControlView::isSpinning() const
{
    return spinnerTimer_->isActive();
}

QSize ZVNSegmentedControlView::sizeHint() const
{
    // The segments' width plus 140 on either side. The segments sit in the middle, so the room for
    // the spinner and its caption at the right is matched at the left.
    return QSize(int(4 * Geometry::buttonsWidth) + 2 * 140, 30);
}

QSize ZVNSegmentedControlView::minimumSizeHint() const
{
    return QSize(int(4 * Geometry::buttonsWidth), 30);
}

// The layers go from back to front: background, pressed segment, separators, labels, focus ring,
// spinner. Moving the pressed fill later would cover the label and the lines.
void ZVNSegmentedControlView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), ZVNColors::zvnButtonBarBackgroundColor());
    if (invisible_) {
        // The early return skips drawSpinningProgress(), where the timer is otherwise stopped, so
        // a hidden selector would go on ticking without this.
        if (spinnerTimer_->isActive())
            spinnerTimer_->stop();
        return;
    }
    // The pressed segment.
    const QRectF pressed = rectForTag(selectedTag_);
    // An empty rectangle means that the selected tag has no segment to press; the focus ring below
    // is left out for the same reason.
    if (!pressed.isEmpty()) {
        QLinearGradient gradient(pressed.topLeft(), pressed.bottomLeft());
        gradient.setStops(ZVNColors::zvnButtonBarGradientPressed());
        painter.fillRect(pressed, gradient);
    }
    // Separators, crisp: the top edge and the five segment edges.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(segmentedControlGridColor(), 1));
    painter.drawLine(QPointF(0, 0), QPointF(width(), 0));
    for (int k = 0; k <= 4; ++k) {
        const qreal x = Geometry::separatorX(k, size());
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    painter.restore();
    for (int tag = Geometry::firstTag; tag <= Geometry::lastTag; ++tag)
        drawLabelForTag(painter, tag);
    if (hasFocus() && !pressed.isEmpty()) {
        // The keyboard's place: a ring inside the selected segment.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRoundedRect(pressed.adjusted(2, 2, -2, -2), 3, 3);
        painter.restore();
    }
    drawSpinningProgress(painter);
}

// Places the whole label as one text, blanks and count included, and then draws it in parts when
// there is a count, because the name and the digits have different colours. The pill is filled
// first so that the digits lie on top of it.
void ZVNSegmentedControlView::drawLabelForTag(QPainter& painter, int tag) const
{
    const bool selected = tag == selectedTag_;
    const QFontMetricsF metrics(segmentedControlFont());
    const QString name = localizedMiscString(segmentedControlLabelKey(tag));
    const QString count = tag == 4 ? unseenEDocumentsCountText() : QString();
    const QString label = count.isNull() ? name : name + segmentedControlSpaces + count;
    const QSizeF labelSize(metrics.horizontalAdvance(label), metrics.height());
    const QPointF origin = Geometry::labelOrigin(tag, labelSize, size());
    const QColor textColor = selected ? ZVNColors::white() : palette().color(QPalette::WindowText);
    painter.setFont(segmentedControlFont());
    if (!count.isNull()) {
        const QSizeF countSize(metrics.horizontalAdvance(count), metrics.height());
        const QRectF badge = Geometry::badgeRect(origin, labelSize, countSize, size());
        QPainterPath pill;
        // Corners of half the text height give the pill its round ends.
        pill.addRoundedRect(badge, countSize.height() / 2, countSize.height() / 2);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The colours swap with the selection: a white pill with dark digits on the pressed
        // segment, a grey pill with white digits on the others.
        painter.fillPath(pill, selected ? ZVNColors::white() : segmentedControlBadgeColor());
        painter.restore();
        const QRectF nameBox(
            origin, QSizeF(metrics.horizontalAdvance(name + segmentedControlSpaces), labelSize.height()));
        if (selected) {
            painter.setPen(QColor(0, 0, 0, 90));
            painter.drawText(nameBox.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, name);
        }
        painter.setPen(textColor);
        painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, name);
        painter.setPen(selected ? ZVNColors::darkGray() : ZVNColors::white());
        // The count takes the last part of the measured label. In a label 100 wide with a count 14
        // wide, the digits start 86 to the right of the origin.
        painter.drawText(
            QRectF(QPointF(origin.x() + labelSize.width() - countSize.width(), origin.y()), countSize),
            Qt::AlignLeft | Qt::AlignVCenter, count);
        return;
    }
    if (selected) {
        // White on the pressed grey reads better with a faint shadow under it.
        painter.setPen(QColor(0, 0, 0, 90));
        painter.drawText(QRectF(origin + QPointF(0, 1), labelSize), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    painter.setPen(textColor);
    painter.drawText(QRectF(origin, labelSize), Qt::AlignLeft | Qt::AlignVCenter, label);
}

// Keeps the timer in step with the delegate's indexing state. Both tests of isActive() matter:
// start() on a running timer would begin its interval again at each repaint.
void ZVNSegmentedControlView::drawSpinningProgress(QPainter& painter)
{
    if (!delegate_ || !delegate_->isIndexingAbstracts()) {
        if (spinnerTimer_->isActive())
            spinnerTimer_->stop();
        return;
    }
    if (!spinnerTimer_->isActive())
        spinnerTimer_->start();
    const QRectF square = Geometry::spinnerRect(size());
    // The small spinner: twelve spokes fading behind the leading one, centred in the square.
    const qreal radius = std::min<qreal>(8, square.height() / 2 - 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(square.center());
    QColor spoke = palette().color(QPalette::WindowText);
    for (int i = 0; i < 12; ++i) {
        // The spoke just before spinnerStep_ is the leading one. At step 3, spoke 2 gives (2 + 12
        // - 3) % 12 = 11 and full opacity 1.0, while spoke 3 gives 0 and the faintest 0.15. Adding
        // 12 keeps the remainder from going negative.
        spoke.setAlphaF(0.15 + 0.85 * ((i + 12 - spinnerStep_) % 12) / 11.0);
        painter.setPen(QPen(spoke, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius));
        // The painter turns instead of the line: twelve turns of 30 degrees make the full circle,
        // clockwise.
        painter.rotate(30);
    }
    painter.restore();
    const QString caption = localizedMiscString(QStringLiteral("indexingAbstractsLabel"));
    const QFontMetricsF captionMetrics(segmentedControlCaptionFont());
    const QSizeF captionSize(captionMetrics.horizontalAdvance(caption), captionMetrics.height());
    // The caption ends where the spinner's spokes begin.
    QPointF origin = Geometry::captionOrigin(captionSize, size());
    // Moves the caption left when it would run into the spokes. With a radius of 8 its right end
    // stays at least 12 left of the square's centre.
    origin.setX(std::min(origin.x(), square.center().x() - radius - 4 - captionSize.width()));
    painter.setFont(segmentedControlCaptionFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(origin, captionSize), Qt::AlignLeft | Qt::AlignVCenter, caption);
}

// The one route for a choice made by the user, by mouse or by key. The new tag is stored before
// the delegate is told, so a delegate that reads selectedTag() in clickedButton() finds the new
// one.
void ZVNSegmentedControlView::mouseDownAt(QPointF point)
{
    const int tag = tagForLocation(point);
    // The point lies outside the segments.
    if (tag < 1)
        return;
    // While the binder is locked a click selects nothing and tells nobody.
    if (delegate_ && !delegate_->acceptsSelectorClicks())
        return;
    selectTag(tag);
    if (delegate_)
        delegate_->clickedButton(tag);
}

void ZVNSegmentedControlView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        mouseDownAt(event->position());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

QMenu* ZVNSegmentedControlView::menuForLocation(QPointF point)
{
    if (tagForLocation(point) != 4)
        return nullptr;
    // Made at the first request and owned by this widget. The action reads delegate_ when it is
    // triggered, so a delegate set later is the one that gets the call.
    if (!markAllAsReadMenu_) {
        markAllAsReadMenu_ = new QMenu(this);
        QAction* markAll = markAllAsReadMenu_->addAction(
            localizedMiscString(QStringLiteral("edocumentsMenuTitleMarkAllAsRead")));
        markAll->setObjectName(QStringLiteral("markAllAsRead"));
        connect(markAll, &QAction::triggered, this, [this] {
            if (delegate_)
                delegate_->flagAllEDocumentsAsSeen();
        });
    }
    return markAllAsReadMenu_;
}

void ZVNSegmentedControlView::contextMenuEvent(QContextMenuEvent* event)
{
    QPointF point = event->pos();
    // From the keyboard (the menu key) the menu belongs to the selected segment.
    if (event->reason() == QContextMenuEvent::Keyboard && selectedTag_ >= 1)
        point = rectForTag(selectedTag_).center();
    if (QMenu* menu = menuForLocation(point))
        menu->popup(event->globalPos());
    // Accepted even where there is no menu, so the event does not go on to the parent widget.
    event->accept();
}

void ZVNSegmentedControlView::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || invisible_) {
        QWidget::keyPressEvent(event);
        return;
    }
    // With nothing selected, either arrow goes to tag 1. At the ends the clamp keeps the tag:
    // Right on 4 gives 4 again, and the delegate is not told.
    const int tag = selectedTag_ < 1 ? 1 : std::clamp(selectedTag_ + step, 1, 4);
    // Acts as a click in the middle of the segment, so a locked binder refuses the keys just as it
    // refuses the mouse.
    if (tag != selectedTag_)
        mouseDownAt(rectForTag(tag).center());
    event->accept();
}

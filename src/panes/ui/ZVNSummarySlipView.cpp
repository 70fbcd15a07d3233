/*
 * Paints one white slip per account side by side on a dark ground and reports clicks on them.
 * refreshFrame takes a snapshot of the delegate's account maps into infos_; painting and
 * hit-testing both work from that copy, so a click matches what was drawn. The total and preview
 * labels are asked for again at each paint. After the figures change, refreshFrame has to be
 * called, as a plain repaint shows the old ones.
 */
#include "panes/ui/ZVNSummarySlipView.h"

#include "foundation/ZVNFonts.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor& summarySlipBackground()
{
    static const QColor colour(72, 84, 102);
    return colour;
}

// A text with its bottom `fromBottom` points above the slip's bottom edge.
void summarySlipText(QPainter& painter, const QFont& font, const QColor& colour, const QString& text,
                     const QRectF& slip, qreal x, qreal fromBottom, bool rightAligned = false)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(colour);
    // Only a null text becomes a question mark; an empty one that is not null draws nothing.
    const QString shown = text.isNull() ? QStringLiteral("?") : text;
    // x is the text's right end when right-aligned and its left end otherwise. Either way 16
    // points stay free at the far side: with x 221 points from the slip's left edge, 205 remain
    // for the text.
    const qreal room = rightAligned ? x - slip.left() - 16 : slip.right() - 16 - x;
    const QString fitted = metrics.elidedText(shown, Qt::ElideRight, room);
    const qreal left = rightAligned ? x - metrics.horizontalAdvance(fitted) : x;
    // slipRect ends one point above the view's bottom, so adding 1 makes fromBottom count from the
    // view's own edge. In a view 250 high, fromBottom 155 puts the text's bottom at 95 and its
    // baseline one descent higher.
    painter.drawText(QPointF(left, slip.bottom() + 1 - fromBottom - metrics.descent()), fitted);
}

} // namespace

ZVNSummarySlipView::Delegate::~Delegate() = default;

ZVNSummarySlipView::ZVNSummarySlipView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("summarySlipView"));
    // Leaves one point free above and below the slip.
    setMinimumHeight(int(slipHeight) + 2);
}

QRectF ZVNSummarySlipView::slipRect(int index, qreal viewHeight)
{
    // Anchored to the bottom, so in a taller view the spare height appears above the slips.
    return QRectF(firstSlipX + slipStep * index, viewHeight - 1 - slipHeight, slipWidth, slipHeight);
}

int ZVNSummarySlipView::slipIndexAtX(qreal x, int count)
{
    for (int i = 0; i < count; ++i) {
        const qreal left = firstSlipX + slipStep * i;
        // Both ends are excluded, and the hit strip is 215 points wide from the slip's left edge;
        // a click between two strips finds nothing. The height is not looked at, so a click above
        // or below a slip counts as well.
        if (x > left && x < left + 215)
            return i;
    }
    return -1;
}

void ZVNSummarySlipView::refreshFrame()
{
    // Without a delegate the list becomes empty, which removes all slips from the view.
    infos_ = delegate_ ? delegate_->zvnMSV5accountsInfos() : QVariantList();
    // The minimum width grows with the number of slips, which is what makes a surrounding scroll
    // area scroll instead of squeezing them.
    setMinimumWidth(int(wantedWidth(int(infos_.size()))));
    update();
}

void ZVNSummarySlipView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), summarySlipBackground());
    const QFont& bold = ZVNFonts::zolVanListFontBold();
    const QFont& list = ZVNFonts::zolVanListFontStandard();
    const QFont& label = ZVNFonts::zolVanDrawerLabelFont();
    const QColor black(Qt::black);
    const QColor grey(120, 120, 120);
    const QString total = delegate_ ? delegate_->zvnMSV5TotalLabel() : QString();
    for (int i = 0; i < infos_.size(); ++i) {
        const QVariantMap info = infos_.at(i).toMap();
        const QRectF slip = slipRect(i, height());
        QPainterPath path;
        path.addRoundedRect(slip, 10, 10);
        painter.fillPath(path, Qt::white);
        const qreal left = slip.left() + 16;
        const qreal right = slip.left() + 221;
        // No logos are shipped: the bank's name in the logo's place.
        painter.setPen(QColor(60, 60, 60));
        painter.setFont(ZVNFonts::zolVanSlipTitleFont());
        // The name's box is 24 points high with its lower edge 181 above the view's bottom, so it
        // stays clear of the account line at 155.
        painter.drawText(QRectF(left, slip.bottom() + 1 - 181 - 24, right - left, 24), Qt::AlignCenter,
                         QFontMetricsF(painter.font())
                             .elidedText(info.value(QStringLiteral("bankName")).toString(), Qt::ElideRight,
                                         right - left));
        // A missing key gives a null string, which summarySlipText shows as a question mark. For
        // "withoutRate" null counts as empty, so that line is simply left out.
        auto text = [&](const char* key) {
            const QVariant value = info.value(QLatin1String(key));
            return value.isValid() ? value.toString() : QString();
        };
        summarySlipText(painter, bold, black, text("fullAccountNameLabel"), slip, left, 155);
        summarySlipText(painter, bold, black, text("fullAccountNameAmount"), slip, right, 155, true);
        summarySlipText(painter, label, grey, text("bankName"), slip, left, 142);
        summarySlipText(painter, label, grey, text("account"), slip, left, 129);
        summarySlipText(painter, bold, black, text("otherPaymentsLabel"), slip, left, 83);
        summarySlipText(painter, label, grey, total, slip, left, 70);
        summarySlipText(painter, list, black, text("otherPaymentsTotalAmount"), slip, right, 70, true);
        // Amounts left out for want of a rate, between the two groups.
        if (!text("withoutRate").isEmpty())
            summarySlipText(painter, label, QColor(170, 40, 40), text("withoutRate"), slip, left, 52);
        summarySlipText(painter, bold, black, text("validatedPaymentsLabel"), slip, left, 37);
        summarySlipText(painter, label, grey, total, slip, left, 24);
        summarySlipText(painter, list, black, text("validatedPaymentsTotalAmount"), slip, right, 24, true);
        // A missing key reads as false, so the preview then carries its normal label.
        const bool incomplete = info.value(QStringLiteral("previewIsIncomplete")).toBool();
        const QString preview = delegate_ ? (incomplete ? delegate_->zvnMSV5PreviewIncompleteLabel()
                                                        : delegate_->zvnMSV5PreviewLabel())
                                          : QString();
        summarySlipText(painter, label, grey, preview, slip, left, 11);
        summarySlipText(painter, bold, black, text("validatedPaymentsPreviewAmount"), slip, right, 11, true);
    }
}

void ZVNSummarySlipView::mousePressEvent(QMouseEvent* event)
{
    // The index comes from the count of infos_ itself, so at() below stays in range.
    const int index = slipIndexAtX(event->position().x(), int(infos_.size()));
    if (index < 0 || !delegate_)
        return;
    // Sends the account as the map holds it; if the key is missing the delegate gets a null
    // string.
    delegate_->userClickedAccount(infos_.at(index).toMap().value(QStringLiteral("account")).toString());
}

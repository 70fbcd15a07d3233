#include "mainwindow/ZVNSegmentedControlGeometry.h"

namespace ZVNSegmentedControlGeometry {

QRectF rectForTag(int tag, QSizeF size)
{
    if (tag < firstTag || tag > lastTag)
        return QRectF();
    // The segments span the whole height, so flipping the y axis leaves them where they are.
    return QRectF(separatorX(tag - 1, size), 0, buttonsWidth, size.height());
}

int tagForLocation(QPointF point, QSizeF size)
{
    for (int tag = firstTag; tag <= lastTag; ++tag) {
        const QRectF r = rectForTag(tag, size);
        // Half-open on the right and at the bottom, as the platform's point-in-rectangle test.
        if (point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom())
            return tag;
    }
    return -1;
}

qreal separatorX(int k, QSizeF size)
{
    return size.width() / 2 - 2 * buttonsWidth + k * buttonsWidth;
}

QPointF labelOrigin(int tag, QSizeF labelSize, QSizeF size)
{
    const QRectF r = rectForTag(tag, size);
    // Measured from the bottom edge the label starts at h/2 - lh/2; from the top edge that is the same.
    return QPointF(r.x() + (r.width() - labelSize.width()) / 2, r.height() / 2 - labelSize.height() / 2);
}

QRectF badgeRect(QPointF origin, QSizeF labelSize, QSizeF countSize, QSizeF size)
{
    Q_UNUSED(size);
    const qreal height = countSize.height() - 1;
    // Bottom edge of the pill, measured upwards: the label's bottom less the offset; flipped, its top edge
    // lies at the label's bottom plus the offset, less its height.
    const qreal labelBottomDown = origin.y() + labelSize.height();
    return QRectF(origin.x() + labelSize.width() - countSize.width() - 6,
                  labelBottomDown + badgeYOffset - height, countSize.width() + 12, height);
}

QRectF spinnerRect(QSizeF size)
{
    return QRectF(size.width() - size.height() - 10, 0, size.height(), size.height());
}

QPointF captionOrigin(QSizeF captionSize, QSizeF size)
{
    const QRectF spinner = spinnerRect(size);
    // The caption's bottom lies at 1/2.5 of the height measured upwards; it ends 5 points into the
    // spinner's square, where the small spinner leaves room.
    return QPointF(spinner.x() - captionSize.width() + 5,
                   size.height() - size.height() / 2.5 - captionSize.height());
}

} // namespace ZVNSegmentedControlGeometry

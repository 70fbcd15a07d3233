#include "connection/ui/ZVNQRCodeView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The white margin kept around the picture, as a share of its side: a code drawn flush against the black
// ground has no quiet zone and cannot be read (about four modules of a usual challenge code).
constexpr qreal qrViewQuietZone = 0.08;

} // namespace

ZVNQRCodeView::ZVNQRCodeView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZVNQRCodeView::setImage(const QImage& image)
{
    image_ = image;
    update();
}

QRectF ZVNQRCodeView::imageRectForDevicePixelRatio(qreal devicePixelRatio) const
{
    if (image_.isNull() || width() <= 0 || height() <= 0)
        return QRectF();
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // In device pixels: the largest whole scale that fits, else the fractional one that fits.
    const qreal withMargins = 1 + 2 * qrViewQuietZone;
    const qreal fit = std::min(width() * ratio / (image_.width() * withMargins),
                               height() * ratio / (image_.height() * withMargins));
    const qreal scale = fit >= 1.0 ? std::floor(fit) : fit;
    const qreal w = image_.width() * scale;
    const qreal h = image_.height() * scale;
    // Whole device pixels for the corner, so module edges fall on pixel edges.
    const qreal x = std::floor((width() * ratio - w) / 2);
    const qreal y = std::floor((height() * ratio - h) / 2);
    return QRectF(x / ratio, y / ratio, w / ratio, h / ratio);
}

void ZVNQRCodeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (image_.isNull())
        return;
    const qreal ratio = painter.device()->devicePixelRatio();
    const QRectF area = imageRectForDevicePixelRatio(ratio);
    const qreal margin = std::ceil(qrViewQuietZone * std::max(area.width(), area.height()) * ratio) / ratio;
    // Transparent parts show white, as on paper.
    painter.fillRect(area.adjusted(-margin, -margin, margin, margin), Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setOpacity(1.0);
    painter.drawImage(area, image_);
}

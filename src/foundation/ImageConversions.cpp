/*
 * Both conversions paint onto a new premultiplied canvas and then convert it to the format handed
 * out.
 */
#include "foundation/ImageConversions.h"

#include <QPainter>

QImage ZVNImage::resizedImageToPixelDimensions(const QImage& image, const QSize& pixels)
{
    if (image.isNull())
        return image;
    // A width or height of zero or less gives a null image.
    if (pixels.isEmpty())
        return QImage();
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        // Source mode copies the image's alpha instead of blending.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), pixels), image);
    }
    return result.convertToFormat(QImage::Format_RGBA8888);
}

QImage ZVNImage::ciImageWithBackgroundColor(const QImage& image, const QColor& color)
{
    if (image.isNull())
        return QImage();
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    // Without the same ratio, an image of ratio 2 would cover only a quarter of the canvas.
    result.setDevicePixelRatio(image.devicePixelRatio());
    result.fill(color);
    {
        QPainter painter(&result);
        painter.drawImage(0, 0, image);
    }
    return result.convertToFormat(color.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
}

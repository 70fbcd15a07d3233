// Two image conversions: a copy at an exact pixel size (icons and pictures stored at a fixed size), and an
// image flattened onto a colour (barcode and text recognition want no transparency).
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

class ZVNImage
{
public:
    // A null image comes back unchanged; otherwise a new RGBA image (8 bits a sample, not premultiplied)
    // of exactly `pixels`, the whole image scaled to fill it and copied with its own alpha.
    static QImage resizedImageToPixelDimensions(const QImage& image, const QSize& pixels);
    // An image of the same size: `color` fills it and the image is drawn over it. A null image gives a
    // null image.
    static QImage ciImageWithBackgroundColor(const QImage& image, const QColor& color);
};

/*
 * Turns what a bank sent into a picture within fixed bounds. decode() refuses empty or oversized
 * input, then judges by the characters present whether Base64 has to be undone first; both routes
 * end in the same bounded reader. A null QImage is the only sign of failure, whatever the cause.
 */
#include "connection/ZVNChallengeImage.h"

#include <QBuffer>
#include <QImageReader>

namespace {

QImage challengeImageFromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    reader.setAllocationLimit(ZVNChallengeImage::allocationLimitMegabytes);
    // The size the header announces is checked before any pixel is decoded.
    const QSize announced = reader.size();
    // The product is taken in 64 bits, as 65536 by 65536 would overflow an int. 4096 by 4096
    // passes, 4097 by 4096 does not.
    if (!announced.isValid() || announced.isEmpty()
        || qint64(announced.width()) * qint64(announced.height()) > ZVNChallengeImage::maximumPixels)
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    if (qint64(image.width()) * qint64(image.height()) > ZVNChallengeImage::maximumPixels)
        return QImage();
    return image;
}

bool challengeImageLooksLikeBase64(const QByteArray& bytes)
{
    for (const char c : bytes) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                             || c == '+' || c == '/' || c == '=' || c == ' ' || c == '\t' || c == '\r'
                             || c == '\n';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

QImage ZVNChallengeImage::decode(const QByteArray& bytesOrBase64)
{
    if (bytesOrBase64.isEmpty() || bytesOrBase64.size() > maximumInputBytes)
        return QImage();
    // PNG data starts with byte 0x89 and JPEG with 0xFF, both outside this alphabet, so such raw
    // images skip the Base64 route.
    if (challengeImageLooksLikeBase64(bytesOrBase64)) {
        QByteArray text = bytesOrBase64;
        // The strict decoding below would fail on white space.
        text.replace(' ', QByteArray()).replace('\t', QByteArray()).replace('\r', QByteArray());
        text.replace('\n', QByteArray());
        const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            return challengeImageFromBytes(decoded.decoded);
        return QImage();
    }
    return challengeImageFromBytes(bytesOrBase64);
}

// The picture a bank sends for a second factor (a photoTAN mosaic, a challenge image), as image bytes or
// as their Base64 text, made into an image with bounds: the reader allocates no more than a small limit
// and refuses pictures of more pixels than any such code needs, so an answer cannot make the program
// reserve gigabytes. Used by every connector and by the connection sheet.
#pragma once

#include <QByteArray>
#include <QImage>

namespace ZVNChallengeImage {

// The largest picture accepted, in pixels (a photoTAN mosaic is a few hundred pixels square).
constexpr qint64 maximumPixels = 4096LL * 4096LL;
// The most the image reader may allocate, in megabytes.
constexpr int allocationLimitMegabytes = 128;
// The largest input accepted, in bytes (Base64 text included).
constexpr qsizetype maximumInputBytes = 16 * 1024 * 1024;

// The image of the bytes, or of the Base64 text they hold (white space and line breaks ignored); a null
// image when neither gives a picture within the bounds.
QImage decode(const QByteArray& bytesOrBase64);

} // namespace ZVNChallengeImage

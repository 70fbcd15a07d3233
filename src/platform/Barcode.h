// QR codes in images: finding and decoding every QR code in an image (a rendered PDF page, a scanned bill,
// a picture), and drawing a QR code for a text.
//
// Payloads are always taken as UTF-8. Swiss QR-bills are UTF-8, and many generators leave out the ECI marker
// that would say so; a reader left to guess would turn "ä" into "Ã¤" on those. A code that does carry an
// ECI marker is decoded in the character set it names.
//
// Codes made here are written in UTF-8 with an ECI marker and error correction level M (the level QR-bills
// ask for), so any reader decodes them to the same text.
//
// Everything here is reentrant: findQrCodes() may run on a background thread, several at the same time, on
// images the caller owns.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

class Barcode
{
public:
    struct ReadOptions
    {
        // Spend more time on images that are hard to read (blurred or noisy scans, small modules).
        bool tryHarder = true;
        // Also read a downscaled copy of large images: scans at 300 dpi and more often have noise and
        // smeared edges that the smaller copy evens out.
        bool tryDownscale = true;
        // When nothing is found, look again for light modules on a dark ground (photocopies, dark mode
        // screenshots).
        bool tryInverted = true;
        // At most this many codes are returned; 0 for all of them.
        int maxCodes = 0;
    };

    // Every QR code found in the image, in the order the reader met them; empty for an image without one
    // (or a null image). Codes are found in any orientation and mirrored. Transparent parts are taken as
    // white, as on paper.
    static QList<Barcode> findQrCodes(const QImage& image);
    static QList<Barcode> findQrCodes(const QImage& image, const ReadOptions& options);

    // An image of the QR code for `text` (UTF-8, ECI marker, error correction level M): black modules of
    // `moduleSize` x `moduleSize` pixels on white, with a white quiet zone of `quietZoneModules` modules on
    // every side (4 is what the QR standard asks for). Grayscale, so it stays sharp when drawn scaled without
    // smoothing. A null image and `error` set for an empty text, a text too long for any QR code at level M
    // or a module size outside 1...100 or quiet zone outside 0...40.
    static QImage makeQrImage(const QString& text, int moduleSize, int quietZoneModules = 4,
                              QString* error = nullptr);
    // The number of modules on a side of the QR code for `text` (without quiet zone), so callers can choose a
    // module size for a printed size; 0 and `error` set where makeQrImage() would fail.
    static int qrModuleCount(const QString& text, QString* error = nullptr);

    // The decoded payload.
    const QString& text() const { return m_text; }
    // The corners of the code in image pixels, in the code's own order: top left, top right, bottom right,
    // bottom left as the symbol reads (for a code turned by 180 degrees the first lies bottom right in the
    // image).
    const QPolygon& corners() const { return m_corners; }
    // The smallest upright rectangle holding the corners.
    QRect boundingRect() const { return m_corners.boundingRect(); }
    // "L", "M", "Q" or "H".
    const QString& errorCorrectionLevel() const { return m_errorCorrectionLevel; }
    // Whether the code named its character set with an ECI marker.
    bool hasEci() const { return m_hasEci; }

private:
    QString m_text;
    QPolygon m_corners;
    QString m_errorCorrectionLevel;
    bool m_hasEci = false;
};

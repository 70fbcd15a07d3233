// ZXing's Result::text() answers UTF-8 only with this set; without it, it answers UTF-16 in a std::wstring.
#define ZX_USE_UTF8
#include "platform/Barcode.h"

#include "platform/ErrorOut.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <cstring>
#include <exception>
#include <optional>

namespace {

// ZXing's scale of error correction runs from 0 to 8; 3 and 4 give level M (about 15 % of the codewords can
// be restored), the level QR-bills ask for.
constexpr int kEccLevelM = 4;
constexpr int kMaxModuleSize = 100;
constexpr int kMaxQuietZone = 40;

using ErrorOut::setError;

// One byte of luminance per pixel, with transparency flattened onto white. Done in one pass: painting onto a
// white copy first and converting that took three times as long on a 300 dpi page with alpha (what a PDF
// renderer gives).
QImage luminance(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    const QImage source = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                                  : image.convertToFormat(QImage::Format_RGB32);
    QImage gray(source.size(), QImage::Format_Grayscale8);
    if (source.isNull() || gray.isNull())
        return QImage();
    const bool flatten = source.format() == QImage::Format_ARGB32_Premultiplied;
    const int width = source.width();
    const int height = source.height();
    for (int y = 0; y < height; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = gray.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = in[x];
            // Premultiplied colour over white: what shows through is (255 - alpha) of white.
            const unsigned white = flatten ? 255u - unsigned(qAlpha(pixel)) : 0u;
            out[x] = ZXing::RGBToLum(unsigned(qRed(pixel)) + white, unsigned(qGreen(pixel)) + white,
                                     unsigned(qBlue(pixel)) + white);
        }
    }
    return gray;
}

ZXing::DecodeHints hintsFor(const Barcode::ReadOptions& options)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // Without an ECI marker the reader would guess the character set from the bytes.
    hints.setCharacterSet("UTF-8");
    hints.setTryHarder(options.tryHarder);
    hints.setTryRotate(true);
    hints.setTryDownscale(options.tryDownscale);
    hints.setMaxNumberOfSymbols(options.maxCodes > 0 && options.maxCodes < 255 ? uint8_t(options.maxCodes)
                                                                               : 255);
    return hints;
}

ZXing::Results read(const QImage& gray, const ZXing::DecodeHints& hints)
{
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    try {
        return ZXing::ReadBarcodes(view, hints);
    } catch (const std::exception&) {
        // The reader does not throw on bad images; an allocation failure on a huge one is the only case.
        return {};
    }
}

std::optional<ZXing::BitMatrix> encode(const QString& text, QString* error)
{
    if (text.isEmpty()) {
        setError(error, QStringLiteral("no text for the QR code"));
        return std::nullopt;
    }
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setEncoding(ZXing::CharacterSet::UTF8);
    writer.setEccLevel(kEccLevelM);
    writer.setMargin(0);
    try {
        // Width and height 0: one matrix cell per module, the quiet zone is drawn by the caller.
        return writer.encode(text.toStdString(), 0, 0);
    } catch (const std::exception& fault) {
        setError(error, QStringLiteral("the text does not fit in a QR code (%1 characters): %2")
                            .arg(text.size())
                            .arg(QString::fromUtf8(fault.what())));
        return std::nullopt;
    }
}

} // namespace

QList<Barcode> Barcode::findQrCodes(const QImage& image)
{
    return findQrCodes(image, ReadOptions());
}

QList<Barcode> Barcode::findQrCodes(const QImage& image, const ReadOptions& options)
{
    QList<Barcode> found;
    if (image.isNull())
        return found;
    QImage gray = luminance(image);
    if (gray.isNull())
        return found;
    const ZXing::DecodeHints hints = hintsFor(options);
    ZXing::Results results = read(gray, hints);
    if (results.empty() && options.tryInverted) {
        gray.invertPixels();
        results = read(gray, hints);
    }
    for (const ZXing::Result& result : results) {
        if (!result.isValid())
            continue;
        if (options.maxCodes > 0 && found.size() >= options.maxCodes)
            break;
        Barcode code;
        const std::string text = result.text();
        code.m_text = QString::fromUtf8(text.data(), qsizetype(text.size()));
        const ZXing::Position& position = result.position();
        code.m_corners = QPolygon({QPoint(position.topLeft().x, position.topLeft().y),
                                   QPoint(position.topRight().x, position.topRight().y),
                                   QPoint(position.bottomRight().x, position.bottomRight().y),
                                   QPoint(position.bottomLeft().x, position.bottomLeft().y)});
        code.m_errorCorrectionLevel = QString::fromStdString(result.ecLevel());
        code.m_hasEci = result.hasECI();
        found.append(code);
    }
    return found;
}

int Barcode::qrModuleCount(const QString& text, QString* error)
{
    const std::optional<ZXing::BitMatrix> matrix = encode(text, error);
    return matrix ? matrix->width() : 0;
}

QImage Barcode::makeQrImage(const QString& text, int moduleSize, int quietZoneModules, QString* error)
{
    if (moduleSize < 1 || moduleSize > kMaxModuleSize) {
        setError(error, QStringLiteral("module size %1 outside 1...%2").arg(moduleSize).arg(kMaxModuleSize));
        return QImage();
    }
    if (quietZoneModules < 0 || quietZoneModules > kMaxQuietZone) {
        setError(error,
                 QStringLiteral("quiet zone %1 outside 0...%2").arg(quietZoneModules).arg(kMaxQuietZone));
        return QImage();
    }
    const std::optional<ZXing::BitMatrix> matrix = encode(text, error);
    if (!matrix)
        return QImage();
    const int modules = matrix->width();
    const int side = (modules + 2 * quietZoneModules) * moduleSize;
    QImage image(side, side, QImage::Format_Grayscale8);
    if (image.isNull()) {
        setError(error, QStringLiteral("no memory for a QR image of %1 x %1 pixels").arg(side));
        return QImage();
    }
    image.fill(0xff);
    const int origin = quietZoneModules * moduleSize;
    for (int y = 0; y < modules; ++y) {
        uchar* row = image.scanLine(origin + y * moduleSize);
        for (int x = 0; x < modules; ++x) {
            if (matrix->get(x, y))
                std::memset(row + origin + x * moduleSize, 0, size_t(moduleSize));
        }
        // The first pixel row of the module row is drawn; the others repeat it.
        for (int repeat = 1; repeat < moduleSize; ++repeat)
            std::memcpy(image.scanLine(origin + y * moduleSize + repeat), row, size_t(image.bytesPerLine()));
    }
    return image;
}

// ZXing's Result::text() answers UTF-8 only with this set; without it, it answers UTF-16 in a std::wstring.
#define ZX_USE_UTF8
#include "platform/Barcode.h"

#include "platform/ErrorOut.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

// ZXing's scale of error correction runs from 0 to 8; 3 and 4 give level M (about 15 % of the codewords can
// be restored), the level QR-bills ask for.
constexpr int kEccLevelM = 4;
constexpr int kMaxModuleSize = 100;
constexpr int kMaxQuietZone = 40;

using ErrorOut::setError;

// One byte of luminance per pixel, with transparency flattened onto white. Done in one pass: painting onto a
// white copy first and converting that took three times as long on a 300 dpi page with alpha (what a PDF
// renderer gives). The loops are kept free of branches so that the compiler runs them on vector registers.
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
        const quint32* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
        uchar* out = gray.scanLine(y);
        // The reader's own weights. Premultiplied colour over white: what shows through is (255 - alpha) of
        // white, which adds exactly (255 - alpha) to the weighted sum of 1024ths.
        const auto lum = [](quint32 pixel) {
            return (306u * ((pixel >> 16) & 0xffu) + 601u * ((pixel >> 8) & 0xffu) + 117u * (pixel & 0xffu) +
                    0x200u) >>
                   10;
        };
        if (flatten) {
            for (int x = 0; x < width; ++x)
                out[x] = uchar(lum(in[x]) + 255u - (in[x] >> 24));
        } else {
            for (int x = 0; x < width; ++x)
                out[x] = uchar(lum(in[x]));
        }
    }
    return gray;
}

// Dark and light as the reader's own local-average binarisation decides them (8 x 8 pixel blocks, each
// thresholded at the mean of the black points of the 5 x 5 blocks around it), bit for bit, computed here so
// that the statistics of the blocks are gathered once and serve both the dark-on-light and the light-on-dark
// pass; the reader is then handed the finished black and white image and only reads it. On a 300 dpi page
// this halves the cost of a page without any code.
class BlockThresholds
{
public:
    static constexpr int kBlock = 8;
    // The reader falls back to another method below this size.
    static bool applies(const QImage& gray)
    {
        return gray.width() >= 5 * kBlock && gray.height() >= 5 * kBlock;
    }

    explicit BlockThresholds(const QImage& gray)
        : m_gray(gray), m_columns((gray.width() + kBlock - 1) / kBlock),
          m_rows((gray.height() + kBlock - 1) / kBlock), m_sum(size_t(m_columns) * size_t(m_rows)),
          m_min(m_sum.size()), m_max(m_sum.size())
    {
        const int width = gray.width();
        std::vector<int> columnSum(static_cast<size_t>(width));
        std::vector<uchar> columnMin(static_cast<size_t>(width));
        std::vector<uchar> columnMax(static_cast<size_t>(width));
        for (int row = 0; row < m_rows; ++row) {
            // The last row and column of blocks lie flush with the image's edge, overlapping their
            // neighbours.
            const int top = std::min(row * kBlock, gray.height() - kBlock);
            const uchar* first = gray.constScanLine(top);
            for (int x = 0; x < width; ++x) {
                columnSum[size_t(x)] = first[x];
                columnMin[size_t(x)] = first[x];
                columnMax[size_t(x)] = first[x];
            }
            for (int line = 1; line < kBlock; ++line) {
                const uchar* in = gray.constScanLine(top + line);
                for (int x = 0; x < width; ++x) {
                    columnSum[size_t(x)] += in[x];
                    columnMin[size_t(x)] = std::min(columnMin[size_t(x)], in[x]);
                    columnMax[size_t(x)] = std::max(columnMax[size_t(x)], in[x]);
                }
            }
            for (int column = 0; column < m_columns; ++column) {
                const int left = std::min(column * kBlock, width - kBlock);
                int sum = 0;
                uchar low = 255;
                uchar high = 0;
                for (int x = left; x < left + kBlock; ++x) {
                    sum += columnSum[size_t(x)];
                    low = std::min(low, columnMin[size_t(x)]);
                    high = std::max(high, columnMax[size_t(x)]);
                }
                const size_t at = index(column, row);
                m_sum[at] = sum;
                m_min[at] = low;
                m_max[at] = high;
            }
        }
    }

    // The image in black (0) and white (255), dark-on-light or, with `inverted`, as the reader sees the
    // inverted image, written to `result` (width x height bytes, rows packed without padding, which the
    // reader's fixed threshold handles fastest).
    void blackAndWhite(bool inverted, uchar* result) const
    {
        const int width = m_gray.width();
        const int height = m_gray.height();
        const std::vector<int> points = blackPoints(inverted);
        std::vector<uchar> threshold(static_cast<size_t>(width));
        for (int row = 0; row < m_rows; ++row) {
            const int top = std::min(row * kBlock, height - kBlock);
            const int middleRow = std::clamp(row, 2, m_rows - 3);
            for (int column = 0; column < m_columns; ++column) {
                const int middleColumn = std::clamp(column, 2, m_columns - 3);
                int sum = 0;
                for (int dy = -2; dy <= 2; ++dy) {
                    for (int dx = -2; dx <= 2; ++dx)
                        sum += points[index(middleColumn + dx, middleRow + dy)];
                }
                // A later block that overlaps an earlier one decides the shared pixels, as in the reader.
                const int left = std::min(column * kBlock, width - kBlock);
                std::fill_n(threshold.begin() + left, kBlock, uchar(sum / 25));
            }
            for (int line = 0; line < kBlock; ++line) {
                const uchar* in = m_gray.constScanLine(top + line);
                uchar* out = result + size_t(top + line) * size_t(width);
                // Dark where the luminance is at most the threshold; inverted, where 255 - luminance is.
                if (inverted) {
                    for (int x = 0; x < width; ++x)
                        out[x] = 255 - in[x] <= threshold[size_t(x)] ? 0 : 255;
                } else {
                    for (int x = 0; x < width; ++x)
                        out[x] = in[x] <= threshold[size_t(x)] ? 0 : 255;
                }
            }
        }
    }

private:
    size_t index(int column, int row) const { return size_t(row) * size_t(m_columns) + size_t(column); }

    // One black point a block: the mean of its pixels, or for a block of little contrast half its darkest
    // pixel, raised to its already computed neighbours' black point where that is higher than its darkest
    // pixel (such a block is taken as part of a light or dark area around it).
    std::vector<int> blackPoints(bool inverted) const
    {
        constexpr int kMinimumRange = 24;
        std::vector<int> points(m_sum.size());
        for (int row = 0; row < m_rows; ++row) {
            for (int column = 0; column < m_columns; ++column) {
                const size_t at = index(column, row);
                const int sum = inverted ? kBlock * kBlock * 255 - m_sum[at] : m_sum[at];
                const int low = inverted ? 255 - m_max[at] : m_min[at];
                const int high = inverted ? 255 - m_min[at] : m_max[at];
                int point = sum / (kBlock * kBlock);
                if (high - low <= kMinimumRange) {
                    point = low / 2;
                    if (row > 0 && column > 0) {
                        const int neighbours =
                            (points[index(column, row - 1)] + 2 * points[index(column - 1, row)] +
                             points[index(column - 1, row - 1)]) /
                            4;
                        if (low < neighbours)
                            point = neighbours;
                    }
                }
                points[at] = point;
            }
        }
        return points;
    }

    QImage m_gray;
    int m_columns;
    int m_rows;
    std::vector<int> m_sum;
    std::vector<uchar> m_min;
    std::vector<uchar> m_max;
};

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

// One image at its own resolution only: QR codes are found in any orientation without the rotated copies
// (they only help linear codes), and no downscaled copies. With the caller's effort: without the extra effort
// the reader finds no code on a bill page at all.
ZXing::DecodeHints singleLayerHintsFor(const Barcode::ReadOptions& options)
{
    ZXing::DecodeHints hints = hintsFor(options);
    hints.setTryRotate(false);
    hints.setTryDownscale(false);
    return hints;
}

bool anyValid(const ZXing::Results& results)
{
    return std::any_of(results.begin(), results.end(), [](const ZXing::Result& r) { return r.isValid(); });
}

// The image scaled down by kDownscaleFactor, each pixel the rounded average of a 3 x 3 block: the copies the
// reader makes of a large image when asked to downscale (same factor, same threshold). The factor is a
// constant so that the division becomes a multiplication.
constexpr int kDownscaleFactor = 3;
constexpr int kDownscaleThreshold = 500;

static_assert(kDownscaleFactor == 3, "downscaled() adds three columns");

QImage downscaled(const QImage& gray)
{
    constexpr int factor = kDownscaleFactor;
    constexpr unsigned area = unsigned(factor * factor);
    QImage smaller(gray.width() / factor, gray.height() / factor, QImage::Format_Grayscale8);
    if (smaller.isNull())
        return smaller;
    // Sizes read once: QImage's accessors are not inlined.
    const int width = smaller.width();
    const int height = smaller.height();
    const int used = width * factor;
    std::vector<unsigned> columns(static_cast<size_t>(used));
    for (int y = 0; y < height; ++y) {
        const uchar* first = gray.constScanLine(y * factor);
        for (int x = 0; x < used; ++x)
            columns[size_t(x)] = first[x];
        for (int row = 1; row < factor; ++row) {
            const uchar* in = gray.constScanLine(y * factor + row);
            for (int x = 0; x < used; ++x)
                columns[size_t(x)] += in[x];
        }
        uchar* out = smaller.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const unsigned* block = columns.data() + size_t(x) * factor;
            out[x] = uchar((block[0] + block[1] + block[2] + area / 2) / area);
        }
    }
    return smaller;
}

ZXing::Results read(const uchar* pixels, int width, int height, int bytesPerLine,
                    const ZXing::DecodeHints& hints)
{
    const ZXing::ImageView view(pixels, width, height, ZXing::ImageFormat::Lum, bytesPerLine);
    try {
        return ZXing::ReadBarcodes(view, hints);
    } catch (const std::exception&) {
        // The reader does not throw on bad images; an allocation failure on a huge one is the only case.
        return {};
    }
}

ZXing::Results read(const QImage& gray, const ZXing::DecodeHints& hints)
{
    return read(gray.constBits(), gray.width(), gray.height(), int(gray.bytesPerLine()), hints);
}

// One pass over the image at its own resolution, dark-on-light or light-on-dark. A large image is thresholded
// here into `blackAndWhite` (the block statistics and the buffer shared by both passes) and read as it
// stands; a small one is left to the reader.
ZXing::Results readFullSize(const QImage& gray, const std::optional<BlockThresholds>& thresholds,
                            uchar* blackAndWhite, bool inverted, ZXing::DecodeHints hints)
{
    if (!thresholds) {
        if (!inverted)
            return read(gray, hints);
        QImage negative = gray.copy();
        negative.invertPixels();
        return read(negative, hints);
    }
    thresholds->blackAndWhite(inverted, blackAndWhite);
    // Black where the value is 0: the reader's cheapest thresholding, on an image that is already black and
    // white.
    hints.setBinarizer(ZXing::Binarizer::BoolCast);
    return read(blackAndWhite, gray.width(), gray.height(), gray.width(), hints);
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
    const QImage gray = luminance(image);
    if (gray.isNull())
        return found;
    // The full pass of the reader reads the image at its resolution, then its downscaled copies, and collects
    // codes from all of them. Taken apart, the first (the fastest setting that reads a clean page) ends the
    // search when it finds a code; the copies are read only when it finds nothing. The light-on-dark pass
    // does the same on the inverted image, reusing the thresholds' block statistics and the downscaled
    // copies (a rounded mean of an odd number of pixels commutes with inversion, so the inverted copy of a
    // copy is the copy of the inverted image).
    const ZXing::DecodeHints layerHints = singleLayerHintsFor(options);
    std::optional<BlockThresholds> thresholds;
    std::unique_ptr<uchar[]> blackAndWhite;
    if (BlockThresholds::applies(gray)) {
        try {
            thresholds.emplace(gray);
            // Left uninitialised: every pixel is written before it is read.
            blackAndWhite =
                std::make_unique_for_overwrite<uchar[]>(size_t(gray.width()) * size_t(gray.height()));
        } catch (const std::bad_alloc&) {
            return found;
        }
    }
    std::vector<QImage> layers;
    const auto readLayers = [&](bool inverted) {
        ZXing::Results results = readFullSize(gray, thresholds, blackAndWhite.get(), inverted, layerHints);
        if (anyValid(results) || !options.tryDownscale)
            return results;
        int scale = 1;
        for (size_t n = 0; !anyValid(results); ++n) {
            if (n == layers.size()) {
                const QImage& larger = layers.empty() ? gray : layers.back();
                if (std::min(larger.width(), larger.height()) <= kDownscaleThreshold)
                    break;
                QImage smaller = downscaled(larger);
                if (smaller.isNull())
                    break;
                layers.push_back(std::move(smaller));
            }
            scale *= kDownscaleFactor;
            QImage layer = layers[n];
            if (inverted)
                layer.invertPixels();
            results = read(layer, layerHints);
            for (ZXing::Result& result : results)
                result.setPosition(ZXing::Scale(result.position(), scale));
        }
        return results;
    };
    ZXing::Results results = readLayers(false);
    if (!anyValid(results) && options.tryInverted)
        results = readLayers(true);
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

// Compares a rendering with its golden PNG in tests/data/golden, allowing for small differences of
// anti-aliasing between font engine versions. With ZV_UPDATE_GOLDEN=1 the rendering replaces the golden.
#pragma once

#include "TestMain.h"

#include <QDir>
#include <QImage>
#include <QString>

namespace golden {

struct Comparison
{
    bool matches = false;
    QString message;
};

// Pixels whose channels differ by more than `channelTolerance` count as different; at most
// `differingFraction` of all pixels may.
inline Comparison compareWithGolden(const QImage& actual, const QString& name, int channelTolerance = 64,
                                    double differingFraction = 0.01)
{
    const QString goldenPath = QStringLiteral(ZV_TEST_DATA_DIR "/golden/") + name;
    const QString actualPath = zvtest::isolatedRoot() + QLatin1Char('/') + name;
    actual.save(actualPath);
    if (qEnvironmentVariableIntValue("ZV_UPDATE_GOLDEN") == 1) {
        actual.save(goldenPath);
        return {true, QString()};
    }
    const QImage expected = QImage(goldenPath).convertToFormat(QImage::Format_ARGB32);
    if (expected.isNull())
        return {false, QStringLiteral("no golden image %1").arg(goldenPath)};
    const QImage image = actual.convertToFormat(QImage::Format_ARGB32);
    if (image.size() != expected.size())
        return {false, QStringLiteral("size %1x%2, golden %3x%4")
                           .arg(image.width())
                           .arg(image.height())
                           .arg(expected.width())
                           .arg(expected.height())};
    qint64 differing = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAbs(qRed(a[x]) - qRed(b[x])) > channelTolerance ||
                qAbs(qGreen(a[x]) - qGreen(b[x])) > channelTolerance ||
                qAbs(qBlue(a[x]) - qBlue(b[x])) > channelTolerance ||
                qAbs(qAlpha(a[x]) - qAlpha(b[x])) > channelTolerance)
                ++differing;
        }
    }
    const double fraction = double(differing) / double(qint64(image.width()) * image.height());
    if (fraction > differingFraction)
        return {false, QStringLiteral("%1 of the pixels differ from %2 (rendering in %3)")
                           .arg(fraction)
                           .arg(goldenPath, actualPath)};
    return {true, QString()};
}

} // namespace golden

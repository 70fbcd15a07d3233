#include "foundation/ZVNWindowFrameText.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <array>
#include <cmath>

namespace ZVNWindowFrameText {

QString frameString(const QRect& window, const QRect& screen)
{
    const int upY = screen.y() + screen.height() - (window.y() + window.height());
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
        .arg(window.x())
        .arg(upY)
        .arg(window.width())
        .arg(window.height())
        .arg(screen.x())
        .arg(screen.y())
        .arg(screen.width())
        .arg(screen.height());
}

std::optional<QRect> frameFromString(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 8)
        return std::nullopt;
    std::array<int, 8> n{};
    for (int i = 0; i < 8; ++i) {
        bool ok = false;
        const double value = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(value) || std::abs(value) > 1e6)
            return std::nullopt;
        n[size_t(i)] = int(std::lround(value));
    }
    if (n[2] < 100 || n[3] < 100)
        return std::nullopt;
    const QRect frame(n[0], n[5] + n[7] - (n[1] + n[3]), n[2], n[3]);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame))
            return frame;
    return std::nullopt;
}

} // namespace ZVNWindowFrameText

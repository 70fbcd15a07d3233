#include "foundation/ZVNWindowFrameText.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWindow>
#include <algorithm>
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

QRect fittedFrame(const QRect& window, const QRect& available, const QMargins& decorations)
{
    if (!available.isValid())
        return window;
    const QRect outer = window.marginsAdded(decorations);
    QRect fitted = outer;
    fitted.setWidth(std::min(outer.width(), available.width()));
    fitted.setHeight(std::min(outer.height(), available.height()));
    fitted.moveLeft(std::clamp(fitted.x(), available.left(), available.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.y(), available.top(), available.bottom() + 1 - fitted.height()));
    return fitted.marginsRemoved(decorations);
}

QRect availableAreaFor(const QRect& window, const QList<QRect>& availableAreas)
{
    QRect best = availableAreas.value(0);
    qint64 bestShown = 0;
    for (const QRect& area : availableAreas) {
        const QRect shown = area.intersected(window);
        const qint64 size = shown.isEmpty() ? 0 : qint64(shown.width()) * shown.height();
        if (size > bestShown) {
            bestShown = size;
            best = area;
        }
    }
    return best;
}

QList<QRect> screensAvailableAreas()
{
    QList<QRect> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            areas << screen->availableGeometry();
    return areas;
}

QMargins windowDecorations(const QWindow* shown, int titleBarHeight)
{
    if (shown && !shown->frameMargins().isNull())
        return shown->frameMargins();
    return QMargins(0, titleBarHeight, 0, 0);
}

QRect placedFrame(const std::optional<QRect>& stored, const QSize& size, const QMargins& decorations)
{
    const QList<QRect> areas = screensAvailableAreas();
    if (stored)
        return fittedFrame(*stored, availableAreaFor(*stored, areas), decorations);
    const QRect available = areas.value(0);
    QRect centred(QPoint(), size);
    centred.moveCenter(available.center());
    // Centred with its title bar: the frame around it is centred, not only its inside.
    centred.translate((decorations.left() - decorations.right()) / 2,
                      (decorations.top() - decorations.bottom()) / 2);
    return fittedFrame(centred, available, decorations);
}

} // namespace ZVNWindowFrameText

#include "mainwindow/ZVNMainWindowFrames.h"

#include "foundation/ZVNWindowFrameText.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

namespace ZVNMainWindowFrames {

QString frameString(const QRect& window, const QRect& screen)
{
    return ZVNWindowFrameText::frameString(window, screen);
}

QRect fittedFrame(const QRect& window, const QRect& available, const QMargins& decorations)
{
    return ZVNWindowFrameText::fittedFrame(window, available, decorations);
}

QRect availableAreaFor(const QRect& window, const QList<QRect>& availableAreas)
{
    return ZVNWindowFrameText::availableAreaFor(window, availableAreas);
}

std::optional<QRect> frameFromString(const QString& text, const QRect& available, const QMargins& decorations)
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
    if (n[2] <= 0 || n[3] <= 0)
        return std::nullopt;
    const int downY = n[5] + n[7] - (n[1] + n[3]);
    return fittedFrame(QRect(n[0], downY, n[2], n[3]), available, decorations);
}

std::optional<InitialFrames> initialFramesForScreen(const QSize& screen)
{
    struct Row
    {
        QSize atLeast;
        const char* mainWindow;
        QRect mainWindowNow; // measured upwards on the 2560 x 1417 screen the strings name
        const char* otherWindows;
        const char* updatePanel;
    };
    static const std::array<Row, 5> rows{{
        {{2560, 1440},
         "53 175 1217 1235 0 0 2560 1417",
         {53, 175, 1217, 1235},
         "1275 510 637 899 0 0 2560 1417",
         "1275 1270 394 137 0 0 2560 1417"},
        // The height given now is 839, not the 893 stored.
        {{1920, 1080},
         "53 516 1217 893 0 0 2560 1417",
         {53, 516, 1217, 839},
         "1275 510 637 899 0 0 2560 1417",
         "1275 1270 394 137 0 0 2560 1417"},
        {{1440, 900},
         "53 694 1032 715 0 0 2560 1417",
         {53, 694, 1032, 715},
         "858 690 575 719 0 0 2560 1417",
         "1036 1272 394 137 0 0 2560 1417"},
        {{1366, 768},
         "53 821 1032 588 0 0 2560 1417",
         {53, 821, 1032, 588},
         "841 816 520 592 0 0 2560 1417",
         "690 1271 394 137 0 0 2560 1417"},
        {{1280, 800},
         "53 792 1032 617 0 0 2560 1417",
         {53, 792, 1032, 617},
         "756 787 520 621 0 0 2560 1417",
         "690 1271 394 137 0 0 2560 1417"},
    }};
    for (const Row& row : rows) {
        if (screen.width() < row.atLeast.width() || screen.height() < row.atLeast.height())
            continue;
        const QRect up = row.mainWindowNow;
        const QRect now(up.x(), 1417 - (up.y() + up.height()), up.width(), up.height());
        return InitialFrames{QString::fromLatin1(row.mainWindow), QString::fromLatin1(row.otherWindows),
                             QString::fromLatin1(row.updatePanel), now};
    }
    return std::nullopt;
}

} // namespace ZVNMainWindowFrames

namespace ZVNLeftPanes {

int restoredWidth(double stored)
{
    if (!std::isfinite(stored) || stored < leftPaneMin)
        return zv5LeftPaneWidth;
    return int(std::lround(std::min<double>(stored, leftPaneMax)));
}

} // namespace ZVNLeftPanes

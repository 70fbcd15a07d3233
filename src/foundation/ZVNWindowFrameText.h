// The stored frame of a window (the main window, the bills window, the orders preview): the window's
// x, y, width and height, then its screen's, y running up from the screen's bottom edge, the form every
// window's frame takes in the preferences.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <optional>

class QWindow;

namespace ZVNWindowFrameText {

QString frameString(const QRect& window, const QRect& screen);
// The frame in desktop coordinates, when the text is eight sound numbers, the window at least 100 × 100,
// and it still meets a screen's usable area.
std::optional<QRect> frameFromString(const QString& text);

// `window` (the inside of the window, as the toolkit places it) moved, and cut when larger, so that it
// lies wholly within `available` together with the window manager's `decorations` around it: the title
// bar stays on the screen, where the user can grab it.
QRect fittedFrame(const QRect& window, const QRect& available, const QMargins& decorations = {});
// The free area, of the screens' `availableAreas` (the primary screen's first), that holds the larger
// part of `window`; the primary one when no screen shows any of it (a screen that is gone).
QRect availableAreaFor(const QRect& window, const QList<QRect>& availableAreas);
// The free areas of the screens now, the primary screen's first.
QList<QRect> screensAvailableAreas();
// The window manager's frame around a window: as the platform reports it once the window was shown;
// before, a title bar `titleBarHeight` high, so that the first placing keeps the title bar on the screen.
QMargins windowDecorations(const QWindow* shown, int titleBarHeight);
// Where a window opens: its `stored` place moved, and cut, onto the screen that shows most of it; without
// one, `size` centred in the primary screen's free area and cut to fit it.
QRect placedFrame(const std::optional<QRect>& stored, const QSize& size, const QMargins& decorations);

} // namespace ZVNWindowFrameText

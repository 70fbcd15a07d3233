// The stored frames of the main window and the windows placed with it, and the widths of the left panes.
// A frame string holds eight numbers separated by single blanks: the window's x, y, width and height, then
// the x, y, width and height of its screen, with the y axis running up from the screen's bottom edge (the
// form the earlier editions wrote, so their preferences place the window here too). Rectangles in and out
// are in the desktop's coordinates (y down).
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <optional>

namespace ZVNMainWindowFrames {

// The main window is never lower than this.
constexpr int mainWindowMinimumHeight = 617;

QString frameString(const QRect& window, const QRect& screen);
// The window's rectangle of a frame string, moved and cut to lie within `available` (the screen's free
// area now; an empty one leaves it where it was stored); nothing for a text that is not eight numbers or
// has no positive size.
std::optional<QRect> frameFromString(const QString& text, const QRect& available,
                                     const QMargins& decorations = {});
// `window` (the inside of the window, as the toolkit places it) moved, and cut when larger, so that it
// lies wholly within `available` together with the window manager's `decorations` around it: the title
// bar stays on the screen, where the user can grab it.
QRect fittedFrame(const QRect& window, const QRect& available, const QMargins& decorations = {});
// The free area, of the screens' `availableAreas` (the primary screen's first), that holds the larger
// part of `window`; the primary one when no screen shows any of it (a screen that is gone).
QRect availableAreaFor(const QRect& window, const QList<QRect>& availableAreas);

// The first frames, by the size of the screen; nothing for a screen smaller than 1280 x 800.
struct InitialFrames
{
    QString mainWindow;   // stored
    QString otherWindows; // bills window, PDF preview and log window
    QString updatePanel;
    QRect mainWindowNow; // given to the window now (desktop coordinates of the stored screen)
};
std::optional<InitialFrames> initialFramesForScreen(const QSize& screen);

} // namespace ZVNMainWindowFrames

// The left panes of the four data tabs: 254 points by default and at least, at most 600.
namespace ZVNLeftPanes {

constexpr int zv5LeftPaneWidth = 254;
constexpr int leftPaneMin = 254;
constexpr int leftPaneMax = 600;

// A stored splitter position as the pane's width: none (0) or too narrow opens at the default, too wide
// at the maximum.
int restoredWidth(double stored);

} // namespace ZVNLeftPanes

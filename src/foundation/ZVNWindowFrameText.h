// The stored frame of a window (the main window, the bills window, the orders preview): the window's
// x, y, width and height, then its screen's, y running up from the screen's bottom edge, the form every
// window's frame takes in the preferences.
#pragma once

#include <QRect>
#include <QString>
#include <optional>

namespace ZVNWindowFrameText {

QString frameString(const QRect& window, const QRect& screen);
// The frame in desktop coordinates, when the text is eight sound numbers, the window at least 100 × 100,
// and it still meets a screen's usable area.
std::optional<QRect> frameFromString(const QString& text);

} // namespace ZVNWindowFrameText

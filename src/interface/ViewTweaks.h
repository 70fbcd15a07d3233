// Small adjustments of widgets that windows and slip forms share: which edges and sizes of a widget follow
// its parent when the parent is resized (the springs-and-struts mask the window layouts are drawn with),
// scrolling a view to its top, and cutting a field's text to a length.
#pragma once

#include <QRect>
#include <QSize>

class QLineEdit;
class QWidget;

// The bits of the resizing mask. The margins are named as the layouts draw them: the minimum-y margin is
// the one below the widget (their y axis runs up), the maximum-y margin the one above it.
enum ZVNAutoresizing : unsigned {
    ZVNViewNotSizable = 0,
    ZVNViewMinXMargin = 1,
    ZVNViewWidthSizable = 2,
    ZVNViewMaxXMargin = 4,
    ZVNViewMinYMargin = 8,
    ZVNViewHeightSizable = 16,
    ZVNViewMaxYMargin = 32,
};

class ZVNView
{
public:
    // The mask is kept on the widget (property "zvnAutoresizingMask"); 0 when none was set.
    static unsigned autoresizingMask(const QWidget& view);
    static void setAutoresizingMask(QWidget& view, unsigned mask);
    // Sets `bit` when `value` is true, clears it when false.
    static void setAutoresizingBitToValue(QWidget& view, unsigned bit, bool value);
    // true fixes the edge or width (clears its flexible bit); false lets it follow the parent.
    static void fixLeftEdge(QWidget& view, bool fixed);
    static void fixRightEdge(QWidget& view, bool fixed);
    static void fixWidth(QWidget& view, bool fixed);

    // The frame a widget with `mask` gets when its parent goes from `oldParent` to `newParent`: the
    // parent's change in each direction is shared equally among the flexible parts of that direction.
    static QRect resizedFrame(const QRect& frame, unsigned mask, const QSize& oldParent,
                              const QSize& newParent);
    // Applies every child's mask when `parent` is resized, from now on.
    static void followAutoresizingMasks(QWidget& parent);

    // Scrolls the scroll area that shows the widget to its top left; nothing when it lies in none.
    static void scrollToTop(QWidget& view);
};

class ZVNTextField
{
public:
    // Cuts the field's text to its first `count` characters when it is longer; nothing otherwise.
    static void keepFirstLetters(QLineEdit& field, int count);
};

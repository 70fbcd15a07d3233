// The named colours of the program's views, lists and slips. The shared ones are made once and kept for
// the process; the others are made at each call. Components are red, green, blue and alpha from 0 to 1
// in sRGB (the device and calibrated spaces of the layouts both map to it).
#pragma once

#include <QColor>
#include <QGradientStops>

class ZVNColors
{
public:
    // Red, green and blue from 0 to 255 (each divided by 255); alpha from 0 to 1 as given.
    static QColor colorWithRGBRedGreenBlueAlpha(qreal red, qreal green, qreal blue, qreal alpha);

    static const QColor& zvnBlueListColor();
    static const QColor& zvnButtonColor();
    static const QColor& zvnSummarySlipBackgroundColor();
    static const QColor& zvnLightGrayLineColor();
    // The orange of due payments.
    static const QColor& zvnDueColor();
    static QColor zvnFocusRing1Color();
    static QColor zvnFocusRing3Color();
    static QColor zvnButtonBarGradiantFromColor();
    static QColor zvnButtonBarGradiantToColor();
    // Top to bottom, from the "to" colour to the "from" colour: a pressed button bar item.
    static const QGradientStops& zvnButtonBarGradientPressed();
    // The window background of the running application's palette.
    static QColor zvnButtonBarBackgroundColor();
    static QColor zvnButtonBarFontColor();

    // The plain colours the texts name.
    static QColor black() { return QColor::fromRgbF(0, 0, 0, 1); }
    static QColor white() { return QColor::fromRgbF(1, 1, 1, 1); }
    static QColor red() { return QColor::fromRgbF(1, 0, 0, 1); }
    static QColor yellow() { return QColor::fromRgbF(1, 1, 0, 1); }
    // The platform greys: light one third, dark two thirds of the way to black.
    static QColor lightGray() { return QColor::fromRgbF(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1); }
    static QColor darkGray() { return QColor::fromRgbF(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1); }
    // The system's neutral grey of secondary labels.
    static QColor systemGray() { return QColor(142, 142, 147); }
};

// Two palette colours, new at each call.
class ZVNPaletteColors
{
public:
    static QColor knYellowColor();
    static QColor knGrayColor();
};

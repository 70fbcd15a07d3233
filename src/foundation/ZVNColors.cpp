#include "foundation/ZVNColors.h"

#include <QGuiApplication>
#include <QPalette>

QColor ZVNColors::colorWithRGBRedGreenBlueAlpha(qreal red, qreal green, qreal blue, qreal alpha)
{
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0), float(alpha));
}

const QColor& ZVNColors::zvnBlueListColor()
{
    static const QColor color = QColor::fromRgbF(0.87f, 0.89f, 0.91f, 1);
    return color;
}

const QColor& ZVNColors::zvnButtonColor()
{
    static const QColor color = QColor::fromRgbF(0.5546875f, 0.5546875f, 0.5546875f, 1);
    return color;
}

const QColor& ZVNColors::zvnSummarySlipBackgroundColor()
{
    static const QColor color = colorWithRGBRedGreenBlueAlpha(190, 190, 190, 1);
    return color;
}

const QColor& ZVNColors::zvnLightGrayLineColor()
{
    static const QColor color = QColor::fromRgbF(0.87f, 0.90f, 0.94f, 1);
    return color;
}

const QColor& ZVNColors::zvnDueColor()
{
    static const QColor color = QColor::fromRgbF(1.0f, 159.0f / 255.0f, 0.0f, 1);
    return color;
}

QColor ZVNColors::zvnFocusRing1Color()
{
    return QColor::fromRgbF(0.74f, 0.78f, 0.82f, 1);
}

QColor ZVNColors::zvnFocusRing3Color()
{
    return QColor::fromRgbF(0.41f, 0.60f, 0.77f, 1);
}

QColor ZVNColors::zvnButtonBarGradiantFromColor()
{
    return lightGray();
}

QColor ZVNColors::zvnButtonBarGradiantToColor()
{
    return lightGray();
}

const QGradientStops& ZVNColors::zvnButtonBarGradientPressed()
{
    static const QGradientStops stops{{0.0, zvnButtonBarGradiantToColor()},
                                      {1.0, zvnButtonBarGradiantFromColor()}};
    return stops;
}

QColor ZVNColors::zvnButtonBarBackgroundColor()
{
    if (qGuiApp)
        return QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
    return QColor(236, 236, 236);
}

QColor ZVNColors::zvnButtonBarFontColor()
{
    return systemGray();
}

QColor ZVNPaletteColors::knYellowColor()
{
    return ZVNColors::colorWithRGBRedGreenBlueAlpha(198, 145, 65, 1);
}

QColor ZVNPaletteColors::knGrayColor()
{
    return ZVNColors::colorWithRGBRedGreenBlueAlpha(77, 77, 77, 1);
}

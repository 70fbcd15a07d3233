// Where the archive graph draws: month positions, bar rectangles of the two years, grid lines, value
// labels and month-name choice for a view of a given size, from the twelve month totals and the scale
// step. Coordinates run down from the top of the view (the drawing's y axis runs up; it is turned over
// here once). The graph view paints exactly what this answers, so tests read the geometry without pixels.
#pragma once

#include "platform/Decimal.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class GraphGeometry
{
public:
    static constexpr qreal barWidth = 30;
    static constexpr qreal barFullHeight = 170;
    static constexpr qreal barsBaseline = 40; // above the bottom edge
    static constexpr qreal cornerRadius = 4;
    static constexpr qreal valueLabelsRight = 79;
    static constexpr qreal monthesY = 13;

    GraphGeometry(qreal width, qreal height) : width_(width), height_(height) {}

    // The month's centre (m = 1 to 12).
    qreal gridXWithStep(int month) const { return 107 + month * (width_ - 138) / 13; }
    // The bar height of a month total in cents at the scale step; 0 for no total or no scale.
    static qreal barHeightForValue(const Decimal& cents, quint64 factor);
    // The bars of a year's month list; a month without total has none.
    QList<QRectF> barsForMonths(const QList<Decimal>& months, quint64 factor, bool currentYear) const;
    // The month of a point on a bar, 0 for none; the current year's bars lie in front.
    static int monthOfBarAt(const QList<QRectF>& bars, const QPointF& point);

    // The six grid lines at y = 40, 74, ... 210 above the bottom and the top line at height − 38.
    QList<QLineF> lines() const;
    // The six value labels 0, 2 × factor, ... 10 × factor, each standing on its grid line.
    static QList<QString> valueLabels(quint64 factor);
    qreal valueLabelBottom(int k) const { return height_ - (40 + 34 * k); }
    static QString formattedValueString(quint64 value);
    // Short month names when the long ones do not fit (twelve times the widest long name).
    bool wantsShortMonthNames(qreal monthNamesLongWidth) const { return width_ - 168 < monthNamesLongWidth; }
    QPointF titleOrigin() const { return QPointF(95, height_ - 256); }
    qreal monthLabelsBottom() const { return height_ - monthesY; }

private:
    qreal width_;
    qreal height_;
};

// The plainer layout of the base graph view: a black grid of eleven lines by fourteen, eleven value labels
// (0 to ten steps) on its left, the long month names below, and plain bars 16 points wide, the year before
// 8 points to the left of the chosen one. Same conventions as GraphGeometry (y runs down from the top).
class GraphGeometryPlain
{
public:
    static constexpr qreal left = 70;
    static constexpr qreal bottom = 30; // the grid's base line above the bottom edge
    static constexpr qreal barWidth = 16;
    static constexpr qreal valueLabelsRight = 65;
    static constexpr qreal monthesY = 13;

    GraphGeometryPlain(qreal width, qreal height) : width_(width), height_(height) {}

    // The distance between two months' lines.
    qreal step() const { return (width_ - 86) / 13; }
    qreal monthX(int month) const { return left + month * step(); }
    // Eleven horizontal lines 20 points apart, then fourteen vertical ones from the base line up 200 points.
    QList<QLineF> gridLines() const;
    // The bar height of a month total in cents: the grid's 200 points stand for ten steps; 0 for no total
    // or no scale.
    static qreal barHeightForValue(const Decimal& cents, quint64 factor);
    QList<QRectF> barsForMonths(const QList<Decimal>& months, quint64 factor, bool currentYear) const;
    // Eleven labels 0, factor, ... 10 × factor.
    static QList<QString> valueLabels(quint64 factor);
    qreal valueLabelBottom(int i) const { return height_ - (24 + 20 * i); }
    QPointF titleOrigin() const { return QPointF(70, height_ - 255); }
    qreal monthLabelsBottom() const { return height_ - monthesY; }

private:
    qreal width_;
    qreal height_;
};

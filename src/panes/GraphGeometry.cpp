/*
 * Turns month totals and a scale step into the rectangles, lines and label texts of a bar graph,
 * in two layouts with their own margins and bar heights. The same factor has to feed bars and
 * labels, since ten steps of it fill the grid's height in either layout. Nothing is cached: each
 * call computes from the view size and its arguments.
 */
#include "panes/GraphGeometry.h"

namespace {

// Cents as a double for drawing only; totals stay decimals everywhere else.
double graphGeometryCents(const Decimal& cents)
{
    // The value travels through its text form; a text that is no number gives 0, which draws no
    // bar.
    bool ok = false;
    const double value = cents.toString().toDouble(&ok);
    return ok ? value : 0;
}

} // namespace

qreal GraphGeometry::barHeightForValue(const Decimal& cents, quint64 factor)
{
    if (factor == 0 || cents.isNaN() || cents.isZero() || cents.isNegative())
        return 0;
    // The factor counts units of 100 cents, and ten of them fill 170 points: with factor 100,
    // 100000 cents reach the line labelled 1 000 and 50000 cents give 85. Larger totals are not
    // capped.
    return barFullHeight * graphGeometryCents(cents) / (static_cast<double>(factor) * 1000);
}

QList<QRectF> GraphGeometry::barsForMonths(const QList<Decimal>& months, quint64 factor, bool currentYear) const
{
    QList<QRectF> bars;
    for (qsizetype i = 0; i < months.size() && i < 12; ++i) {
        const qreal height = barHeightForValue(months.at(i), factor);
        if (height <= 0) {
            // An empty rectangle holds the month's place, so that index + 1 stays the month's
            // number in monthOfBarAt.
            bars.append(QRectF());
            continue;
        }
        // Measured from the month's centre, the current year's bar runs from -20 to 10 and the
        // other year's from -5 to 25, an overlap of 15 points.
        const qreal x = gridXWithStep(int(i) + 1) - (currentYear ? 20 : 5);
        bars.append(QRectF(x, height_ - barsBaseline - height, barWidth, height));
    }
    return bars;
}

int GraphGeometry::monthOfBarAt(const QList<QRectF>& bars, const QPointF& point)
{
    for (qsizetype i = 0; i < bars.size(); ++i)
        if (!bars.at(i).isEmpty() && bars.at(i).contains(point))
            return int(i) + 1;
    return 0;
}

QList<QLineF> GraphGeometry::lines() const
{
    QList<QLineF> lines;
    for (int k = 0; k < 6; ++k) {
        const qreal y = height_ - (40 + 34 * k);
        lines.append(QLineF(95, y, width_ - 43, y));
    }
    // This line hangs from the top edge, so its distance from the six above changes with the
    // view's height.
    lines.append(QLineF(95, 38, width_ - 43, 38));
    return lines;
}

QString GraphGeometry::formattedValueString(quint64 value)
{
    const QString digits = QString::number(value);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A space goes in where a multiple of three digits is left: 1234567 becomes 1 234 567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char(' ');
        grouped += digits.at(i);
    }
    return grouped;
}

QList<QString> GraphGeometry::valueLabels(quint64 factor)
{
    QList<QString> labels;
    for (quint64 k = 0; k < 6; ++k)
        labels.append(formattedValueString(2 * k * factor));
    return labels;
}

QList<QLineF> GraphGeometryPlain::gridLines() const
{
    QList<QLineF> lines;
    const qreal right = left + 13 * step();
    for (int i = 0; i <= 10; ++i) {
        const qreal y = height_ - (bottom + 20 * i);
        lines.append(QLineF(left, y, right, y));
    }
    for (int i = 0; i <= 13; ++i) {
        const qreal x = left + step() * i;
        lines.append(QLineF(x, height_ - bottom, x, height_ - (bottom + 200)));
    }
    return lines;
}

qreal GraphGeometryPlain::barHeightForValue(const Decimal& cents, quint64 factor)
{
    if (factor == 0 || cents.isNaN() || cents.isZero() || cents.isNegative())
        return 0;
    // A step is 20 points, the distance between two grid lines: factor 100 turns 10000 cents into
    // 20 points.
    return 200 * graphGeometryCents(cents) / (static_cast<double>(factor) * 1000);
}

QList<QRectF> GraphGeometryPlain::barsForMonths(const QList<Decimal>& months, quint64 factor,
                                                bool currentYear) const
{
    QList<QRectF> bars;
    for (qsizetype i = 0; i < months.size() && i < 12; ++i) {
        const qreal height = barHeightForValue(months.at(i), factor);
        if (height <= 0) {
            bars.append(QRectF());
            continue;
        }
        const qreal x = monthX(int(i) + 1) - (currentYear ? 8 : 16);
        bars.append(QRectF(x, height_ - bottom - height, barWidth, height));
    }
    return bars;
}

QList<QString> GraphGeometryPlain::valueLabels(quint64 factor)
{
    QList<QString> labels;
    for (quint64 i = 0; i <= 10; ++i)
        labels.append(GraphGeometry::formattedValueString(i * factor));
    return labels;
}

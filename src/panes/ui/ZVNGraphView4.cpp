/*
 * Paints a plain bar graph of monthly totals from the slip's current graph data, and schedules a
 * repaint when the slip emits graphChanged. Each paint asks the slip for its data again and builds
 * the geometry from the widget's present size, so a resize needs no handling of its own. One
 * factor, read once per paint, scales both the value labels and the bars of the two years, which
 * keeps them comparable. What is drawn later covers what is already there, so the bars come last.
 */
#include "panes/ui/ZVNGraphView4.h"

#include "foundation/Localization.h"
#include "foundation/ZVNColors.h"
#include "foundation/ZVNFonts.h"
#include "panes/GraphGeometry.h"
#include "panes/ui/SlipControllerGraph4.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

ZVNGraphView4::ZVNGraphView4(SlipControllerGraph4& controller, QWidget* parent)
    : ZVNSlipFormWidget(controller, parent), graph_(controller)
{
    setObjectName(QStringLiteral("graphView"));
    setMinimumHeight(270);
    // QWidget::update is overloaded; qOverload<> picks the form without arguments. It only
    // schedules a paint, so several changes in quick succession can end in a single repaint.
    connect(&graph_, &SlipControllerGraph4::graphChanged, this, qOverload<>(&QWidget::update));
}

void ZVNGraphView4::drawYearsBarsForYear(QPainter& painter, ZVNGraphData& data, const QString& year,
                                         quint64 factor)
{
    // A single space in place of a year means there is nothing to draw, so no totals are requested
    // for it.
    if (year == u" ")
        return;
    const bool current = year == data.currentYear();
    const QColor colour = current ? data.currentYearsColor() : data.previousYearsColor();
    if (!colour.isValid())
        return;
    const GraphGeometryPlain geometry(width(), height());
    const QList<Decimal> months =
        data.toGraphArrayForYearCurrencyElement(year, data.currentCurrency(), data.currentElement());
    for (const QRectF& bar : geometry.barsForMonths(months, factor, current))
        if (!bar.isEmpty())
            painter.fillRect(bar, colour);
}

void ZVNGraphView4::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const GraphGeometryPlain geometry(width(), height());
    painter.fillRect(rect(), Qt::white);

    ZVNGraphData* data = graph_.graphData();
    if (data) {
        const QString title = data->title().text;
        const QFont& titleFont = ZVNFonts::zolVanGraphTitleFont();
        painter.setFont(titleFont);
        painter.setPen(Qt::black);
        // drawText expects a baseline, while the title's origin gives the bottom of the text,
        // hence the descent is subtracted: a bottom of 20 and a descent of 4 give a baseline of
        // 16.
        painter.drawText(QPointF(geometry.titleOrigin().x(),
                                 geometry.titleOrigin().y() - QFontMetricsF(titleFont).descent()),
                         title);
    }

    QPen grid(Qt::black);
    grid.setWidthF(0.1);
    grid.setCapStyle(Qt::SquareCap);
    painter.setPen(grid);
    for (const QLineF& line : geometry.gridLines())
        painter.drawLine(line);

    const QFont& monthFont = ZVNFonts::zolVanGraphFontMonthes();
    const QFontMetricsF monthMetrics(monthFont);
    painter.setFont(monthFont);
    painter.setPen(Qt::black);
    const QStringList months = localizedMonthNames();
    // Months count from 1 in the geometry and from 0 in the list; the second condition keeps at()
    // in range if the list is shorter than twelve.
    for (int m = 1; m <= 12 && m <= months.size(); ++m) {
        const QString& name = months.at(m - 1);
        painter.drawText(QPointF(geometry.monthX(m) - monthMetrics.horizontalAdvance(name) / 2,
                                 geometry.monthLabelsBottom() - monthMetrics.descent()),
                         name);
    }

    const quint64 factor = data ? data->factor() : 0;
    const QFont& valueFont = ZVNFonts::zolVanGraphFontValues();
    const QFontMetricsF valueMetrics(valueFont);
    painter.setFont(valueFont);
    painter.setPen(ZVNPaletteColors::knGrayColor());
    const QList<QString> labels = GraphGeometryPlain::valueLabels(factor);
    // Subtracting the text's width from the right edge aligns the labels on the right, whatever
    // their number of digits.
    for (int i = 0; i < labels.size(); ++i)
        painter.drawText(QPointF(GraphGeometryPlain::valueLabelsRight - valueMetrics.horizontalAdvance(labels.at(i)),
                                 geometry.valueLabelBottom(i) - valueMetrics.descent()),
                         labels.at(i));

    // A factor of 0 (no graph data) draws no bar; the year before first, so the chosen year is in front.
    if (data && factor > 0) {
        drawYearsBarsForYear(painter, *data, data->previousYear(), factor);
        drawYearsBarsForYear(painter, *data, data->currentYear(), factor);
    }
}

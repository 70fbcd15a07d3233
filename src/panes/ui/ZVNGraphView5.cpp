/*
 * Draws the archive graph with gradient bars and answers tooltip requests over them. Painting and
 * hit-testing each rebuild the bars from the widget's size, the slip's graph data and its factor,
 * so a tooltip matches the bar on screen as long as both use the same inputs; a change to how bars
 * are computed has to be made in both. The month names are measured first, and the geometry then
 * decides between the long and the short ones. The year before is painted first and hit-tested
 * last, because the current year's bars lie in front.
 */
#include "panes/ui/ZVNGraphView5.h"

#include "foundation/AmountHelpers.h"
#include "foundation/Localization.h"
#include "foundation/ZVNFonts.h"
#include "panes/GraphGeometry.h"
#include "panes/ui/SlipControllerGraph4.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

QLinearGradient graphViewGradient(const QRectF& rect, const QColor& bottom, const QColor& top)
{
    // The gradient runs straight up the rectangle: position 0 is its lower edge and position 1 its
    // upper edge.
    QLinearGradient gradient(rect.bottomLeft(), rect.topLeft());
    gradient.setColorAt(0, bottom);
    gradient.setColorAt(1, top);
    return gradient;
}

} // namespace

ZVNGraphView5::ZVNGraphView5(SlipControllerGraph4& controller, QWidget* parent)
    : ZVNGraphView4(controller, parent)
{
    setMouseTracking(true);
}

qreal ZVNGraphView5::monthNamesLongWidth() const
{
    // This has to be the font paintEvent sets for the month names, or the choice between long and
    // short names would rest on wrong widths. A widest name of 60 gives 720.
    const QFontMetricsF metrics(ZVNFonts::zolVanGraphTitleFont());
    qreal widest = 0;
    for (const QString& name : localizedMonthNames())
        widest = std::max(widest, metrics.horizontalAdvance(name));
    return 12 * widest;
}

QStringList ZVNGraphView5::monthNames() const
{
    // Worked out anew on each call, so the names switch between long and short as the widget is
    // resized.
    return GraphGeometry(width(), height()).wantsShortMonthNames(monthNamesLongWidth()) ? localizedShortMonthNames()
                                                                                        : localizedMonthNames();
}

void ZVNGraphView5::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const GraphGeometry geometry(width(), height());
    painter.fillRect(rect(), graphViewGradient(rect(), QColor(252, 252, 252), QColor(250, 250, 250)));

    painter.setPen(QColor(211, 211, 211));
    for (const QLineF& line : geometry.lines())
        painter.drawLine(line);

    const QFont& monthFont = ZVNFonts::zolVanGraphTitleFont();
    const QFontMetricsF monthMetrics(monthFont);
    painter.setFont(monthFont);
    painter.setPen(QColor::fromRgbF(0.53f, 0.56f, 0.62f));
    const QStringList months = monthNames();
    for (int m = 1; m <= 12 && m <= months.size(); ++m) {
        const QString& name = months.at(m - 1);
        // Half the name's width is taken off to centre it on its grid position: a name 30 wide at
        // x = 100 starts at 85.
        painter.drawText(QPointF(geometry.gridXWithStep(m) - monthMetrics.horizontalAdvance(name) / 2,
                                 geometry.monthLabelsBottom() - monthMetrics.descent()),
                         name);
    }

    ZVNGraphData* data = graphSlip().graphData();
    const quint64 factor = data ? data->factor() : 0;
    if (data) {
        const ZVNGraphData::Title title = data->title();
        const QFont& titleFont = ZVNFonts::zolVanGraphTitleFont();
        const QFontMetricsF metrics(titleFont);
        painter.setFont(titleFont);
        // The title in grey, the chosen year in blue and the year before in light grey.
        const QColor base = QColor::fromRgbF(0.44f, 0.46f, 0.5f);
        qreal x = geometry.titleOrigin().x();
        const qreal baseline = geometry.titleOrigin().y() - metrics.descent();
        // The title is drawn one character at a time because its parts differ in colour; x moves
        // on by each character's advance.
        for (qsizetype i = 0; i < title.text.size(); ++i) {
            QColor colour = base;
            // A negative start means that the year does not occur in the title. The range excludes
            // its end: a start of 10 and a length of 4 colour positions 10 to 13. Where both
            // ranges cover a position, the current year's colour wins.
            if (title.currentYearAt >= 0 && i >= title.currentYearAt && i < title.currentYearAt + title.currentYearLength)
                colour = QColor::fromRgbF(0.18f, 0.38f, 0.61f);
            else if (title.previousYearAt >= 0 && i >= title.previousYearAt &&
                     i < title.previousYearAt + title.previousYearLength)
                colour = QColor::fromRgbF(0.72f, 0.72f, 0.72f);
            painter.setPen(colour);
            const QString glyph = title.text.mid(i, 1);
            painter.drawText(QPointF(x, baseline), glyph);
            x += metrics.horizontalAdvance(glyph);
        }

        const QString element = data->currentElement();
        const QString currency = data->currentCurrency();
        const QString previous = data->previousYear();
        auto drawBars = [&](const QList<QRectF>& bars, const QColor& bottom, const QColor& top) {
            for (const QRectF& bar : bars) {
                if (bar.isEmpty())
                    continue;
                QPainterPath path;
                path.addRoundedRect(bar, GraphGeometry::cornerRadius, GraphGeometry::cornerRadius);
                // The gradient spans the bar's own rectangle, so a short bar shows the full run
                // from bottom to top colour just as a tall one does.
                painter.fillPath(path, graphViewGradient(bar, bottom, top));
            }
        };
        // Must stay ahead of the current year's bars, which are painted over these. A single space
        // means there is no year before.
        if (previous != u" ")
            drawBars(geometry.barsForMonths(data->toGraphArrayForYearCurrencyElement(previous, currency, element),
                                            factor, false),
                     QColor(169, 169, 169), QColor(201, 201, 201));
        drawBars(geometry.barsForMonths(
                     data->toGraphArrayForYearCurrencyElement(data->currentYear(), currency, element), factor, true),
                 QColor(79, 93, 114), QColor(99, 122, 154));
    }

    const QFont& valueFont = ZVNFonts::zolVanGraphFontValues();
    const QFontMetricsF valueMetrics(valueFont);
    painter.setFont(valueFont);
    painter.setPen(Qt::black);
    // Outside the data block on purpose: without data the factor is 0 and the labels are still
    // drawn.
    const QList<QString> labels = GraphGeometry::valueLabels(factor);
    for (int k = 0; k < labels.size(); ++k)
        painter.drawText(QPointF(GraphGeometry::valueLabelsRight - valueMetrics.horizontalAdvance(labels.at(k)),
                                 geometry.valueLabelBottom(k) - valueMetrics.descent()),
                         labels.at(k));
    painter.setPen(QColor(211, 211, 211));
    // The half pixel centres the line on the last pixel row, so antialiasing does not spread it
    // over two: with a height of 270, y = 269.5 covers 269 to 270.
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

// Handles tooltip requests by finding the bar under the mouse, and passes every other event to the
// base class, which would otherwise lose its paint and mouse handling.
bool ZVNGraphView5::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return ZVNGraphView4::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    ZVNGraphData* data = graphSlip().graphData();
    if (!data) {
        QToolTip::hideText();
        return true;
    }
    const GraphGeometry geometry(width(), height());
    const quint64 factor = data->factor();
    const QString currency = data->currentCurrency();
    const QString element = data->currentElement();
    // The current year's bars lie in front.
    for (const QString& year : {data->currentYear(), data->previousYear()}) {
        if (year == u" ")
            continue;
        const QList<Decimal> months = data->toGraphArrayForYearCurrencyElement(year, currency, element);
        // The result counts months from 1, and a value of 0 or less means no bar was hit.
        // help->pos() is in widget coordinates, like the bars; the global position is needed only
        // to place the tooltip.
        const int month =
            GraphGeometry::monthOfBarAt(geometry.barsForMonths(months, factor, year == data->currentYear()),
                                        help->pos());
        if (month > 0) {
            // An empty currency and the choice "all" are both shown as CHF.
            const QString shown = currency.isEmpty() || currency == u"all" ? QStringLiteral("CHF") : currency;
            // The totals are scaled by 0.01 for display: 12345 becomes 123.45.
            const Decimal units = months.at(month - 1) * *Decimal::fromString(QStringLiteral("0.01"));
            // Passing the values to one arg() call fills the places in a single pass, so a percent
            // sign inside a value is not taken for a place. The year "all" is left out of the
            // text.
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("%1 %2: %3 %4")
                                   .arg(localizedMonthNames().value(month - 1),
                                        year == u"all" ? QString() : year, shown, formattedAmountString(units)),
                               this);
            return true;
        }
    }
    QToolTip::hideText();
    // Ignoring the event while returning true lets Qt offer the tooltip request to the parent
    // widget.
    event->ignore();
    return true;
}

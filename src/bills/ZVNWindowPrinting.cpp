/*
 * Turns a list of payments into drawn pages in two stages: snapshot() takes the printed texts
 * through cellText(), and the page methods then work from snapshot_ without going back to the
 * payments. The column widths give the table's height, that over the row height gives the rows a
 * page, and those give the page count, so a zero at any step ends as no pages. drawPage() lays the
 * table out in screen units and scales it into its area, while drawPages() scales the whole sheet
 * from points to the device.
 */
#include "bills/ZVNWindowPrinting.h"

#include "bills/ZVNPrintController.h"
#include "foundation/Localization.h"
#include "foundation/ZVNFonts.h"
#include "model/Payment.h"
#include "model/kinds/PaymentKindSupport.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>

#include <cmath>

namespace {

// Heights are written as 595 less a distance from the sheet's bottom edge: the header rule lies at
// 85, the footer rule at 535. Margins of 43 on both sides leave 756, the width of the table area.
constexpr double windowPrintLeft = 43;
constexpr double windowPrintRight = 842 - 43;
constexpr double windowPrintHeaderLineY = 595 - 510;
constexpr double windowPrintFooterLineY = 595 - 60;
constexpr double windowPrintFooterTextBottom = 595 - 48;
// The area the table is drawn into: 756 wide, 430 high, from 10 points under the header rule.
constexpr double windowPrintImageTop = 595 - 70 - 430;
constexpr double windowPrintImageWidth = 756;
constexpr double windowPrintImageHeight = 430;
constexpr double windowPrintCellInset = 2;

// The kinds paid at the post office: their bank column says so, whatever bank they name.
bool windowPrintIsPostalKind(const QString& className)
{
    static const QStringList postal{QStringLiteral("PaymentBP"), QStringLiteral("PaymentVP"),
                                    QStringLiteral("PaymentEURO"), QStringLiteral("PaymentEUROREF"),
                                    QStringLiteral("PaymentEPP")};
    return postal.contains(className);
}

// `x` is the text's left edge, or its right edge when `rightAligned`. `bottom` is where the
// descenders end, and Qt draws from the baseline: with a descent of 3, a bottom of 547 puts the
// baseline at 544.
void windowPrintText(QPainter& painter, const QFont& face, const QString& text, double x, double bottom,
                     bool rightAligned)
{
    if (text.isEmpty())
        return;
    // Four texts a page: the font is made for each.
    const QFont font = ZVNPrintController::printedFont(face);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double left = rightAligned ? x - metrics.horizontalAdvance(text) : x;
    painter.drawText(QPointF(left, bottom - metrics.descent()), text);
}

void windowPrintRule(QPainter& painter, double y)
{
    QPen pen(Qt::black);
    pen.setWidthF(0.75);
    painter.setPen(pen);
    painter.drawLine(QPointF(windowPrintLeft, y), QPointF(windowPrintRight, y));
    painter.setPen(Qt::black);
}

} // namespace

QString ZVNWindowPrinting::cellText(const Payment& payment, const QString& identifier)
{
    // Answered before respondsToAttribute() is asked, so the amount prints whatever that call
    // would say of it.
    if (identifier == QLatin1String("amount"))
        return payment.amountAsDecimalNumber().toString(2, Decimal::RoundingMode::Plain);
    if (!payment.respondsToAttribute(identifier))
        return QString();
    if (identifier == QLatin1String("date"))
        return payment.dateString().isNull() ? QString() : payment.dateString();
    if (identifier == QLatin1String("bankName") && windowPrintIsPostalKind(payment.className()))
        return KindPrinting::post();
    const QVariant value = payment.valueForKey(identifier);
    if (value.typeId() != QMetaType::QString)
        return QString();
    const QString text = value.toString();
    if (text.isEmpty() || text == localizedTFDefaultsStringForIdentifier(identifier))
        return QString();
    return text;
}

ZVNWindowPrinting::Snapshot ZVNWindowPrinting::snapshot(const QList<Column>& shownColumns,
                                                        const QList<std::shared_ptr<Payment>>& payments,
                                                        double screenRowHeight, const QString& title,
                                                        const QString& userName)
{
    Snapshot taken;
    // Columns without a width are dropped along with the status. The rows below are built from
    // this filtered list, so a text and its column share one index.
    for (const Column& column : shownColumns)
        if (column.identifier != QLatin1String("status") && column.width > 0)
            taken.columns << column;
    // A screen height of 25 gives 17. At 8 or less the result is 0, which rowsPerPage() answers
    // with no rows instead of dividing by it.
    taken.rowHeight = qMax(0.0, screenRowHeight - 8);
    taken.title = title;
    taken.userName = userName;
    taken.rows.reserve(payments.size());
    for (const auto& payment : payments) {
        if (!payment)
            continue;
        QStringList row;
        row.reserve(taken.columns.size());
        for (const Column& column : std::as_const(taken.columns))
            row << cellText(*payment, column.identifier);
        taken.rows << row;
    }
    return taken;
}

ZVNWindowPrinting::ZVNWindowPrinting(Snapshot snapshot) : snapshot_(std::move(snapshot)) {}

double ZVNWindowPrinting::tableWidth() const
{
    double width = 0;
    for (const Column& column : snapshot_.columns)
        width += column.width;
    return width;
}

// Columns 756 wide give 430 - 28.67 = 401.33; columns 1512 wide give 860 - 57.33 = 802.67. A wider
// list therefore gets more rows on a page, printed smaller.
double ZVNWindowPrinting::tableHeight() const
{
    const double h = std::ceil(tableWidth() * windowPrintImageHeight / windowPrintImageWidth);
    return h - h / 15;
}

int ZVNWindowPrinting::rowsPerPage() const
{
    if (snapshot_.rowHeight <= 0)
        return 0;
    // Rounded down so that no row is cut at the foot: 401.33 over a row height of 17 is 23.6,
    // hence 23 rows.
    return int(std::floor(tableHeight() / snapshot_.rowHeight));
}

int ZVNWindowPrinting::pageCount() const
{
    const int perPage = rowsPerPage();
    if (perPage < 1)
        return 0;
    // Rounded up so that a part-filled last page counts: 50 rows at 23 a page are (50 + 22) / 23 =
    // 3 pages.
    return int((snapshot_.rows.size() + perPage - 1) / perPage);
}

void ZVNWindowPrinting::drawPage(QPainter& painter, int index) const
{
    const int perPage = rowsPerPage();
    const int pages = pageCount();
    // This also guards the divisions by the table's size below: without columns that size is 0,
    // but then there are no pages and every index is refused.
    if (index < 0 || index >= pages)
        return;
    painter.save();
    painter.setPen(Qt::black);

    windowPrintRule(painter, windowPrintHeaderLineY);
    windowPrintText(painter, ZVNFonts::zolVanPrintHeaderFont(), snapshot_.title, windowPrintLeft,
                    windowPrintHeaderLineY, false);
    // The name defaults to a single space in snapshot(); trimmed, it is empty and nothing is
    // drawn.
    windowPrintText(painter, ZVNFonts::zolVanPrintHeaderFont(), snapshot_.userName.trimmed(),
                    windowPrintRight, windowPrintHeaderLineY, true);
    windowPrintRule(painter, windowPrintFooterLineY);
    windowPrintText(
        painter, ZVNFonts::zolVanPrintFooterFont(),
        localizedStringFromTable(QStringLiteral("LocalizedPrinting"), QStringLiteral("pageStringForPrint")),
        windowPrintLeft, windowPrintFooterTextBottom, false);
    windowPrintText(painter, ZVNFonts::zolVanPrintFooterFont(),
                    QStringLiteral("%1/%2").arg(index + 1).arg(pages), windowPrintRight,
                    windowPrintFooterTextBottom, true);

    // The table at its own size, scaled into the area with its proportions kept, from the area's top.
    const double width = tableWidth();
    const double height = tableHeight();
    // The smaller ratio keeps the table inside the area both ways. For columns 1512 wide it is
    // min(756 / 1512, 430 / 802.67) = 0.5, which halves the font on paper too.
    const double scale = qMin(windowPrintImageWidth / width, windowPrintImageHeight / height);
    painter.translate(windowPrintLeft, windowPrintImageTop);
    painter.scale(scale, scale);
    painter.setClipRect(QRectF(0, 0, width, height));
    const QFont font = ZVNPrintController::printedFont(ZVNFonts::zolVanPrintListFont());
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double rowHeight = snapshot_.rowHeight;
    // Centres the font's ascent and descent in the row: a height of 17, ascent 9 and descent 3
    // give 11.5, leaving 2.5 above and below.
    const double baselineOffset = (rowHeight + metrics.ascent() - metrics.descent()) / 2;
    const qsizetype first = qsizetype(index) * perPage;
    // The last page's rows past the payments stay empty.
    const qsizetype last = qMin(first + perPage, snapshot_.rows.size());
    for (qsizetype row = first; row < last; ++row) {
        const QStringList& texts = snapshot_.rows.at(row);
        const double baseline = double(row - first) * rowHeight + baselineOffset;
        double x = 0;
        for (qsizetype column = 0; column < snapshot_.columns.size(); ++column) {
            const Column& shown = snapshot_.columns.at(column);
            // The inset comes off both sides, so a column 80 wide has 76 for its text. Longer
            // texts, amounts included, end in an ellipsis.
            const QString text = metrics.elidedText(texts.value(column), Qt::ElideRight,
                                                    shown.width - 2 * windowPrintCellInset);
            if (!text.isEmpty()) {
                const bool right = shown.identifier == QLatin1String("amount");
                const double left =
                    right ? x + shown.width - windowPrintCellInset - metrics.horizontalAdvance(text)
                          : x + windowPrintCellInset;
                painter.drawText(QPointF(left, baseline), text);
            }
            x += shown.width;
        }
    }
    painter.restore();
}

void ZVNWindowPrinting::drawPages(QPainter& painter, QPagedPaintDevice& device) const
{
    const double scaleX = device.logicalDpiX() / 72.0;
    const double scaleY = device.logicalDpiY() / 72.0;
    const int pages = pageCount();
    for (int index = 0; index < pages; ++index) {
        // A begun painter already stands on the first page, so a new one is asked for only between
        // pages; otherwise a blank sheet would lead.
        if (index > 0)
            device.newPage();
        // Without the save and restore the scale factors would multiply from page to page.
        painter.save();
        painter.scale(scaleX, scaleY);
        drawPage(painter, index);
        painter.restore();
    }
}

QByteArray ZVNWindowPrinting::pdfDocument(QString* error) const
{
    if (pageCount() == 0) {
        if (error)
            *error = QStringLiteral("There is nothing to print.");
        return QByteArray();
    }
    // paperSize() is already lying, so it is turned upright to 595 x 842 and the landscape flag
    // lays it down again.
    return ZVNPrintController::drawnPdfDocument(
        paperSize().transposed(), true, snapshot_.title, QString(),
        [this](QPainter& painter, QPagedPaintDevice& device) { drawPages(painter, device); }, error);
}

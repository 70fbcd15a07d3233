/*
 * Prints a job of payments: the constructor sums the totals per currency and breaks the payments'
 * lines into pages, and the const drawing methods then only read both. drawPage() paints one page
 * in points from the top left corner, drawPages() scales that to a device, and drawJobs() and
 * drawnPdfDocument() provide the painter around it. drawPages() breaks only between its own pages,
 * so a caller that paints several jobs in a row adds the break between them.
 */
#include "bills/ZVNPrintController.h"

#include "foundation/AmountHelpers.h"
#include "foundation/Localization.h"
#include "foundation/ZVNFonts.h"
#include "model/Payment.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

// The printed page's texts live in their own table; the fallbacks are those of every table.
QString printControllerText(const char* key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedPrinting"), QString::fromLatin1(key));
}

constexpr double printLeft = 71;
constexpr double printRight = 552;
// 842 is the page height, and the number taken off it a height above the page's foot: this turns
// it into a distance from the top. The upper rule is at 85, the totals start at 93, the footer
// rule is at 782 and its text ends at 802.
constexpr double printHeaderLineY = 842 - 757;
constexpr double printHeaderTableTop = 842 - 749;
constexpr double printFooterLineY = 842 - 60;
constexpr double printFooterTextBottom = 842 - 40;
// Blank space between the rule under the column titles and the first payment line.
constexpr double printPaymentsGap = 8;
// Text stands this far inside its column.
constexpr double printCellInset = 2;

// A column of the payments and of the totals table: left edge, width, right-aligned or not.
struct PrintColumn
{
    // Edges and widths are in page points. The payments' columns join without gaps and end at 481
    // + 71 = 552, which is printRight; the totals repeat the columns at 451 and 481, so that sums
    // stand above the amounts.
    double left;
    double width;
    bool right;
};

// Date, beneficiary, bank, currency, amount: the first three start where their titles stand.
constexpr PrintColumn printPaymentColumns[] = {
    {71, 48, false}, {119, 188, false}, {307, 144, false}, {451, 30, false}, {481, 71, true}};
// Count, label, currency, total: the last two under those of the payments.
constexpr PrintColumn printHeaderColumns[] = {
    {71, 30, true}, {105, 346, false}, {451, 30, false}, {481, 71, true}};

// Draws `text` with the bottom of its line box at `bottom`, from `x` or ending at `x` when right-aligned.
void printText(QPainter& painter, const QFont& font, const QString& text, double x, double bottom,
               bool rightAligned = false)
{
    if (text.isEmpty())
        return;
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double left = rightAligned ? x - metrics.horizontalAdvance(text) : x;
    painter.drawText(QPointF(left, bottom - metrics.descent()), text);
}

// One cell of a table row whose top is `top`: the text cut with "…" to the column's width.
void printCell(QPainter& painter, const QFont& font, const QString& text, const PrintColumn& column,
               double top)
{
    if (text.isEmpty())
        return;
    const QFontMetricsF metrics(font);
    const double width = column.width - 2 * printCellInset;
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    // Centres ascent and descent in the row: with 9 and 3 and a row height of H the baseline lies
    // (H + 6) / 2 below the top, which leaves (H - 12) / 2 free above and below.
    const double baseline =
        top + (ZVNPrintController::lineHeight() + metrics.ascent() - metrics.descent()) / 2;
    // Aligned by the width of the cut text; with that of the full text a shortened one would start
    // too far left.
    const double x = column.right
                         ? column.left + column.width - printCellInset - metrics.horizontalAdvance(shown)
                         : column.left + printCellInset;
    painter.setFont(font);
    painter.drawText(QPointF(x, baseline), shown);
}

void printRule(QPainter& painter, double y, double width)
{
    // The pen stays set on the painter, so drawPage() goes back to plain black before it draws
    // more text.
    QPen pen(Qt::black);
    pen.setWidthF(width);
    painter.setPen(pen);
    painter.drawLine(QPointF(printLeft, y), QPointF(printRight, y));
}

} // namespace

QFont ZVNPrintController::printedFont(const QFont& font)
{
    // The text shaper leaves ligatures out of spaced text; a thousandth of each letter's width is not seen.
    QFont printed(font);
    // A letter 6 points wide now advances 6.006. Texts are measured with the font they are drawn
    // with, so cutting and right alignment take this in.
    printed.setLetterSpacing(QFont::PercentageSpacing, 100.1);
    return printed;
}

ZVNPrintController::ZVNPrintController(const QList<std::shared_ptr<Payment>>& payments,
                                       const QString& documentsName, const QString& title, bool isMultiLine)
    : documentsName_(documentsName), title_(title)
{
    // The totals take in each payment that is not null, whether or not it has lines to print.
    for (const auto& payment : payments)
        if (payment)
            addToHeader(*payment);
    parsePaymentsIntoPages(payments, isMultiLine);
}

void ZVNPrintController::addToHeader(const Payment& payment)
{
    const QString key = payment.currency().isNull() ? QStringLiteral("") : payment.currency();
    // The first payment of a currency creates its entry. Amounts are summed in cents and become
    // units only in headerRows().
    CurrencyTotal& entry = headerDict_[key];
    entry.total = entry.total + payment.amountAsDecimal();
    entry.numberOfPayments += 1;
}

void ZVNPrintController::parsePaymentsIntoPages(const QList<std::shared_ptr<Payment>>& payments,
                                                bool isMultiLine)
{
    const int perPage = maxPrintableLinesPerPage();
    Page current;
    for (const auto& payment : payments) {
        if (!payment)
            continue;
        // A kind without printed lines has logged that it has none; the job goes on without it.
        const QList<Line> lines =
            isMultiLine ? payment->severalLinesForPrinting() : payment->oneLineForPrinting();
        if (lines.isEmpty())
            continue;
        // A payment that does not fit as a whole opens a new page: with 40 lines to a page and 35
        // taken, 5 more lines stay and 6 move on. An empty page is not closed, so a long payment
        // leaves no blank page before it.
        if (!current.isEmpty() && current.size() + lines.size() > perPage) {
            pagesWithLines_.append(current);
            current.clear();
        }
        // A payment longer than a whole page goes on over the next pages, in order, rather than being cut.
        for (const Line& line : lines) {
            // A full page is closed only when a further line comes, so lines that fill it exactly
            // bring no blank page after it. 90 lines at 40 to a page make 40, 40 and 10.
            if (current.size() == perPage) {
                pagesWithLines_.append(current);
                current.clear();
            }
            current.append(line);
        }
    }
    // Appended even when empty: a job without lines still has one page with its totals and footer,
    // so drawJobs() finds a page to draw for each job.
    pagesWithLines_.append(current);
}

double ZVNPrintController::headerTableHeight() const
{
    const qsizetype currencies = headerDict_.size();
    // 28 points hold a currency's row and the blank row after it. Three currencies take 84; from
    // five on the height stays at 140, for four currencies and the note that not all are shown.
    return currencies < 5 ? 28.0 * double(currencies) : 140.0;
}

QRectF ZVNPrintController::headerTableViewFrame() const
{
    return QRectF(printLeft, printHeaderTableTop, 481, headerTableHeight());
}

QRectF ZVNPrintController::maxPaymentsTableViewFrame() const
{
    return QRectF(printLeft, headerHeight() + 2, 481, 842 - headerHeight() - footerHeight() - 2);
}

int ZVNPrintController::maxPrintableLinesPerPage() const
{
    // Rounded down, so a line that would fit only in part is not counted.
    return int(maxPaymentsTableViewFrame().height() / lineHeight());
}

QList<QStringList> ZVNPrintController::headerRows() const
{
    // 1 with the exponent -2, that is 0.01: a total of 12345 cents becomes 123.45.
    static const Decimal centsToUnits = *Decimal::fromParts(1, -2, false);
    QList<QStringList> rows;
    const QStringList empty(4, QStringLiteral(""));
    int shown = 0;
    for (auto it = headerDict_.cbegin(); it != headerDict_.cend(); ++it) {
        // Reached only when there is a fifth currency; with exactly four the loop ends first and
        // no note is added.
        if (shown == 4) {
            rows << QStringList{QStringLiteral(""), printControllerText("notAllCurrenciesDisplayedForPrint"),
                                QStringLiteral(""), QStringLiteral("")}
                 << empty;
            break;
        }
        const qint64 count = it->numberOfPayments;
        const char* label =
            count < 2 ? "totalTextForPrintingOnePayment" : "totalTextForPrintingSeveralPayments";
        rows << QStringList{QString::number(count), printControllerText(label), it.key(),
                            patternFormattedAmountString(it->total * centsToUnits)}
             << empty;
        ++shown;
    }
    return rows;
}

void ZVNPrintController::drawPage(QPainter& painter, int index) const
{
    // An index outside the pages draws nothing and leaves the painter as it came.
    if (index < 0 || index >= pagesWithLines_.size())
        return;
    const QFont header = printedFont(ZVNFonts::zolVanPrintHeaderFont());
    const QFont headerStandard = printedFont(ZVNFonts::zolVanPrintHeaderFontStandard());
    const QFont small = printedFont(ZVNFonts::zolVanPrintHeaderFontSmall());
    const QFont list = printedFont(ZVNFonts::zolVanPrintListFont());
    const QFont footer = printedFont(ZVNFonts::zolVanPrintFooterFontStandard());
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), pageSize()), Qt::white);
    painter.setPen(Qt::black);

    // Title and binder above the upper rule.
    printText(painter, header, title_, printLeft, printHeaderLineY);
    printText(painter, headerStandard, documentsName_, printRight, printHeaderLineY, true);
    printRule(painter, printHeaderLineY, 0.75);
    painter.setPen(Qt::black);

    // The job's totals.
    const QList<QStringList> rows = headerRows();
    const QRectF frame = headerTableViewFrame();
    // Only rows that fit whole into the frame are drawn. value() gives an empty text for a missing
    // column, which printCell() skips.
    for (qsizetype row = 0; row < rows.size() && (row + 1) * lineHeight() <= frame.height(); ++row) {
        const double top = frame.top() + double(row) * lineHeight();
        for (int column = 0; column < 4; ++column) {
            printCell(painter, column == 3 ? small : list, rows[row].value(column),
                      printHeaderColumns[column], top);
        }
    }

    // Column titles on the lower rule.
    const double titles = headerHeight() - 1;
    // The first three titles start at the bare column edge, 2 points left of the cells' text, and
    // the line boxes of all four end 1 point above the rule.
    printText(painter, small, printControllerText("dateTitleForPrint"), printPaymentColumns[0].left, titles);
    printText(painter, small, printControllerText("benTitleForPrint"), printPaymentColumns[1].left, titles);
    printText(painter, small, printControllerText("bankTitleForPrint"), printPaymentColumns[2].left, titles);
    printText(painter, small, printControllerText("amountTitleForPrint"), printRight, titles, true);
    printRule(painter, headerHeight(), 0.75);
    painter.setPen(Qt::black);

    // The page's lines.
    const Page& lines = pagesWithLines_.at(index);
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const double top = headerHeight() + printPaymentsGap + double(row) * lineHeight();
        for (int column = 0; column < 5; ++column)
            printCell(painter, list, lines[row].value(column), printPaymentColumns[column], top);
    }

    // Footer.
    const QString numbers = QStringLiteral("%1 %2/%3")
                                .arg(printControllerText("pageStringForPrint"))
                                .arg(index + 1)
                                .arg(pagesWithLines_.size());
    // Numbers count within this job: index 2 of 7 pages prints 3/7, also when drawJobs() has drawn
    // other jobs before it.
    printText(painter, footer, numbers, printRight, printFooterTextBottom, true);
    printRule(painter, printFooterLineY, 0.5);
    painter.restore();
}

void ZVNPrintController::drawPages(QPainter& painter, QPagedPaintDevice& device) const
{
    // Device units per point: a printer of 600 dpi gives 8.33, a PDF writer set to 72 gives 1.
    const double scaleX = device.logicalDpiX() / 72.0;
    const double scaleY = device.logicalDpiY() / 72.0;
    for (int index = 0; index < pagesWithLines_.size(); ++index) {
        // The device starts with a page open, so a break comes before each page but the first; one
        // after the last would leave a blank page.
        if (index > 0)
            device.newPage();
        painter.save();
        // Set anew for each page and undone by restore(), or the factors would multiply from page
        // to page.
        painter.scale(scaleX, scaleY);
        drawPage(painter, index);
        painter.restore();
    }
}

bool ZVNPrintController::drawJobs(const QList<std::shared_ptr<ZVNPrintController>>& jobs,
                                  QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        // drawPages() makes no break before its first page, so it is made here: jobs of 2 and 3
        // pages get 1 + 1 + 2 breaks, which makes 5 pages. The jobs must not be null.
        if (i > 0)
            device.newPage();
        jobs[i]->drawPages(painter, device);
    }
    return painter.end();
}

QByteArray ZVNPrintController::drawnPdfDocument(const QSizeF& pagePoints, bool landscape, const QString& title,
                                               const QString& creator,
                                               const std::function<void(QPainter&, QPagedPaintDevice&)>& draw,
                                               QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        // ExactMatch keeps the size as given; the default match may swap it for a standard size
        // close to it.
        writer.setPageSize(QPageSize(pagePoints, QPageSize::Point, QString(), QPageSize::ExactMatch));
        if (landscape)
            writer.setPageOrientation(QPageLayout::Landscape);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(title);
        // A null creator leaves the writer's default, while an empty one is set as it is.
        if (!creator.isNull())
            writer.setCreator(creator);
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("The PDF document could not be started.");
            return QByteArray();
        }
        // The callback gets an active painter with the first page open. It must leave the painter
        // active, since end() is called and checked below.
        draw(painter, writer);
        if (!painter.end()) {
            if (error)
                *error = QStringLiteral("The PDF document could not be finished.");
            return QByteArray();
        }
    }
    return bytes;
}

QByteArray ZVNPrintController::pdfDocument(QString* error) const
{
    return drawnPdfDocument(
        pageSize(), false, title_, documentsName_,
        [this](QPainter& painter, QPagedPaintDevice& device) { drawPages(painter, device); }, error);
}

bool ZVNPrintController::writePdfDocumentToFile(const QString& path, QString* error) const
{
    const QByteArray bytes = pdfDocument(error);
    // Empty bytes mean that the drawing failed, with the reason already in error; the file is not
    // opened then.
    if (bytes.isEmpty())
        return false;
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

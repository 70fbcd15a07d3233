// Printed lists of payments: A4 portrait pages (595 x 842 points) with the title and the binder's name, the
// totals of the whole job per currency, the payments one or several lines each under their column titles,
// and "Page n/m" at the foot. The same painting goes into a PDF (in memory or a file) and onto a printer.
//
// Made for one print job by whoever prints (the export's order PDFs, the preview, the binder's print
// commands) and dropped after. Pages are in points with the origin at the top left corner of the sheet.
#pragma once

#include "platform/Decimal.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Payment;
class QPagedPaintDevice;
class QPainter;

class ZVNPrintController
{
public:
    // A printed line: date, beneficiary, bank, currency, amount.
    using Line = QStringList;
    using Page = QList<Line>;

    // The totals of one currency: the sum of the payments' amounts in cents and their count.
    struct CurrencyTotal
    {
        Decimal total;
        qint64 numberOfPayments = 0;
    };

    // Totals every payment under its currency ("" without one), then pages their lines: several lines
    // each when `isMultiLine`, else one.
    ZVNPrintController(const QList<std::shared_ptr<Payment>>& payments, const QString& documentsName,
                       const QString& title, bool isMultiLine);

    // Currency code -> totals; the map's order is the codes' order, so "" comes first.
    const QMap<QString, CurrencyTotal>& headerDict() const { return headerDict_; }
    const QList<Page>& pagesWithLines() const { return pagesWithLines_; }
    const QString& title() const { return title_; }
    const QString& documentsName() const { return documentsName_; }

    // --- Geometry, in points from the top left corner ---
    // The height of the totals table: 28 per currency, 140 from five currencies on.
    double headerTableHeight() const;
    QRectF headerTableViewFrame() const;
    // From the top of the sheet to the rule under the column titles.
    double headerHeight() const { return headerTableHeight() + 105; }
    static double footerHeight() { return 65; }
    QRectF maxPaymentsTableViewFrame() const;
    int maxPrintableLinesPerPage() const;
    static constexpr double lineHeight() { return 14; }
    static QSizeF pageSize() { return {595, 842}; }

    // The rows of the totals table on every page: per currency (at most four, in code order) the count,
    // its label, the code and the total in units, then an empty row; from five currencies on, a notice
    // that not all are shown and one more empty row.
    QList<QStringList> headerRows() const;

    // The font as printed pages draw it: without ligatures, so that the PDF's text reads, searches and
    // copies as the letters typed ("fi", not one sign for both).
    static QFont printedFont(const QFont& font);

    // Draws page `index` (counted from 0) with the painter in points, origin at the sheet's top left.
    void drawPage(QPainter& painter, int index) const;
    // Draws every page onto a begun painter of a PDF writer or printer, scaling points to the device.
    void drawPages(QPainter& painter, QPagedPaintDevice& device) const;

    // Every list in turn onto a device (a printer), each from a sheet of its own, as vectors with their text;
    // false when the painter cannot begin or end.
    static bool drawJobs(const QList<std::shared_ptr<ZVNPrintController>>& jobs, QPagedPaintDevice& device);

    // The pages as one PDF document, fonts embedded; empty, with the reason, when it cannot be made.
    QByteArray pdfDocument(QString* error = nullptr) const;
    // PDF bytes at 72 points per inch without margins, pages of `pagePoints` (lying when `landscape`), drawn
    // by `draw`; empty with the reason when the document cannot be started or finished. The printed orders
    // and the table pages share it.
    static QByteArray drawnPdfDocument(const QSizeF& pagePoints, bool landscape, const QString& title,
                                       const QString& creator,
                                       const std::function<void(QPainter&, QPagedPaintDevice&)>& draw,
                                       QString* error);
    // The document written to `path` atomically; false, with the reason, and the former file intact when
    // it cannot be.
    bool writePdfDocumentToFile(const QString& path, QString* error = nullptr) const;

private:
    void addToHeader(const Payment& payment);
    void parsePaymentsIntoPages(const QList<std::shared_ptr<Payment>>& payments, bool isMultiLine);

    QMap<QString, CurrencyTotal> headerDict_;
    QList<Page> pagesWithLines_;
    QString documentsName_;
    QString title_;
};

// The payments list as the window shows it, printed on landscape A4 pages (842 x 595 points): the shown
// columns in their order and proportions (never the status column), as many rows a page as the list's
// shape allows, the last page filled with empty rows, the title over a rule and "Page n/m" under another.
//
// The cell texts are taken from the payments on the main thread (snapshot()); the pages are drawn from that
// snapshot alone, so they can be made on a worker. Pages are in points from the sheet's top left corner.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>

class Payment;
class QPagedPaintDevice;
class QPainter;

class ZVNWindowPrinting
{
public:
    // A column of the shown list: its identifier and its width on screen.
    struct Column
    {
        QString identifier;
        double width = 0;
    };

    // What a print job draws: the columns printed, each row's texts by column, the printed row height.
    struct Snapshot
    {
        QList<Column> columns;
        QList<QStringList> rows;
        double rowHeight = 0;
        QString title;
        QString userName;
    };

    // Takes the texts of the payments in the shown columns (less "status") on the main thread. The row
    // height is the list's on screen; print rows are 8 points lower.
    static Snapshot snapshot(const QList<Column>& shownColumns,
                             const QList<std::shared_ptr<Payment>>& payments, double screenRowHeight,
                             const QString& title, const QString& userName = QStringLiteral(" "));
    // The printed text of one cell: empty for a value that is absent, empty or the field's placeholder;
    // amounts with two decimals and a point; dates as "dd.MM.yyyy"; "post" as the bank of postal kinds.
    static QString cellText(const Payment& payment, const QString& identifier);

    explicit ZVNWindowPrinting(Snapshot snapshot);

    // The table's size as laid out for a page: the shown width, and the height that fits the image area's
    // proportions (fourteen fifteenths of it).
    double tableWidth() const;
    double tableHeight() const;
    // Rows a page: the table height over the row height; 0 without rows of any height.
    int rowsPerPage() const;
    int pageCount() const;

    static QSizeF paperSize() { return {842, 595}; }

    void drawPage(QPainter& painter, int index) const;
    void drawPages(QPainter& painter, QPagedPaintDevice& device) const;
    // The pages as one PDF; empty (with the reason) when there is no page or the PDF cannot be made.
    QByteArray pdfDocument(QString* error = nullptr) const;

private:
    Snapshot snapshot_;
};

// Printed statements of one own account: A4 portrait pages (595 x 842 points) with the bank's name, a
// title naming the account, the holder and the period, a header row and one row per entry (booking date,
// text, value date, amount, balance; negative amounts and balances in red), and "n / m" at the foot. The
// same painting goes into a PDF and onto a printer, in points with the origin at the top left.
//
// Entries are paged by their text lines (12 points each and 2 between entries) in a table of 648 points:
// an entry goes to the next page when it would fill the table, and an entry longer than a whole table
// continues on the next page, so no page is left blank and no line is cut. Text lines wider than the text
// column are wrapped first.
//
// Made for one print job and dropped after. Holds plain rows, so that it knows nothing of the store.
#pragma once

#include "platform/Decimal.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QPagedPaintDevice;
class QPainter;

class ZVNBankEntriesPrintController
{
public:
    struct Row
    {
        QDateTime date;
        QDateTime dateValue;
        QString detailedText;
        std::optional<Decimal> amount;
        std::optional<Decimal> balance;
    };
    // A part of an entry on one page: all of it, or the lines that fit there.
    struct Piece
    {
        int row = 0;
        int firstLine = 0;
        int lineCount = 0;
    };

    static constexpr double lineHeight = 12;
    static constexpr double tableViewHeight = 648;

    // `rows` in printing order (oldest first: the caller sorts them as the store orders entries). The title
    // names the period from `starts` to `stops`, the earlier date first whichever way round they come.
    ZVNBankEntriesPrintController(QList<Row> rows, const QString& bankName, const QString& holderName,
                                  const QString& account, const QDateTime& starts, const QDateTime& stops);

    const QList<QList<Piece>>& pages() const { return pages_; }
    int numberOfPages() const { return int(pages_.size()); }
    // The text lines of a row as printed (wrapped to the text column).
    const QStringList& linesOfRow(int row) const { return lines_.at(row); }
    QString title() const;

    void drawPage(QPainter& painter, int index) const;
    void drawPages(QPainter& painter, QPagedPaintDevice& device) const;
    // The pages as one PDF document; without entries a document without pages is not made (empty, with
    // the reason).
    QByteArray pdfDocument(QString* error = nullptr) const;

private:
    void parse();

    QList<Row> rows_;
    QList<QStringList> lines_;
    QList<QList<Piece>> pages_;
    QString bankName_;
    QString holderName_;
    QString account_;
    QDateTime starts_;
    QDateTime stops_;
};

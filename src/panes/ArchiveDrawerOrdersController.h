// The archives pane's list of orders: one row per order of the chosen year, titled with its number (when the
// preferences show numbers), its date and its own account, the account cut with "…" to the list's width; and
// the operations that bring an order into view (by number, the last order of an account).
//
// Owned by ArchiveDrawerController. Main thread only.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

class ArchiveDrawerHost;

class ArchiveDrawerOrdersController
{
public:
    struct Row
    {
        QString title;      // as shown: the account name cut to the room
        qint64 number = 0;  // what other parts identify the order by
        QString plainTitle; // the same with the account name whole
    };

    explicit ArchiveDrawerOrdersController(ArchiveDrawerHost& host);

    // The rows for the chosen year in a list of that width, ascending by number (descending with the
    // inverted-sort preference).
    void setupDatasource(double listWidth);
    const QList<Row>& rows() const { return rows_; }
    void clearDatasource() { rows_.clear(); }
    int indexOfOrderWithNumber(qint64 number) const;
    // The row indexes of the numbers listed, in the order given (-1 and unknown numbers give none).
    QList<int> rowsOfOrderNumbers(const QList<qint64>& numbers) const;

    // The distinct order numbers of the payments ordered in the year ("all": every year), ascending.
    QList<qint64> orderNumbersForOrdersYear(const QString& year) const;
    // Decimal digits of a number; 0 has none.
    static int digitsOf(qint64 number);
    // The tab stops of the titles: one at 70 without numbers, at 8·d and 8·d + 70 with them.
    QList<double> tabStops() const;
    double tabLocation() const;
    int orderTitlesDigits() const { return orderTitlesDigits_; }
    bool resetOrderTitlesDigits() const { return resetOrderTitlesDigits_; }

    // The archives tab shows the order; an unknown number (or -1) beeps, is logged and shows every year
    // and quarter. Answers whether the order was found.
    bool showOrderWithOrderNumber(qint64 number);
    // The last order of the own account (its name, or "all"), else the binder's last; a beep without any.
    std::optional<qint64> lastOrderNumberForAccount(const QString& account);

private:
    ArchiveDrawerHost& host_;
    QList<Row> rows_;
    QMap<qint64, int> indexesOfOrderNumbers_;
    bool numbersShown_ = false;
    int orderTitlesDigits_ = 0;
    bool resetOrderTitlesDigits_ = false;
};

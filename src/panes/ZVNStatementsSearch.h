// The statements list's search: one typed text looked for at once as text in the entries' texts, as an
// amount typed the Swiss way (matched against amounts and balances; a positive amount finds debits of that
// size too) and as a date (booking or value day, partial dates completed from today). The results are rows
// of the list, stepped through with next and previous while the position shows "3 / 12". Headless: the
// statements view feeds it the list and asks it which rows and cells to mark. The results are rebuilt
// whenever the list changes (setEntries), so they never point at rows of an earlier listing.
#pragma once

#include "database/ZVNBankEntry.h"

#include <QDateTime>
#include <QList>
#include <QString>

class ZVNStatementsSearch
{
public:
    using EntryList = QList<ZVNBankEntryPtr>;

    // The amount of a text typed the Swiss way: "," as decimal point, "'" as thousands separator, a leading
    // "-"; digits past the second decimal are cut, not rounded. Zero when the text holds no amount.
    static Decimal decimalNumberWithString(const QString& text);

    // A new search (the text is lower-cased); an empty text ends the search. The position goes back to none.
    void setSearchText(const QString& text);
    void clear() { setSearchText(QString()); }
    bool isSearching() const { return !searched_.isEmpty(); }
    QString searched() const { return searched_; }
    Decimal searchedAmount() const { return searchedAmount_; }
    QDateTime searchedDate() const { return searchedDate_; }

    // The listed entries, in list order; a new list rebuilds the results and keeps the position only when
    // it still exists.
    void setEntries(const EntryList& entries);

    // The rows found, ascending, each once.
    const QList<int>& foundIndexes() const;
    int foundResultsCount() const { return int(foundIndexes().size()); }

    // 1-based position among the results, -1 for none.
    int currentDisplayIndex() const { return currentDisplayIndex_; }
    // Next moves from none to the first result, then one on, never past the last; previous moves one back,
    // never before the first. Both answer the row to show, or -1.
    int next();
    int previous();
    // The position back to none, then next.
    int displayFirstFound();
    int currentRow() const;
    // "3 / 12", or empty for no position.
    QString positionText() const;

    // What the list marks while searching.
    bool textContainsSearched(const QString& text) const;
    // The first occurrence of the search text in a cell text, or -1.
    qsizetype highlightStart(const QString& text) const;
    bool amountIsSearched(const std::optional<Decimal>& amount) const;
    bool dateIsSearched(const QDateTime& date) const;

private:
    void build() const;

    EntryList entries_;
    QString searched_;
    Decimal searchedAmount_;
    QDateTime searchedDate_;
    mutable QList<int> found_;
    mutable bool built_ = false;
    int currentDisplayIndex_ = -1;
};

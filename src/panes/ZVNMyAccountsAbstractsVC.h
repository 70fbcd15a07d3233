// The statements tab's logic: which entries of the shared statement store are listed for an own account
// (or "all"), a year and a quarter, the marked-entries filter, the summary line under the list, the cell
// texts by column identifier and the marks the user sets. Headless: the statements view
// (ZVNMyAccountsAbstractsView) owns one, shows its rows and forwards selection and commands to it.
// Main thread; the listed entries belong to the store, which must outlive the listing.
#pragma once

#include "database/ZVNBankEntry.h"
#include "panes/ZVNStatementMatcher.h"
#include "panes/ZVNStatementsSearch.h"

#include <QList>
#include <QString>

class ZVNData;
class ZVNSharedBankEntries;

class ZVNMyAccountsAbstractsVC
{
public:
    using EntryList = QList<ZVNBankEntryPtr>;

    // The marks control's segments.
    enum MarkedDisplay { unmarkedOnly = 0, allEntries = 1, markedOnly = 2 };

    // One cell of the list, as the view draws it.
    struct Cell
    {
        QString text;
        bool rightAligned = false;
        bool red = false;
    };

    // `data` is the binder whose own accounts name the listed account (may be null: nothing is listed).
    ZVNMyAccountsAbstractsVC(ZVNSharedBankEntries& store, const ZVNData* data);

    void setData(const ZVNData* data)
    {
        data_ = data;
        matches_.clear();
    }
    const ZVNData* data() const { return data_; }
    const ZVNSharedBankEntries& store() const { return store_; }
    // Newest entry first when set (the preference's default).
    void setWantsListInverted(bool inverted) { wantsListInverted_ = inverted; }
    // The marks filter applies only while its control is shown.
    void setMarkFilter(int segment, bool controlShown);
    int markFilterSegment() const { return markSegment_; }

    // Lists the entries of the own account named `account` ("all": every account connected to a bank)
    // for the year and quarter ("all" or the localized "everything" for any); clears the selection.
    void displayEntriesForMyAccountYearQuarter(const QString& account, const QString& year,
                                               const QString& quarter);
    void displayNoEntries();
    void displayEntries(const EntryList& entries);
    const EntryList& entriesDatasource() const { return entries_; }
    qsizetype numberOfRows() const { return entries_.size(); }

    // Rows selected in the view (out-of-range rows are ignored).
    void setSelectedRows(const QList<int>& rows);
    const QList<int>& selectedRows() const { return selectedRows_; }
    EntryList selectedBankEntries() const;

    // "3 entries, Credit 1'200.00, Debit -250.50, Difference 949.50": the selected entries when rows are
    // selected, else every listed one.
    QString displayEntriesCount() const;
    static QString summaryLineForEntries(const EntryList& entries, bool selection);

    bool hasOneLine() const { return hasOneLine_; }
    void setHasOneLine(bool oneLine) { hasOneLine_ = oneLine; }
    // The cell of a column ("date", "dateValue", "text", "amount", "balance", "order" (the matched order),
    // or any text attribute).
    Cell cellForIdentifierRow(const QString& identifier, int row) const;
    static Cell cellForIdentifierEntry(const QString& identifier, const ZVNBankEntry& entry, bool oneLine);
    // In pixels: two text lines in one-line rows (room for the mark), else 20 per line, at least 40.
    int heightOfRow(int row) const;

    // The order that caused the entry of the row (made at first use, again after each listing and rematch).
    const ZVNStatementMatcher::Match& matchForRow(int row) const;
    // Forgets the matches, for a binder whose payments changed.
    void rematch() { matches_.clear(); }

    // The search over the listed entries; its results follow every listing.
    ZVNStatementsSearch& search() { return search_; }
    const ZVNStatementsSearch& search() const { return search_; }

    // Sets (or clears) the mark of every selected entry and saves the store when one changed; the
    // listing is then made again (a filtered list may lose the entries). True when a mark changed.
    bool flagSelectedEntries(bool flag);
    // Turns the mark of every selected entry over (an Alt-click on the list); saved and listed again alike.
    bool toggleFlagsOfSelectedEntries();

private:
    void relist();
    void setEntries(const EntryList& entries);

    ZVNSharedBankEntries& store_;
    const ZVNData* data_ = nullptr;
    EntryList entries_;
    mutable QList<ZVNStatementMatcher::Match> matches_;
    ZVNStatementsSearch search_;
    QList<int> selectedRows_;
    QString account_;
    QString year_;
    QString quarter_;
    int markSegment_ = allEntries;
    bool markFilterShown_ = false;
    bool wantsListInverted_ = true;
    bool hasOneLine_ = true;
    bool listsAccount_ = false;
};

/*
 * Builds the rows of a statement list and answers what the view draws from them. A request for an
 * account, year and quarter is remembered, and relist() turns it into entries: name to IBAN, store
 * query, order, mark filter. All listings end in setEntries(), which drops the row-indexed matches
 * and feeds the search, so both follow the rows shown. Changing marks writes into the shared
 * entries, saves the store and lists again.
 */
#include "panes/ZVNMyAccountsAbstractsVC.h"

#include "binder/ZVNData.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/AmountHelpers.h"
#include "foundation/Localization.h"
#include "platform/DateFormat.h"

#include <algorithm>

namespace {

const QString& abstractsVCAllAccounts()
{
    static const QString all = QStringLiteral("all");
    return all;
}

QString abstractsVCDate(const QDateTime& date)
{
    return date.isValid() ? DateFormat::format(date, QStringLiteral("dd'.'MM'.'yyyy")) : QString();
}

} // namespace

ZVNMyAccountsAbstractsVC::ZVNMyAccountsAbstractsVC(ZVNSharedBankEntries& store, const ZVNData* data)
    : store_(store), data_(data)
{}

// Stores the choice without touching the rows; it takes effect at the next relist().
void ZVNMyAccountsAbstractsVC::setMarkFilter(int segment, bool controlShown)
{
    markSegment_ = segment;
    markFilterShown_ = controlShown;
}

void ZVNMyAccountsAbstractsVC::displayEntriesForMyAccountYearQuarter(const QString& account,
                                                                     const QString& year,
                                                                     const QString& quarter)
{
    account_ = account;
    year_ = year;
    quarter_ = quarter;
    listsAccount_ = true;
    relist();
}

void ZVNMyAccountsAbstractsVC::relist()
{
    EntryList entries;
    if (data_ && !account_.isEmpty()) {
        // The store files entries under the account's IBAN; "all" gathers every account connected to a
        // bank. A name that is no own account of this binder lists nothing, so that one binder never
        // shows the statements of another binder's accounts.
        QString key = data_->myIBANForAccountWithAnyRepresentation(account_);
        // The collective key steps in where the binder resolves no IBAN for "all"; any other
        // unresolved name leaves the key empty and the list with it.
        const bool all = account_ == abstractsVCAllAccounts();
        if (key.isEmpty() && all)
            key = abstractsVCAllAccounts();
        if (!key.isEmpty() && (all || !data_->areExtractsForAccountLocked(account_)))
            entries = store_.bankEntriesForYearQuarterAccount(year_, quarter_, key);
    }
    if (wantsListInverted_)
        std::reverse(entries.begin(), entries.end());
    // A hidden control, allEntries or a segment number outside the enum leaves the list
    // unfiltered.
    if (markFilterShown_ && (markSegment_ == unmarkedOnly || markSegment_ == markedOnly)) {
        const bool wanted = markSegment_ == markedOnly;
        entries.removeIf([wanted](const ZVNBankEntryPtr& entry) { return entry->flag() != wanted; });
    }
    // Row numbers of the old listing would point at other entries in the new one, hence the
    // clearing before the rows change.
    selectedRows_.clear();
    setEntries(entries);
}

void ZVNMyAccountsAbstractsVC::setEntries(const EntryList& entries)
{
    entries_ = entries;
    matches_.clear();
    // Results are rows of the list: a new listing rebuilds them.
    search_.setEntries(entries_);
}

void ZVNMyAccountsAbstractsVC::displayNoEntries()
{
    listsAccount_ = false;
    selectedRows_.clear();
    setEntries({});
}

void ZVNMyAccountsAbstractsVC::displayEntries(const EntryList& entries)
{
    // Entries handed in have no query behind them that relist() could repeat; with listsAccount_
    // off they stay listed after marks change.
    listsAccount_ = false;
    selectedRows_.clear();
    setEntries(entries);
}

// The reference points into the cache or at a shared empty match, so use it before the next
// listing, setData() or rematch().
const ZVNStatementMatcher::Match& ZVNMyAccountsAbstractsVC::matchForRow(int row) const
{
    static const ZVNStatementMatcher::Match none;
    if (!data_ || row < 0 || row >= entries_.size())
        return none;
    // The whole listing at once: a payment goes to one debit only, whichever row is drawn first.
    if (matches_.size() != entries_.size())
        matches_ = ZVNStatementMatcher(*data_).matchesForEntries(entries_);
    return matches_.at(row);
}

// Keeps valid rows once each, in ascending order: with six rows listed, {5, 2, 2, 9} becomes {2,
// 5}. The sort makes selectedBankEntries() answer in list order whatever order the view passes.
void ZVNMyAccountsAbstractsVC::setSelectedRows(const QList<int>& rows)
{
    selectedRows_.clear();
    for (int row : rows) {
        if (row >= 0 && row < entries_.size() && !selectedRows_.contains(row))
            selectedRows_.append(row);
    }
    std::sort(selectedRows_.begin(), selectedRows_.end());
}

ZVNMyAccountsAbstractsVC::EntryList ZVNMyAccountsAbstractsVC::selectedBankEntries() const
{
    EntryList selected;
    // at() needs no range test here: setSelectedRows() filtered the numbers, and relist(),
    // displayEntries() and displayNoEntries() clear them before the rows change.
    for (int row : selectedRows_)
        selected.append(entries_.at(row));
    return selected;
}

QString ZVNMyAccountsAbstractsVC::displayEntriesCount() const
{
    return selectedRows_.isEmpty() ? summaryLineForEntries(entries_, false)
                                   : summaryLineForEntries(selectedBankEntries(), true);
}

QString ZVNMyAccountsAbstractsVC::summaryLineForEntries(const EntryList& entries, bool selection)
{
    const qsizetype count = entries.size();
    QString line;
    if (selection)
        line = count == 1 ? localizedMiscString(QStringLiteral("oneEntrySelected"))
                          : localizedMiscString(QStringLiteral("severalEntriesSelected")).arg(count);
    else if (count == 1)
        line = localizedMiscString(QStringLiteral("oneEntry"));
    else if (count > 1)
        line = localizedMiscString(QStringLiteral("severalEntries")).arg(count);
    else
        line = localizedMiscString(QStringLiteral("noEntry"));
    // Debits are summed with their sign, so adding the two totals gives the difference: 100, -30
    // and 20 make credit 120, debit -30, difference 90. An entry without amount adds zero to the
    // credit.
    Decimal credit;
    Decimal debit;
    for (const ZVNBankEntryPtr& entry : entries) {
        const Decimal amount = entry->amount().value_or(Decimal());
        if (amount.isNegative())
            debit = debit + amount;
        else
            credit = credit + amount;
    }
    const Decimal difference = debit + credit;
    const QString separator = QStringLiteral(", ");
    const QChar blank = QLatin1Char(' ');
    line += separator + localizedMiscString(QStringLiteral("totalCredit")) + blank +
            formattedAmountString(credit);
    line +=
        separator + localizedMiscString(QStringLiteral("totalDebit")) + blank + formattedAmountString(debit);
    line += separator + localizedMiscString(QStringLiteral("totalDifference")) + blank +
            formattedAmountString(difference);
    return line;
}

ZVNMyAccountsAbstractsVC::Cell ZVNMyAccountsAbstractsVC::cellForIdentifierRow(const QString& identifier,
                                                                              int row) const
{
    if (row < 0 || row >= entries_.size())
        return {};
    if (identifier == u"order")
        return {ZVNStatementMatcher::descriptionOfMatch(matchForRow(row)), false, false};
    return cellForIdentifierEntry(identifier, *entries_.at(row), hasOneLine_);
}

ZVNMyAccountsAbstractsVC::Cell ZVNMyAccountsAbstractsVC::cellForIdentifierEntry(const QString& identifier,
                                                                                const ZVNBankEntry& entry,
                                                                                bool oneLine)
{
    Cell cell;
    if (identifier == u"date") {
        cell.text = abstractsVCDate(entry.date());
        if (entry.flag()) {
            // The circle goes on a line of its own, also in an otherwise one-line row;
            // heightOfRow() leaves space for two.
            cell.text += QStringLiteral("\n\u25CB");
            cell.red = true;
        }
    } else if (identifier == u"dateValue") {
        cell.text = abstractsVCDate(entry.dateValue());
    } else if (identifier == u"amount" || identifier == u"balance") {
        const bool amount = identifier == u"amount";
        const std::optional<Decimal> value = amount ? entry.amount() : entry.balance();
        cell.text = value ? formattedAmountString(*value) : QString();
        cell.rightAligned = true;
        cell.red = amount ? entry.isAmountNegative() : entry.isBalanceNegative();
    } else if (identifier == u"text") {
        cell.text = oneLine ? entry.text() : entry.detailedText();
    } else {
        // Any other identifier is looked up as an attribute of the entry; a value that is not a
        // QString leaves the cell empty.
        const QVariant value = entry.valueForKey(identifier);
        if (value.metaType() == QMetaType::fromType<QString>())
            cell.text = value.toString();
    }
    return cell;
}

int ZVNMyAccountsAbstractsVC::heightOfRow(int row) const
{
    if (hasOneLine_ || row < 0 || row >= entries_.size())
        return 40;
    // Two lines are the minimum: one line of text gives 40 pixels, five give 100.
    return int(std::max<qint64>(2, entries_.at(row)->numberOfTextLines())) * 20;
}

bool ZVNMyAccountsAbstractsVC::flagSelectedEntries(bool flag)
{
    bool changed = false;
    // Works on a list of entries taken before relist() clears the selection; entries already
    // bearing the wanted mark do not count as a change, so they cause no save.
    for (const ZVNBankEntryPtr& entry : selectedBankEntries()) {
        if (entry->flag() != flag) {
            entry->setFlag(flag);
            changed = true;
        }
    }
    // Marks live in the shared entries: the store's file keeps them for every binder and later runs.
    if (changed && !store_.path().isEmpty())
        store_.save();
    if (listsAccount_)
        relist();
    return changed;
}

bool ZVNMyAccountsAbstractsVC::toggleFlagsOfSelectedEntries()
{
    // Each entry flips on its own, so a mixed selection stays mixed. The entries are copied out
    // first because relist() empties the selection the result depends on.
    const EntryList selected = selectedBankEntries();
    for (const ZVNBankEntryPtr& entry : selected)
        entry->setFlag(!entry->flag());
    if (!selected.isEmpty() && !store_.path().isEmpty())
        store_.save();
    if (listsAccount_)
        relist();
    return !selected.isEmpty();
}

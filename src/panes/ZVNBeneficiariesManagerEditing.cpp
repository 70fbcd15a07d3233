// The beneficiaries manager's edits of one beneficiary at a time: a field ended in its row, the carrying of a
// new name over to the orders, and the merging of several beneficiaries into one.
#include "panes/ZVNBeneficiariesManager.h"

#include "binder/ZVNData.h"
#include "binder/ZVNRecurrenceManager.h"
#include "model/Payment.h"
#include "panes/ZVNBeneficiaryRows.h"

#include <algorithm>

namespace {

// A row passed twice counts once: {4, 1, 4} becomes {1, 4}. mergeProposal relies on this, since
// {3, 3} would otherwise look like two beneficiaries to merge. The list is taken by value, so the
// caller's order is untouched.
QList<int> editingSortedUnique(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

// --- Editing ----------------------------------------------------------------------------------------------

ZVNBeneficiariesManager::EditOutcome ZVNBeneficiariesManager::endEditing(int row, int tag,
                                                                         const QString& text)
{
    // For the two names this method only decides: Merge and Propagate are returned with nothing
    // stored yet, and the change is made later by merge or propagate. Other attributes are stored
    // here.
    const auto beneficiary = beneficiaryAtRow(row);
    ZVNData* data = zvnData();
    if (!beneficiary || !data)
        return EditOutcome::Nothing;
    const QString identifier = ZVNBeneficiaryRows::identifierForTag(*beneficiary, tag);
    if (identifier.isNull())
        return EditOutcome::Nothing;
    // The row info of every column holds the values the fields show.
    QVariantMap shown;
    // The three columns' infos go into one map, so the identifier can be looked up whichever
    // column its field belongs to.
    for (const QString& column : {ZVNBeneficiaryRows::benColumn(), ZVNBeneficiaryRows::bankColumn(),
                                  ZVNBeneficiaryRows::accountingColumn()})
        shown.insert(ZVNBeneficiaryRows::rowInfo(*beneficiary, column, recurrenceManager()));
    // An unchanged text must stop here. Further down, the beneficiary's own list name would be
    // found as already stored and answered with Merge, and an untouched benName would ask for
    // propagation.
    if (shown.contains(identifier) && shown.value(identifier).toString() == text)
        return EditOutcome::Nothing;
    if (identifier == QLatin1String("beneficiary")) {
        // An empty list name is dropped, because records are looked up by it. An emptied benName
        // is let through to Propagate.
        if (text.isEmpty())
            return EditOutcome::Nothing;
        if (data->beneficiaryWithName(text))
            return EditOutcome::Merge;
        return EditOutcome::Propagate;
    }
    if (identifier == QLatin1String("benName"))
        return EditOutcome::Propagate;
    return updatePaymentAtRow(row, identifier, text) ? EditOutcome::Stored : EditOutcome::Nothing;
}

bool ZVNBeneficiariesManager::updatePaymentAtRow(int row, const QString& identifier, const QVariant& value)
{
    const auto beneficiary = beneficiaryAtRow(row);
    ZVNData* data = zvnData();
    if (!beneficiary || !data)
        return false;
    // These two values are read and written through the recurrence manager, not the stored record,
    // so they branch off before the attribute checks below.
    if (identifier == QLatin1String("recurrenceDays") || identifier == QLatin1String("recurrenceTrigger")) {
        ZVNRecurrenceManager* recurrences = recurrenceManager();
        if (!recurrences)
            return false;
        qint64 days = 0;
        qint64 trigger = 0;
        // Type 0 means no recurrence, so there is nothing to change. The call also fetches both
        // current numbers, because they are written back as a pair: with 60 and 5 stored, " 30 "
        // typed for the days gives 30 and 5.
        if (recurrences->recurrenceTypeForPaymentGetDaysGetTrigger(*beneficiary, &days, &trigger) == 0)
            return false;
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        // Empty or non-numeric text fails the conversion and is refused like a negative number; 0
        // is accepted.
        if (!ok || number < 0)
            return false;
        if (identifier == QLatin1String("recurrenceDays"))
            days = number;
        else
            trigger = number;
        // The schedule goes on from its last occurrence: only a new type starts it again today.
        return recurrences->setDaysTriggerForPayment(days, trigger, *beneficiary);
    }
    // The value goes to the record the data root finds under this list name, and only if it has
    // both the attribute and a setter for it.
    const auto stored = data->beneficiaryWithName(beneficiary->beneficiary());
    if (!stored || !stored->respondsToAttribute(identifier) || !stored->respondsToSetter(identifier))
        return false;
    stored->setValueForKey(identifier, value);
    postBensAndGroupsShouldBeRefreshedNotification();
    return true;
}

void ZVNBeneficiariesManager::renameBeneficiary(const std::shared_ptr<Payment>& beneficiary,
                                                const QString& newName)
{
    ZVNData* data = zvnData();
    if (!data || !beneficiary || newName.isEmpty() || beneficiary->beneficiary() == newName)
        return;
    const QString oldName = beneficiary->beneficiary();
    // The recurrence is kept by list name: it follows the beneficiary.
    ZVNRecurrenceManager* recurrences = recurrenceManager();
    std::optional<ZVNRecurrenceManager::Record> recurrence;
    // The whole record is copied out, because the entry under the old name is removed before the
    // rename.
    if (recurrences && recurrences->recurringPayments().contains(oldName))
        recurrence = recurrences->recurringPayments().value(oldName);
    // This comes before the rename, while the beneficiary still carries the name its recurrence is
    // kept under.
    if (recurrence)
        recurrences->removePayment(*beneficiary);
    data->renameBeneficiaryNewName(beneficiary, newName);
    if (recurrence) {
        // The name inside the record must change together with its key; the other fields keep
        // their values.
        recurrence->beneficiary = newName;
        recurrences->mergeRecurringPaymentsWithImportedDictionary({{newName, *recurrence}});
    }
}

void ZVNBeneficiariesManager::renameOrders(const QString& attribute, const QString& oldValue,
                                           const QString& newValue)
{
    ZVNData* data = zvnData();
    if (!data)
        return;
    // Any attribute other than "beneficiary" is looked up by benName. The result is held in a list
    // of its own, so re-indexing inside the loop does not disturb the iteration.
    const PaymentList payments = attribute == QLatin1String("beneficiary")
                                     ? data->allPaymentsWithBeneficiary(oldValue)
                                     : data->allPaymentsWithBenName(oldValue);
    for (const auto& payment : payments) {
        payment->setValueForKey(attribute, newValue);
        // The index needs the old value as well, since the payment itself already holds the new
        // one.
        data->indexPaymentWithOldValueAndNewValueForAttribute(payment, oldValue, newValue, attribute);
    }
}

void ZVNBeneficiariesManager::propagate(int row, bool isListName, const QString& oldValue,
                                        const QString& newValue, PropagationAnswer answer, bool alsoListName)
{
    const auto beneficiary = beneficiaryAtRow(row);
    ZVNData* data = zvnData();
    // Titles are remembered instead of row numbers, because the groups rows are rebuilt below and
    // a group may then stand at another index.
    const QStringList groupTitles = selectedGroupeNamesIsAllSelected();
    if (!beneficiary || !data)
        return;
    if (answer == PropagationAnswer::Cancel) {
        setupDatasource();
        return;
    }
    // A list name another beneficiary holds is never taken over: that is a merge.
    const auto takes = [&](const QString& name) {
        // An empty name is refused here too.
        return !name.isEmpty() && !data->beneficiaryWithName(name);
    };
    if (isListName) {
        if (!takes(newValue))
            return;
        // The orders are looked up before anything changes.
        if (answer == PropagationAnswer::Propagate)
            renameOrders(QStringLiteral("beneficiary"), oldValue, newValue);
        renameBeneficiary(beneficiary, newValue);
    } else {
        // Decided once, before any change: after the rename newValue would count as taken. A
        // refused list name does not stop the benName edit.
        const bool rename = alsoListName && takes(newValue);
        if (answer == PropagationAnswer::Propagate) {
            const PaymentList payments = data->allPaymentsWithBenName(oldValue);
            for (const auto& payment : payments) {
                payment->setBenName(newValue);
                data->indexPaymentWithOldValueAndNewValueForAttribute(payment, oldValue, newValue,
                                                                      QStringLiteral("benName"));
                if (rename) {
                    // Orders are found by benName, so their list names can differ from the
                    // beneficiary's. With benName "A" and list name "B" edited to "C", the index
                    // must be told "B" to "C", so "B" is read before it is overwritten.
                    const QString paymentListName = payment->beneficiary();
                    payment->setBeneficiary(newValue);
                    data->indexPaymentWithOldValueAndNewValueForAttribute(payment, paymentListName, newValue,
                                                                          QStringLiteral("beneficiary"));
                }
            }
        }
        if (rename)
            renameBeneficiary(beneficiary, newValue);
        // Done whether or not the orders follow; without propagation they keep the old benName.
        beneficiary->setBenName(newValue);
    }
    setupDatasource();
    selectedGroupRows_ = rowsOfGroupsNamed(groupTitles);
    reloadDatasource();
    if (answer == PropagationAnswer::Propagate)
        postPaymentsTableViewsShouldBeRefreshedNotification();
    postBensAndGroupsShouldBeRefreshedNotification();
}

// --- Merge ------------------------------------------------------------------------------------------------

std::optional<ZVNBeneficiariesManager::MergeProposal>
ZVNBeneficiariesManager::mergeProposal(const QList<int>& rows, const QString& editedName) const
{
    const QList<int> sorted = editingSortedUnique(rows);
    MergeProposal proposal;
    proposal.editedName = editedName;
    QString firstAccount;
    bool accountSeen = false;
    for (int row : sorted) {
        const auto beneficiary = beneficiaryAtRow(row);
        if (!beneficiary)
            continue;
        proposal.beneficiaries.append(beneficiary);
        // A record with an empty or repeated list name still joins the merge but adds no name, so
        // names can be shorter than beneficiaries.
        if (!beneficiary->beneficiary().isEmpty() && !proposal.names.contains(beneficiary->beneficiary()))
            proposal.names.append(beneficiary->beneficiary());
        const QString account = beneficiary->benAccount();
        // The first account that is not null becomes the reference for the rows after it: "11",
        // "11", "12" sets accountsDiffer at the third.
        if (!accountSeen) {
            if (!account.isNull()) {
                firstAccount = account;
                accountSeen = true;
            }
        } else if (account != firstAccount) {
            proposal.accountsDiffer = true;
        }
    }
    if (proposal.beneficiaries.size() < 2)
        return std::nullopt;
    std::sort(proposal.names.begin(), proposal.names.end());
    proposal.groupTitles = selectedGroupeNamesIsAllSelected();
    proposal.messageKey = proposal.accountsDiffer
                              ? QStringLiteral("mergeBeneficiariesWithDifferentAccountsMessage")
                              : QStringLiteral("mergeBeneficiariesMessage");
    return proposal;
}

void ZVNBeneficiariesManager::merge(const MergeProposal& proposal, const QString& keptName)
{
    ZVNData* data = zvnData();
    // Without this check an unknown keptName would match no record, and the loop would delete
    // every beneficiary of the proposal.
    if (!data || !proposal.names.contains(keptName))
        return;
    for (const auto& beneficiary : proposal.beneficiaries) {
        const QString name = beneficiary->beneficiary();
        if (name == keptName)
            continue;
        // Orders move first, then the record leaves the selection, and only then is it deleted, so
        // neither orders nor selection are left pointing at a deleted beneficiary.
        renameOrders(QStringLiteral("beneficiary"), name, keptName);
        removeFromSelection(beneficiary);
        data->deleteBeneficiary(beneficiary);
    }
    setupDatasource();
    // Looked up after the rebuild, since a merge that empties the selection can remove its row and
    // shift the groups below it.
    selectedGroupRows_ = rowsOfGroupsNamed(proposal.groupTitles);
    reloadDatasource();
    postPaymentsTableViewsShouldBeRefreshedNotification();
    postBensAndGroupsShouldBeRefreshedNotification();
}

std::optional<ZVNBeneficiariesManager::MergeProposal>
ZVNBeneficiariesManager::mergeProposalForListNameEdit(const QString& oldName, const QString& newName)
{
    ZVNData* data = zvnData();
    if (!data || !data->beneficiaryWithName(oldName) || !data->beneficiaryWithName(newName))
        return std::nullopt;
    setSelectedGroupRows({0});
    const int oldRow = rowOfBeneficiaryNamed(oldName);
    const int newRow = rowOfBeneficiaryNamed(newName);
    // Both names must be listed on two different rows, as a merge needs two records.
    if (oldRow < 0 || newRow < 0 || oldRow == newRow)
        return std::nullopt;
    return mergeProposal({oldRow, newRow}, oldName);
}

int ZVNBeneficiariesManager::cancelMerge(const MergeProposal& proposal)
{
    setupDatasource();
    selectedGroupRows_ = rowsOfGroupsNamed(proposal.groupTitles);
    reloadDatasource();
    // The row is looked up only after the reload, because its number depends on the list now
    // shown.
    return proposal.editedName.isEmpty() ? -1 : rowOfBeneficiaryNamed(proposal.editedName);
}

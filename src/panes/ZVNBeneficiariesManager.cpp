/*
 * Keeps the lists of beneficiaries and their groups and carries out edits on them, from deletion
 * and grouping to drops, recurrences and conversions. The group rows begin with pseudo-groups made
 * up here, followed by the stored groups; the chosen rows decide which beneficiaries datasource_
 * lists. Row numbers passed in refer to these two lists as they stand, so they hold only until the
 * next rebuild. Deletions and drops change ZVNData first, then rebuild the group rows, then the
 * beneficiaries, and post notifications last.
 */
#include "panes/ZVNBeneficiariesManager.h"

#include "binder/DraggedPayments.h"
#include "binder/ZVNData.h"
#include "binder/ZVNRecurrenceManager.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "model/AttributeOrder.h"
#include "model/BenGroup.h"
#include "model/Payment.h"
#include "binder/ZVNBankInfoClient.h"
#include "panes/ZVNBeneficiaryRows.h"
#include "platform/NotificationCenter.h"

#include <QMimeData>
#include <QPointer>
#include <algorithm>

namespace {

void managerSortByListName(PaymentList& list)
{
    AttributeOrder(QStringLiteral("beneficiary")).sort(list);
}

// Records are told apart by address, not by name. The caller passes the same seen set for each
// group, so a beneficiary that belongs to two chosen groups is listed once.
void managerAppendOnce(PaymentList& list, QSet<const Payment*>& seen, const PaymentList& more)
{
    for (const auto& payment : more) {
        if (payment && !seen.contains(payment.get())) {
            seen.insert(payment.get());
            list.append(payment);
        }
    }
}

QList<int> managerSortedUnique(QList<int> rows)
{
    // std::unique drops only neighbouring duplicates, hence the sort before it: 3, 1, 3 becomes 1,
    // 3.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

ZVNBeneficiariesManager::ZVNBeneficiariesManager(DataProvider data) : data_(std::move(data)) {}

ZVNRecurrenceManager* ZVNBeneficiariesManager::recurrenceManager() const
{
    // Null without data, so callers test the result before use. The pointer is borrowed and must
    // not be deleted or kept.
    ZVNData* data = zvnData();
    return data ? data->recurrenceManager().get() : nullptr;
}

// --- Pseudo-groups ----------------------------------------------------------------------------------------

QString ZVNBeneficiariesManager::allGroupsTitle()
{
    return localizedMiscString(QStringLiteral("allGroups"));
}

QString ZVNBeneficiariesManager::selectionTitle()
{
    return localizedMiscString(QStringLiteral("selectedPayments"));
}

QString ZVNBeneficiariesManager::recurringPaymentsTitle()
{
    return localizedMiscString(QStringLiteral("allRecurringPayments"));
}

// A group row carries nothing but its title, so a pseudo-group is recognised by comparing with the
// localised text. The rows must therefore be built from the same three functions.
bool ZVNBeneficiariesManager::isPseudoGroupTitle(const QString& title)
{
    return title == allGroupsTitle() || title == selectionTitle() || title == recurringPaymentsTitle();
}

// --- Lists ------------------------------------------------------------------------------------------------

void ZVNBeneficiariesManager::setupGroupsDatasource()
{
    // With chosen payments the rows are all, selection, recurring, then the groups from row 3;
    // without them the selection row is absent and the groups start at row 2. Whoever changes
    // selectedPayments_ has to rebuild here, as the later rows shift by one.
    groupsDatasource_.clear();
    groupsDatasource_.append(allGroupsTitle());
    if (!selectedPayments_.isEmpty())
        groupsDatasource_.append(selectionTitle());
    groupsDatasource_.append(recurringPaymentsTitle());
    if (ZVNData* data = zvnData())
        groupsDatasource_.append(data->allBenGroupsNames());
    // Rows beyond the new end are dropped, but the others are kept by number and not by title.
    // After a change that shifts rows, callers reset the selection or look the titles up again.
    QList<int> kept;
    for (int row : std::as_const(selectedGroupRows_)) {
        if (row >= 0 && row < groupsDatasource_.size())
            kept.append(row);
    }
    selectedGroupRows_ = kept;
}

void ZVNBeneficiariesManager::setupDatasource()
{
    ZVNData* data = zvnData();
    // Runs before anything is read, since a conversion stores new records and a list fetched
    // earlier would still hold the old ones.
    if (data)
        ZVNBeneficiaryConversions::convertPostalBeneficiaries(*data);
    // This lists all beneficiaries whatever groups are chosen; a caller that wants the chosen
    // groups only follows up with reloadDatasource.
    datasource_ = data ? data->allBeneficiariesArray() : PaymentList();
    // The records listed in the selection row follow a conversion, which stores new records.
    if (data) {
        // Each record is looked up again by name. A name no longer stored drops out, and if none
        // is left the selection row disappears in the rebuild below.
        PaymentList current;
        for (const auto& beneficiary : std::as_const(selectedPayments_)) {
            if (auto stored = data->beneficiaryWithName(beneficiary->beneficiary()))
                current.append(stored);
        }
        selectedPayments_ = current;
    }
    setupGroupsDatasource();
}

void ZVNBeneficiariesManager::setupDatasourceWithInfo(const QVariantMap& info)
{
    // Groups take precedence: names count only when no group is given, otherwise the chosen
    // payments are cleared.
    const QStringList groups = info.value(QStringLiteral("groups")).toStringList();
    const QStringList names = info.value(QStringLiteral("beneficiaries")).toStringList();
    ZVNData* data = zvnData();
    if (groups.isEmpty() && !names.isEmpty() && data)
        selectedPayments_ = data->beneficiariesWithNames(names);
    else
        selectedPayments_.clear();
    // The old row numbers belong to the previous list, so they go before the rebuild.
    selectedGroupRows_.clear();
    setupDatasource();
}

// Only returns the rows and leaves selectedGroupRows_ to setSelectedGroupRows. When names are
// given instead of groups it also replaces the chosen payments, so that a selection row exists to
// be returned.
QList<int> ZVNBeneficiariesManager::groupRowsToSelectForInfo(const QVariantMap& info)
{
    const QStringList groups = info.value(QStringLiteral("groups")).toStringList();
    if (!groups.isEmpty())
        return rowsOfGroupsNamed(groups);
    const QStringList names = info.value(QStringLiteral("beneficiaries")).toStringList();
    ZVNData* data = zvnData();
    if (names.isEmpty() || !data)
        return {};
    // If none of the names is stored, the method leaves before touching the chosen payments, and
    // an earlier selection stays.
    const QStringList stored = data->storedBeneficiariesNamesFromNames(names);
    if (stored.isEmpty())
        return {};
    selectedPayments_ = data->beneficiariesWithNames(stored);
    // The selection row exists only after this rebuild; looking up its title before would find
    // nothing when no payment was chosen so far.
    setupGroupsDatasource();
    return rowsOfGroupsNamed({selectionTitle()});
}

PaymentList ZVNBeneficiariesManager::beneficiariesToDisplay() const
{
    ZVNData* data = zvnData();
    if (!data)
        return {};
    // No chosen row means the same records as the row for all groups, here in the order the data
    // object gives them.
    if (selectedGroupRows_.isEmpty())
        return data->allBeneficiariesArray();
    // The chosen rows are united, not intersected: a beneficiary shows when at least one of them
    // lists it.
    PaymentList listed;
    QSet<const Payment*> seen;
    for (int row : selectedGroupRows_) {
        const QString title = groupsDatasource_.value(row);
        if (title == allGroupsTitle())
            managerAppendOnce(listed, seen, data->allBeneficiariesArray());
        else if (title == recurringPaymentsTitle())
            managerAppendOnce(listed, seen, recurringPayments());
        else if (title == selectionTitle())
            managerAppendOnce(listed, seen, selectedPayments_);
        else if (const auto members = data->beneficiariesInGroup(title))
            managerAppendOnce(listed, seen, *members);
    }
    // The records were appended group by group, so without this sort the names would start over
    // with each group.
    managerSortByListName(listed);
    return listed;
}

QList<int> ZVNBeneficiariesManager::setSelectedGroupRows(const QList<int>& rows)
{
    // Replaces the former choice. Duplicates and rows outside the list are dropped, so later code
    // can use the stored rows as indexes until the group list changes.
    selectedGroupRows_.clear();
    for (int row : managerSortedUnique(rows)) {
        if (row >= 0 && row < groupsDatasource_.size())
            selectedGroupRows_.append(row);
    }
    datasource_ = beneficiariesToDisplay();
    QList<int> beneficiaryRows;
    for (int row : std::as_const(selectedGroupRows_)) {
        if (row < datasource_.size())
            beneficiaryRows.append(row);
    }
    return beneficiaryRows;
}

QStringList ZVNBeneficiariesManager::selectedGroupeNamesIsAllSelected(bool* isAllSelected) const
{
    // Only row 0 on its own counts as all; rows 0 and 3 give false and both titles. No chosen row
    // gives false and an empty list, so an empty result alone does not mean that all is selected.
    const bool all = selectedGroupRows_.size() == 1 && selectedGroupRows_.first() == 0;
    if (isAllSelected)
        *isAllSelected = all;
    if (all)
        return {};
    QStringList titles;
    for (int row : selectedGroupRows_)
        titles.append(groupsDatasource_.value(row));
    return titles;
}

QList<int> ZVNBeneficiariesManager::rowsOfGroupsNamed(const QStringList& titles) const
{
    QList<int> rows;
    for (const QString& title : titles) {
        // A title that is not listed gives -1 and is skipped, so the result can be shorter than
        // the titles or empty.
        const int row = int(groupsDatasource_.indexOf(title));
        if (row >= 0)
            rows.append(row);
    }
    return managerSortedUnique(rows);
}

void ZVNBeneficiariesManager::search(const QString& text)
{
    // Each search starts from the chosen groups and not from the previous hits, so shortening the
    // query brings records back and an empty text shows the whole list again. Upper and lower case
    // are treated alike, and the query may stand anywhere in the name.
    PaymentList listed = beneficiariesToDisplay();
    if (!text.isEmpty()) {
        const QString query = text.toLower();
        listed.removeIf(
            [&](const auto& beneficiary) { return !beneficiary->beneficiary().toLower().contains(query); });
    }
    datasource_ = listed;
}

std::shared_ptr<Payment> ZVNBeneficiariesManager::beneficiaryAtRow(int row) const
{
    // Rows count within the list as last filtered or searched, so the same number can mean another
    // record after a reload. Outside the list the answer is null, which callers use to skip stale
    // rows.
    return row >= 0 && row < datasource_.size() ? datasource_.at(row) : nullptr;
}

int ZVNBeneficiariesManager::rowOfBeneficiaryNamed(const QString& name) const
{
    // The name must match exactly, case included; the first match wins, and -1 means it is not in
    // the current list even if it is stored.
    for (int row = 0; row < datasource_.size(); ++row) {
        if (datasource_.at(row)->beneficiary() == name)
            return row;
    }
    return -1;
}

PaymentList ZVNBeneficiariesManager::recurringPayments() const
{
    ZVNData* data = zvnData();
    const ZVNRecurrenceManager* recurrences = recurrenceManager();
    // Worked out anew on each call, so a recurrence set or cleared shows in the next list without
    // further bookkeeping. A type of 0 means no recurrence.
    PaymentList recurring;
    if (!data || !recurrences)
        return recurring;
    for (const auto& beneficiary : data->allBeneficiariesArray()) {
        if (recurrences->recurrenceTypeForPayment(*beneficiary) != 0)
            recurring.append(beneficiary);
    }
    return recurring;
}

void ZVNBeneficiariesManager::reloadDatasource()
{
    // Goes back to the full content of the chosen groups, which also ends a running search.
    datasource_ = beneficiariesToDisplay();
}

// --- Deletion ---------------------------------------------------------------------------------------------

void ZVNBeneficiariesManager::removeFromSelection(const std::shared_ptr<Payment>& beneficiary)
{
    selectedPayments_.removeAll(beneficiary);
}

void ZVNBeneficiariesManager::deleteBeneficiaryRows(const QList<int>& rows)
{
    ZVNData* data = zvnData();
    if (!data)
        return;
    // Rows become shared pointers before anything changes, so the records stay alive and reachable
    // while the loops below delete them.
    PaymentList chosen;
    for (int row : managerSortedUnique(rows)) {
        if (auto beneficiary = beneficiaryAtRow(row))
            chosen.append(beneficiary);
    }
    bool allSelected = false;
    const QStringList titles = selectedGroupeNamesIsAllSelected(&allSelected);
    // With all or no groups chosen the records themselves are deleted; otherwise each chosen title
    // decides below what deletion means.
    if (allSelected || titles.isEmpty()) {
        for (const auto& beneficiary : std::as_const(chosen)) {
            removeFromSelection(beneficiary);
            data->deleteBeneficiary(beneficiary);
        }
    } else {
        // Membership is fixed before the loop, because the loop itself shrinks selectedPayments_
        // and clears recurrences.
        const auto selection = selectedPayments_;
        const PaymentList recurring = recurringPayments();
        for (const QString& title : titles) {
            for (const auto& beneficiary : std::as_const(chosen)) {
                if (title == selectionTitle()) {
                    // Only what that row lists: a beneficiary listed through another group stays stored.
                    if (selection.contains(beneficiary)) {
                        removeFromSelection(beneficiary);
                        data->deleteBeneficiary(beneficiary);
                    }
                } else if (title == recurringPaymentsTitle()) {
                    if (recurring.contains(beneficiary) && recurrenceManager()) {
                        // Deleting from the recurring row only clears the recurrence by setting
                        // type 0; the beneficiary is not deleted.
                        recurrenceManager()->setRecurrenceDaysTriggerForPayment(0, 0, 0, *beneficiary);
                        removeFromSelection(beneficiary);
                    }
                } else if (const auto group = data->groupNamed(title)) {
                    // The group has to hold this very record; another one of the same name is left
                    // alone.
                    if (group->beneficiaryNamed(beneficiary->beneficiary()) == beneficiary) {
                        removeFromSelection(beneficiary);
                        data->removeBeneficiaryFromGroup(beneficiary, group);
                    }
                }
            }
        }
    }
    // The deletions may have emptied the selection and removed its row, so the rows are rebuilt
    // before the titles are looked up. While chosen payments remain, the former titles are
    // selected again; otherwise the choice returns to row 0.
    setupGroupsDatasource();
    if (!selectedPayments_.isEmpty())
        selectedGroupRows_ = rowsOfGroupsNamed(titles);
    else
        selectedGroupRows_ = {0};
    reloadDatasource();
    postBensAndGroupsShouldBeRefreshedNotification();
}

bool ZVNBeneficiariesManager::deleteGroupRows(const QList<int>& rows)
{
    const QList<int> sorted = managerSortedUnique(rows);
    // Nothing chosen, or only the row for all groups, is refused before any change.
    if (sorted.isEmpty() || (sorted.size() == 1 && sorted.first() == 0))
        return false;
    ZVNData* data = zvnData();
    if (!data)
        return false;
    for (int row : sorted) {
        // Row 0 chosen together with others is passed over, so it never deletes all beneficiaries.
        if (row <= 0 || row >= groupsDatasource_.size())
            continue;
        // groupsDatasource_ is not rebuilt inside the loop, so the remaining row numbers still fit
        // after a group has been removed.
        const QString title = groupsDatasource_.at(row);
        if (title == selectionTitle()) {
            // The selection row deletes what it holds, never what another selected row lists.
            for (const auto& beneficiary : std::as_const(selectedPayments_))
                data->deleteBeneficiary(beneficiary);
            // Emptied after the loop that reads it; the rebuild below then leaves out the
            // selection row.
            selectedPayments_.clear();
        } else if (title == recurringPaymentsTitle()) {
            if (ZVNRecurrenceManager* recurrences = recurrenceManager()) {
                // The loop runs over a list made once at its start, so clearing a recurrence does
                // not change what is being walked.
                for (const auto& beneficiary : recurringPayments())
                    recurrences->setRecurrenceDaysTriggerForPayment(0, 0, 0, *beneficiary);
            }
        } else if (const auto group = data->groupNamed(title)) {
            data->removeBenGroup(group);
        }
    }
    // The old numbers would point at other rows after the removal. With none chosen the reload
    // lists all beneficiaries.
    selectedGroupRows_.clear();
    setupGroupsDatasource();
    reloadDatasource();
    postBensAndGroupsShouldBeRefreshedNotification();
    return true;
}

// --- Groups -----------------------------------------------------------------------------------------------

QString ZVNBeneficiariesManager::newGroup()
{
    ZVNData* data = zvnData();
    if (!data)
        return QString();
    auto group = std::make_shared<BenGroup>();
    // The existing names go along so that the default name can be counted up against them.
    group->setGroupName(incrementedStringForStringsInArray(
        localizedMiscString(QStringLiteral("defaultGroupName")), data->allBenGroupsNames()));
    // If the group is refused, the lists and the selection stay as they were and the empty name
    // reports the failure.
    if (!data->addBenGroup(group))
        return QString();
    selectedGroupRows_ = {0};
    setupGroupsDatasource();
    reloadDatasource();
    postBensAndGroupsShouldBeRefreshedNotification();
    return group->groupName();
}

bool ZVNBeneficiariesManager::renameGroupAtRow(int row, const QString& newName)
{
    ZVNData* data = zvnData();
    if (!data || row <= 0 || row >= groupsDatasource_.size())
        return false;
    const auto group = data->groupNamed(groupsDatasource_.at(row));
    // The checks run from left to right: without a group of that title or with an empty new name,
    // the data object is not asked to rename.
    const bool renamed = group && !newName.isEmpty() && data->renameBenGroupWithName(group, newName);
    // Rebuilt and posted after a refusal too, so that the stored name replaces what was typed.
    setupGroupsDatasource();
    postBensAndGroupsShouldBeRefreshedNotification();
    return renamed;
}

void ZVNBeneficiariesManager::moveBeneficiaryRowsToGroup(const QList<int>& rows, const QString& groupName)
{
    ZVNData* data = zvnData();
    if (!data)
        return;
    // Rows are resolved against the beneficiaries listed now, searched or filtered; a number
    // outside that list is skipped.
    for (int row : managerSortedUnique(rows)) {
        if (auto beneficiary = beneficiaryAtRow(row))
            data->moveBeneficiaryIntoBenGroup(beneficiary, groupName);
    }
    setupGroupsDatasource();
    postBensAndGroupsShouldBeRefreshedNotification();
}

// --- Drag and drop ----------------------------------------------------------------------------------------

QMimeData* ZVNBeneficiariesManager::mimeDataForRows(const QList<int>& rows) const
{
    PaymentList dragged;
    for (int row : managerSortedUnique(rows)) {
        if (auto beneficiary = beneficiaryAtRow(row))
            dragged.append(beneficiary);
    }
    // Null tells the caller that there is nothing to drag, as with rows that no longer exist.
    if (dragged.isEmpty())
        return nullptr;
    const QByteArray archive = DraggedPayments::dataWithPayments(dragged);
    if (archive.isEmpty())
        return nullptr;
    // Ownership of the new object passes to the caller.
    auto* mime = new QMimeData;
    mime->setData(DraggedPayments::clipboardType(), archive);
    return mime;
}

bool ZVNBeneficiariesManager::fileDropped(const PaymentList& payments, const QStringList& groupTitles)
{
    ZVNData* data = zvnData();
    if (!data)
        return false;
    for (const auto& payment : payments) {
        // Without titles a payment is stored as a beneficiary in no particular group.
        if (groupTitles.isEmpty()) {
            data->addToBeneficiaries(payment);
            continue;
        }
        // The payment is filed once for each title. A title that names no stored group falls back
        // to plain storing, so the payment is not lost when a group has gone meanwhile.
        for (const QString& title : groupTitles) {
            if (data->groupNamed(title))
                data->addToBeneficiariesToBenGroup(payment, title);
            else
                data->addToBeneficiaries(payment);
        }
    }
    setupGroupsDatasource();
    reloadDatasource();
    postBensAndGroupsShouldBeRefreshedNotification();
    return true;
}

namespace {

// A drop is taken whole or not at all: each payment is checked before the first one is stored, and
// a single one without a name refuses the rest. The reason is written on refusal only and may be
// null.
std::optional<PaymentList> managerDroppedPayments(const QMimeData& mime, QString* reason)
{
    if (!mime.hasFormat(DraggedPayments::clipboardType())) {
        if (reason)
            *reason = localizedMiscString(QStringLiteral("beneficiariesDropRefused"));
        return std::nullopt;
    }
    // A string of its own receives the message, so the decoder gets a valid pointer even when the
    // caller passes no reason.
    QString why;
    auto payments = DraggedPayments::paymentsFromData(mime.data(DraggedPayments::clipboardType()), &why);
    if (!payments) {
        if (reason)
            *reason = why;
        return std::nullopt;
    }
    for (const auto& payment : *payments) {
        if (!payment || payment->beneficiary().isEmpty()) {
            if (reason)
                *reason = localizedMiscString(QStringLiteral("beneficiariesDropWithoutName"));
            return std::nullopt;
        }
    }
    return payments;
}

} // namespace

bool ZVNBeneficiariesManager::acceptDropOnBeneficiaries(const QMimeData& data, QString* reason)
{
    const auto payments = managerDroppedPayments(data, reason);
    if (!payments)
        return false;
    bool allSelected = false;
    QStringList titles = selectedGroupeNamesIsAllSelected(&allSelected);
    // Pseudo-groups hold no members of their own, so their titles are taken out. With only the
    // recurring row chosen the list becomes empty, and fileDropped stores the payments without a
    // group.
    titles.removeIf([](const QString& title) { return isPseudoGroupTitle(title); });
    return fileDropped(*payments, titles);
}

bool ZVNBeneficiariesManager::acceptDropOnGroupRow(const QMimeData& data, int row, QString* reason)
{
    // Row 0 takes no drops, and the row is checked before the payload is decoded.
    if (row <= 0 || row >= groupsDatasource_.size()) {
        if (reason)
            *reason = localizedMiscString(QStringLiteral("beneficiariesDropRefused"));
        return false;
    }
    const auto payments = managerDroppedPayments(data, reason);
    if (!payments)
        return false;
    const QString title = groupsDatasource_.at(row);
    // On the selection or recurring row the payments are stored without a group; the drop neither
    // selects them nor makes them recurring.
    return fileDropped(*payments, isPseudoGroupTitle(title) ? QStringList() : QStringList{title});
}

int ZVNBeneficiariesManager::retargetedDropRow(int row, bool above)
{
    // A drop between two rows goes to the one before the gap, and none ends on row 0, which
    // acceptDropOnGroupRow refuses: above 0, 1 or 2 gives 1, above 3 gives 2. A drop on row 0 also
    // moves to 1, on row 4 it stays. The upper end is not checked here.
    if (above)
        return row < 2 ? 1 : row - 1;
    return row <= 0 ? 1 : row;
}

// --- Recurrence -------------------------------------------------------------------------------------------

ZVNBeneficiariesManager::RecurrenceControls
ZVNBeneficiariesManager::recurrenceControlsForTag(int tag, qint64 daysField, qint64 triggerField)
{
    RecurrenceControls controls;
    // Tag 42 takes the trigger field and the default days, tag 43 takes both fields, and other
    // tags take neither. The two flags at the end of each list follow the same pattern, days
    // before trigger.
    if (tag == 42) {
        controls = {ZVNRecurrenceManager::monthly, ZVNRecurrenceManager::defaultDays(), triggerField, false,
                    true};
    } else if (tag == 43) {
        controls = {ZVNRecurrenceManager::everyNDays, daysField, triggerField, true, true};
    } else {
        controls = {ZVNRecurrenceManager::none, ZVNRecurrenceManager::defaultDays(),
                    ZVNRecurrenceManager::defaultTrigger(), false, false};
    }
    return controls;
}

bool ZVNBeneficiariesManager::setRecurrenceFromRow(int row, int tag, qint64 daysField, qint64 triggerField)
{
    const auto beneficiary = beneficiaryAtRow(row);
    ZVNRecurrenceManager* recurrences = recurrenceManager();
    if (!beneficiary || !recurrences)
        return false;
    // The fields go through the same choice as the controls, so a number left in a field that the
    // tag does not use is never stored.
    const RecurrenceControls controls = recurrenceControlsForTag(tag, daysField, triggerField);
    return recurrences->setRecurrenceDaysTriggerForPayment(controls.type, controls.days, controls.trigger,
                                                           *beneficiary);
}

// --- Conversions ------------------------------------------------------------------------------------------

bool ZVNBeneficiariesManager::convertToISOAtRow(int row)
{
    const auto beneficiary = beneficiaryAtRow(row);
    ZVNData* data = zvnData();
    if (!beneficiary || !data)
        return false;
    const auto converted = ZVNBeneficiaryConversions::convertedToISO(*beneficiary);
    // Null means there was nothing to convert; the stored records and the lists are unchanged.
    if (!converted)
        return false;
    data->addToBeneficiaries(converted);
    // The first call renews the groups and chosen payments, the second narrows the list to the
    // chosen groups again. In the other order the full list would remain.
    setupDatasource();
    reloadDatasource();
    postBensAndGroupsShouldBeRefreshedNotification();
    return true;
}

bool ZVNBeneficiariesManager::applyLookUp(const std::shared_ptr<Payment>& beneficiary,
                                          ZVNBeneficiaryConversions::Action action, const ZVNBankInfo& info,
                                          QString* reason)
{
    ZVNData* data = zvnData();
    if (!beneficiary || !data)
        return false;
    using Action = ZVNBeneficiaryConversions::Action;
    // The listed record may have been replaced or deleted meanwhile: only the one still stored converts.
    if (data->beneficiaryWithName(beneficiary->beneficiary()) != beneficiary)
        return false;
    // Converting to CH or CC yields a new record, which is stored at the end of the method;
    // converting to IBAN edits the existing one and returns from its own branch.
    std::shared_ptr<Payment> converted;
    if (action == Action::ConvertToCH) {
        converted = ZVNBeneficiaryConversions::convertedToCH(*beneficiary, info);
        if (!converted && reason)
            *reason = info.statusMsg.isEmpty() ? QStringLiteral("NULL") : info.statusMsg;
    } else if (action == Action::ConvertToCC) {
        converted = ZVNBeneficiaryConversions::convertedToCC(*beneficiary, info);
    } else if (action == Action::ConvertToIBAN) {
        // The record itself changes: filed anew for the code-line reader under its new account.
        data->removeBeneficiaryFromOpticalReaderIndex(beneficiary);
        // The order matters: the record leaves the index while it still holds its old account and
        // returns once the change is done, even when nothing was changed.
        const bool changed = ZVNBeneficiaryConversions::putIBANIntoBeneficiary(*beneficiary, info);
        data->indexBeneficiaryForOpticalReader(beneficiary);
        if (!changed && reason)
            *reason = info.statusMsg.isEmpty()
                          ? localizedMiscString(QStringLiteral("couldNotConvertIbanWithSixTool"))
                          : info.statusMsg;
        // The record is already stored, so this branch only renews the lists and skips the storing
        // below.
        setupDatasource();
        reloadDatasource();
        if (changed)
            postBensAndGroupsShouldBeRefreshedNotification();
        return changed;
    }
    // Reached with null when a conversion failed; nothing has been stored or posted by then.
    if (!converted)
        return false;
    data->addToBeneficiaries(converted);
    setupDatasource();
    reloadDatasource();
    postBensAndGroupsShouldBeRefreshedNotification();
    return true;
}

void ZVNBeneficiariesManager::convertWithLookUpAtRow(int row, ZVNBeneficiaryConversions::Action action,
                                                     const ZVNBankInfoClient& client,
                                                     ConversionCompletion completion)
{
    // The record is kept instead of the row, because the list may be sorted, searched or reloaded
    // before the answer arrives.
    const auto beneficiary = beneficiaryAtRow(row);
    if (!beneficiary) {
        // The completion is called here too, so a caller waiting for it is not left hanging; the
        // empty reason says that there is no message.
        completion(false, QString());
        return;
    }
    // The manager lives as long as the process; the completion still checks the record is stored.
    client.lookUp(beneficiary->benAccount(), beneficiary->benClearing(),
                  [this, beneficiary, action, completion](const ZVNBankInfoClient::Result& result) {
                      // A failed look-up hands on its reason and leaves the beneficiary as it was.
                      if (!result.ok) {
                          completion(false, result.reason);
                          return;
                      }
                      QString reason;
                      const bool converted = applyLookUp(beneficiary, action, result.info, &reason);
                      completion(converted, reason);
                  });
}

void ZVNBeneficiariesManager::windowWillClose()
{
    // Files all beneficiaries anew for the code-line reader, which covers edits that did not
    // update its index themselves.
    if (ZVNData* data = zvnData())
        data->indexAllBeneficiariesForOpticalReader();
}

void ZVNBeneficiariesManager::postBensAndGroupsShouldBeRefreshedNotification() const
{
    // Callers rebuild their own lists before this, so that whoever answers a notification by
    // asking this object finds the new rows.
    auto& center = NotificationCenter::defaultCenter();
    center.post(
        QStringLiteral("ZVNBeneficiariesAndBenGroupsShouldBeRefreshedNoNotificationSentNotification"));
    center.post(QStringLiteral("ZVNBeneficiariesShouldBeUpdatedNotification"));
    center.post(QStringLiteral("ZVNGroupsShouldBeUpdatedNotification"));
}

void ZVNBeneficiariesManager::postPaymentsTableViewsShouldBeRefreshedNotification() const
{
    // Addresses tables and beneficiaries only; unlike the method above it does not announce a
    // change of groups.
    auto& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ZVNTableViewShouldReloadDataNotification"));
    center.post(QStringLiteral("ZVNBeneficiariesShouldBeUpdatedNotification"));
}

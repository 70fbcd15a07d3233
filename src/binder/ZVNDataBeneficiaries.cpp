// The binder's beneficiary templates, their groups and the code-line index of the templates by account.
#include "binder/ZVNData.h"

#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/AttributeOrder.h"
#include "model/BenGroup.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "model/kinds/PaymentVB.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"
#include "rules/ClearingEntry.h"
#include "rules/ZVNClearingsManager.h"

#include <QSet>
#include <algorithm>

namespace {

// The code-line type under which the clearing directory files banks by their postal account.
constexpr int zvnDataBeneficiariesPostAccountLineType = 7;

void zvnDataBeneficiariesSortByName(PaymentList& list)
{
    AttributeOrder(QStringLiteral("beneficiary")).sort(list);
}

// Names that differ only in case count as equal and keep the order in which they came.
void zvnDataBeneficiariesSortNames(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

// Duplicates are recognised by object, not by name, so two payments to the same beneficiary both
// stay. Passing the same set to several calls makes the check span all the lists joined so far.
// Null entries are dropped.
void zvnDataBeneficiariesAppendOnce(PaymentList& list, QSet<const Payment*>& seen, const PaymentList& more)
{
    for (const auto& payment : more) {
        if (payment && !seen.contains(payment.get())) {
            seen.insert(payment.get());
            list.append(payment);
        }
    }
}

// These two kinds share their rules in the code-line index: one IBAN as key, and one template of a
// given name under each key.
bool zvnDataBeneficiariesIsQRKind(const QString& className)
{
    return className == QLatin1String("PaymentQR") || className == QLatin1String("PaymentQRMANUAL");
}

// The text is taken by value, so the caller's string keeps its spaces.
QString zvnDataBeneficiariesWithoutSpaces(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

} // namespace

// --- Templates ----------------------------------------------------------------------------------------------

std::shared_ptr<Payment> ZVNData::beneficiaryWithName(const QString& name) const
{
    return allBeneficiaries_.value(name);
}

PaymentList ZVNData::beneficiariesWithNames(const QStringList& names) const
{
    // Names without a template are left out, so the answer can be shorter than the request and
    // positions in the two lists need not match.
    PaymentList found;
    for (const QString& name : names) {
        if (auto beneficiary = allBeneficiaries_.value(name))
            found.append(std::move(beneficiary));
    }
    return found;
}

PaymentList ZVNData::allBeneficiariesArray() const
{
    PaymentList all = allBeneficiaries_.values();
    zvnDataBeneficiariesSortByName(all);
    return all;
}

QStringList ZVNData::allBeneficiariesNames() const
{
    QStringList names = allBeneficiaries_.keys();
    zvnDataBeneficiariesSortNames(names);
    return names;
}

// Stores a template made from the payment, not the payment itself, and replaces a former template
// of the same name. The table, the code-line index and the groups are all brought up to date here.
void ZVNData::addToBeneficiaries(const std::shared_ptr<Payment>& payment)
{
    if (!payment)
        return;
    std::shared_ptr<Payment> beneficiary;
    // A payment of kind PaymentQR is turned into a PaymentQRMANUAL template; other kinds are
    // copied as they are.
    if (payment->className() == QLatin1String("PaymentQR"))
        beneficiary = PaymentQRMANUAL::initWithPaymentQR(payment);
    else
        beneficiary = std::dynamic_pointer_cast<Payment>(payment->copy());
    // The name is the key of the table, so a template without one is reported and nothing is
    // stored.
    if (!beneficiary || beneficiary->beneficiary().isEmpty()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("key == nil"), "-[ZVNData addToBeneficiaries:]");
        return;
    }
    const QString name = beneficiary->beneficiary();
    // The former template must leave the index while it can still be reached through the table. If
    // "Rent" changes from account A to account B, a lookup of A would otherwise still find the
    // replaced template.
    if (const auto former = allBeneficiaries_.value(name))
        removeBeneficiaryFromOpticalReaderIndex(former);
    allBeneficiaries_.insert(name, beneficiary);
    indexBeneficiaryForOpticalReader(beneficiary);
    updateBeneficiaryInBenGroups(beneficiary);
}

void ZVNData::addToBeneficiariesToBenGroup(const std::shared_ptr<Payment>& payment, const QString& groupName)
{
    if (!payment)
        return;
    addToBeneficiaries(payment);
    if (payment->beneficiary().isEmpty())
        return;
    // The stored template is fetched again because addToBeneficiaries files a new object. The
    // group has to hold that very object, since allUnfiledBeneficiaries compares objects. If no
    // group has the given name, the template is stored but put into no further group.
    moveBeneficiaryIntoBenGroup(allBeneficiaries_.value(payment->beneficiary()), groupName);
}

// Files the given object itself, without copying it and without touching the code-line index or
// the groups. A template already stored under the name is replaced.
void ZVNData::addImportedBeneficiary(const std::shared_ptr<Payment>& beneficiary)
{
    if (beneficiary && !beneficiary->beneficiary().isEmpty())
        allBeneficiaries_.insert(beneficiary->beneficiary(), beneficiary);
}

void ZVNData::renameBeneficiaryNewName(const std::shared_ptr<Payment>& beneficiary, const QString& newName)
{
    if (!beneficiary)
        return;
    const QString oldName = beneficiary->beneficiary();
    // Only the entry of this very template goes: another template of the old name stays stored.
    if (allBeneficiaries_.value(oldName) == beneficiary)
        allBeneficiaries_.remove(oldName);
    // The new name must be set before the groups are told, because
    // inGroupsRenameBeneficiaryPreviouslyNamed reads it from the template and gets only the old
    // name as an argument.
    beneficiary->setBeneficiaryNoIndex(newName);
    allBeneficiaries_.insert(newName, beneficiary);
    inGroupsRenameBeneficiaryPreviouslyNamed(beneficiary, oldName);
}

void ZVNData::deleteBeneficiary(const std::shared_ptr<Payment>& beneficiary)
{
    if (!beneficiary)
        return;
    const QString name = beneficiary->beneficiary();
    for (const auto& group : benGroups_.byBeneficiary.value(name))
        group->removeBeneficiary(beneficiary);
    // Groups filed since the last rebuild are not in the derived index: the stored groups decide.
    for (const auto& group : std::as_const(benGroups_.byBenGroup)) {
        // The name alone does not decide: a group holding another template of the same name keeps
        // it. The same test guards the table below.
        if (group && group->beneficiaryNamed(name) == beneficiary)
            group->removeBeneficiaryNamed(name);
    }
    if (allBeneficiaries_.value(name) == beneficiary)
        allBeneficiaries_.remove(name);
    removeBeneficiaryFromOpticalReaderIndex(beneficiary);
}

// Files each changed payment as a template under its present name, in the groups known for its old
// name. The template stored under the old name is not removed here.
void ZVNData::renameBeneficiaries(const QList<RenamedBeneficiary>& changes)
{
    for (const auto& change : changes) {
        const auto groups = benGroups_.byBeneficiary.value(change.oldName);
        if (!groups.isEmpty()) {
            // With groups G1 and G2, the second call makes a new copy, hands it to G1 through
            // updateBeneficiaryInBenGroups and then files it in G2. The list of groups was taken
            // by value, so the changes these calls make to the index do not disturb the loop.
            for (const auto& group : groups)
                addToBeneficiariesToBenGroup(change.payment, group->groupName());
        } else if (change.payment) {
            addToBeneficiaries(change.payment);
        }
    }
}

void ZVNData::renameBeneficiariesNotification(const Notification& notification)
{
    QList<RenamedBeneficiary> changes;
    const QVariantList entries = notification.userInfo.value(QStringLiteral("changedBeneficiaries")).toList();
    for (const QVariant& entry : entries) {
        const QVariantMap change = entry.toMap();
        // The address serves only for comparison and is never dereferenced. The payment used
        // afterwards is this binder's own shared pointer, and a null address matches nothing.
        const void* address = change.value(QStringLiteral("payment")).value<void*>();
        // Another live binder's payment is that binder's to file.
        const auto own = std::find_if(allPayments_.cbegin(), allPayments_.cend(), [address](const auto& payment) {
            return address && static_cast<const void*>(payment.get()) == address;
        });
        if (own != allPayments_.cend())
            changes.append({change.value(QStringLiteral("oldName")).toString(), *own});
    }
    // A notification that concerns none of this binder's payments ends here, without asking for a
    // refresh.
    if (changes.isEmpty())
        return;
    renameBeneficiaries(changes);
    // Posted once after all changes are filed, so observers find the templates and groups in their
    // final state.
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVNBeneficiariesAndBenGroupsShouldBeRefreshedNotification"));
}

// --- Groups -------------------------------------------------------------------------------------------------

bool ZVNData::isGroupNameUnfiledGroupName(const QString& name)
{
    // An empty or null name stands for the unfiled templates as well, not only the localized name.
    return name.isEmpty() || name == localizedUnfiledGroupName();
}

std::shared_ptr<BenGroup> ZVNData::groupNamed(const QString& name) const
{
    if (name.isNull())
        return nullptr;
    // Only stored groups are found. The group of unfiled templates is built on demand by
    // unfiledBenGroup and is not looked up here.
    return benGroups_.byBenGroup.value(name);
}

bool ZVNData::doesGroupNameExist(const QString& name) const
{
    return benGroups_.byBenGroup.contains(name);
}

// Answers false for a null group or a name already taken; the group stored under that name then
// stays as it is.
bool ZVNData::addBenGroup(const std::shared_ptr<BenGroup>& group)
{
    if (!group || benGroups_.byBenGroup.contains(group->groupName()))
        return false;
    benGroups_.byBenGroup.insert(group->groupName(), group);
    return true;
}

bool ZVNData::renameBenGroupWithName(const std::shared_ptr<BenGroup>& group, const QString& newName)
{
    if (!group)
        return false;
    const QString oldName = group->groupName();
    // Keeping the present name counts as success. Without this test the next one would find the
    // group's own entry and refuse.
    if (newName == oldName)
        return true;
    // Both checks come before any change, so a refused rename leaves the group and the table
    // untouched. The name shown for the unfiled templates is refused too, because
    // allPaymentsInGroup would take such a group for the unfiled one.
    if (benGroups_.byBenGroup.contains(newName) || isGroupNameUnfiledGroupName(newName))
        return false;
    group->setGroupName(newName);
    benGroups_.byBenGroup.insert(newName, group);
    // The old name goes only when it held this group: another group of that name stays filed.
    if (benGroups_.byBenGroup.value(oldName) == group)
        benGroups_.byBenGroup.remove(oldName);
    return true;
}

void ZVNData::removeBenGroup(const std::shared_ptr<BenGroup>& group)
{
    if (!group)
        return;
    // Removes the group from each template's list in the derived index. The templates stay in
    // allBeneficiaries_, and those held by no other group count as unfiled from then on.
    for (auto& groups : benGroups_.byBeneficiary)
        groups.removeAll(group);
    if (benGroups_.byBenGroup.value(group->groupName()) == group)
        benGroups_.byBenGroup.remove(group->groupName());
}

void ZVNData::moveBeneficiaryIntoBenGroup(const std::shared_ptr<Payment>& beneficiary, const QString& groupName)
{
    if (!beneficiary || groupName.isNull())
        return;
    // The group must already be stored; an unknown name changes nothing and creates no group.
    const auto group = benGroups_.byBenGroup.value(groupName);
    if (!group)
        return;
    group->addBeneficiary(beneficiary);
    // The subscript creates an empty list for a template that had no group yet, and the check
    // below keeps a repeated move from listing the group twice.
    auto& groups = benGroups_.byBeneficiary[beneficiary->beneficiary()];
    if (!groups.contains(group))
        groups.append(group);
}

void ZVNData::removeBeneficiaryFromGroup(const std::shared_ptr<Payment>& beneficiary,
                                         const std::shared_ptr<BenGroup>& group)
{
    if (beneficiary && group)
        group->removeBeneficiary(beneficiary);
}

void ZVNData::inGroupsRenameBeneficiaryPreviouslyNamed(const std::shared_ptr<Payment>& beneficiary,
                                                       const QString& oldName)
{
    if (!beneficiary)
        return;
    // The template must already carry its new name, which is the key the groups are filed under
    // from here on. The old name serves only to find the groups.
    const auto groups = benGroups_.byBeneficiary.value(oldName);
    benGroups_.byBeneficiary.insert(beneficiary->beneficiary(), groups);
    for (const auto& group : std::as_const(benGroups_.byBenGroup)) {
        if (group && group->containsBeneficiaryNamed(oldName))
            group->renameBeneficiaryPreviouslyNamed(beneficiary, oldName);
    }
}

// Hands the new template to each group that already holds its name. Filed is decided by object, so
// without this step a replaced template would appear as unfiled although its name is still in a
// group.
void ZVNData::updateBeneficiaryInBenGroups(const std::shared_ptr<Payment>& beneficiary)
{
    if (!beneficiary)
        return;
    for (const auto& group : std::as_const(benGroups_.byBenGroup)) {
        if (group && group->containsBeneficiaryNamed(beneficiary->beneficiary()))
            group->addBeneficiary(beneficiary);
    }
}

QStringList ZVNData::groupNamesForBeneficiary(const QString& name) const
{
    QStringList names;
    if (name.isNull())
        return names;
    // The group of unfiled templates is part of this list, so a template in no stored group
    // answers with the localized unfiled name and not with an empty list.
    for (const auto& group : allBenGroupsArray()) {
        if (group->containsBeneficiaryNamed(name))
            names.append(group->groupName());
    }
    return names;
}

// Builds a new group at each call from the present state. Adding to it or removing from it changes
// nothing in the binder.
std::shared_ptr<BenGroup> ZVNData::unfiledBenGroup() const
{
    auto group = std::make_shared<BenGroup>();
    group->setGroupName(localizedUnfiledGroupName());
    QHash<QString, std::shared_ptr<Payment>> members;
    for (const auto& beneficiary : allUnfiledBeneficiaries())
        members.insert(beneficiary->beneficiary(), beneficiary);
    group->setBeneficiaries(members);
    return group;
}

QList<std::shared_ptr<BenGroup>> ZVNData::allFiledBenGroupsArray() const
{
    QList<std::shared_ptr<BenGroup>> groups;
    // Null entries are dropped before sorting because the comparison dereferences both sides.
    for (const auto& group : std::as_const(benGroups_.byBenGroup)) {
        if (group)
            groups.append(group);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
    return groups;
}

// The unfiled group comes first even when it has no members; the sorted stored groups follow.
QList<std::shared_ptr<BenGroup>> ZVNData::allBenGroupsArray() const
{
    QList<std::shared_ptr<BenGroup>> groups{unfiledBenGroup()};
    groups.append(allFiledBenGroupsArray());
    return groups;
}

QStringList ZVNData::allBenGroupsNames() const
{
    // Only stored groups are named here, in contrast to allBenGroupsArray, which adds the unfiled
    // one.
    QStringList names = benGroups_.byBenGroup.keys();
    zvnDataBeneficiariesSortNames(names);
    return names;
}

PaymentList ZVNData::allUnfiledBeneficiaries() const
{
    // Filed means held as that very object: a group holding an older template of the name does not file
    // the present one.
    QSet<const Payment*> filed;
    for (const auto& group : std::as_const(benGroups_.byBenGroup)) {
        if (!group)
            continue;
        for (const auto& beneficiary : group->beneficiaries())
            filed.insert(beneficiary.get());
    }
    PaymentList unfiled;
    // The answer follows the order of the table; allUnfiledBeneficiariesArray gives the same
    // templates sorted by name.
    for (const auto& beneficiary : allBeneficiaries_) {
        if (beneficiary && !filed.contains(beneficiary.get()))
            unfiled.append(beneficiary);
    }
    return unfiled;
}

PaymentList ZVNData::allUnfiledBeneficiariesArray() const
{
    PaymentList unfiled = allUnfiledBeneficiaries();
    zvnDataBeneficiariesSortByName(unfiled);
    return unfiled;
}

bool ZVNData::doUnfiledBeneficiariesExist() const
{
    return !allUnfiledBeneficiaries().isEmpty();
}

std::optional<PaymentList> ZVNData::beneficiariesInGroup(const QString& name) const
{
    // No value means that no stored group has the name, while an empty list means that the group
    // exists and has no members.
    const auto group = groupNamed(name);
    if (!group)
        return std::nullopt;
    return group->beneficiariesArray();
}

QVariantList ZVNData::allFiledBenGroupsNames() const
{
    // Each entry is a map with the group's name and the names of its templates, in the sorted
    // order of the groups.
    QVariantList list;
    for (const auto& group : allFiledBenGroupsArray()) {
        QVariantMap entry;
        entry.insert(QStringLiteral("groupName"),
                     group->groupName().isNull() ? QStringLiteral("???") : group->groupName());
        entry.insert(QStringLiteral("benNames"), group->beneficiariesNames());
        list.append(entry);
    }
    return list;
}

QStringList ZVNData::allUnfiledBeneficiariesNames() const
{
    QStringList names;
    for (const auto& beneficiary : allUnfiledBeneficiariesArray()) {
        const QString name = beneficiary->beneficiary();
        // Unlike a null name, an empty one is passed on unchanged.
        names.append(name.isNull() ? QStringLiteral("???") : name);
    }
    return names;
}

QVariantList ZVNData::allBenGroupsAndUnfiledBeneficiaries() const
{
    // The list mixes two types: maps for the groups first, then plain strings for the unfiled
    // templates. A reader has to check the type of an entry to tell a group from a template.
    QVariantList list = allFiledBenGroupsNames();
    for (const QString& name : allUnfiledBeneficiariesNames())
        list.append(name);
    return list;
}

QStringList ZVNData::allFiledBeneficiariesNames() const
{
    // The set joins the keys of both tables, so group names stand in the answer beside template
    // names, and a name present in both appears once.
    QSet<QString> names;
    for (auto it = benGroups_.byBenGroup.cbegin(); it != benGroups_.byBenGroup.cend(); ++it)
        names.insert(it.key());
    for (auto it = benGroups_.byBeneficiary.cbegin(); it != benGroups_.byBeneficiary.cend(); ++it)
        names.insert(it.key());
    QStringList sorted(names.cbegin(), names.cend());
    // This order depends on case, unlike that of zvnDataBeneficiariesSortNames: "Zoo" comes before
    // "apple" here.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QStringList ZVNData::storedBeneficiariesNamesFromNames(const QStringList& names) const
{
    // This binder is the one asked: the names of another binder's data root are no answer for this one.
    const QStringList filed = allFiledBeneficiariesNames();
    const QStringList unfiled = allUnfiledBeneficiariesNames();
    const QSet<QString> known(filed.cbegin(), filed.cend());
    const QSet<QString> unfiledNames(unfiled.cbegin(), unfiled.cend());
    QStringList stored;
    // The names keep the order and the repetitions of the request.
    for (const QString& name : names) {
        if (known.contains(name) || unfiledNames.contains(name))
            stored.append(name);
    }
    return stored;
}

// --- Payments of groups and beneficiaries -------------------------------------------------------------------

PaymentList ZVNData::allPaymentsInGroup(const QString& groupName) const
{
    // This test has to come first, because the unfiled group is not among the stored ones and the
    // lookup below would not find it.
    if (isGroupNameUnfiledGroupName(groupName))
        return allUnfiledPaymentsSetInArchive();
    const auto group = groupNamed(groupName);
    if (!group)
        return {};
    return allPaymentsWithBeneficiaries(group->beneficiaries().values());
}

PaymentList ZVNData::allUnfiledPaymentsSetInArchive() const
{
    const PaymentList unfiled = allUnfiledBeneficiaries();
    if (unfiled.isEmpty())
        return {};
    // Payments are matched by the beneficiary's name, not by object, since a template is a copy of
    // the payment it was made from. Only done payments are searched.
    QSet<QString> names;
    for (const auto& beneficiary : unfiled)
        names.insert(beneficiary->beneficiary());
    PaymentList done;
    for (const auto& payment : donePaymentsArray()) {
        if (names.contains(payment->beneficiary()))
            done.append(payment);
    }
    return done;
}

PaymentList ZVNData::allPaymentsWithBeneficiaries(const PaymentList& beneficiaries) const
{
    PaymentList payments;
    QSet<const Payment*> seen;
    QSet<QString> names;
    for (const auto& beneficiary : beneficiaries) {
        // Payments are asked for by name, so a second template of the same name would bring
        // nothing new and is skipped.
        if (!beneficiary || names.contains(beneficiary->beneficiary()))
            continue;
        names.insert(beneficiary->beneficiary());
        zvnDataBeneficiariesAppendOnce(payments, seen, allPaymentsWithBeneficiary(beneficiary->beneficiary()));
    }
    return payments;
}

// --- Code-line index ----------------------------------------------------------------------------------------

QStringList ZVNData::opticalKeysForBeneficiary(const Payment& beneficiary)
{
    // The kind decides the keys: postal kinds get the post account and its IBAN, bank kinds the
    // bank account and clearing, QR kinds one IBAN. Other kinds get no key and so never enter the
    // index.
    QStringList keys;
    const QString kind = beneficiary.className();
    const QString account = beneficiary.benAccount();
    if (kind == QLatin1String("PaymentBP") || kind == QLatin1String("PaymentBB")
        || kind == QLatin1String("PaymentVP")) {
        keys << CheckSum::opticalFormattedPostAccount(account) << ibanForPostalAccount(account);
    } else if (kind == QLatin1String("PaymentCH") || kind == QLatin1String("PaymentVB")) {
        keys << CheckSum::opticalFormattedBankAccount(account)
             << CheckSum::opticalFormattedClearing(beneficiary.benClearing());
        if (kind == QLatin1String("PaymentVB")) {
            // This kind carries the post account of the bank in addition, which lets
            // beneficiariesWithOpticalBankPostAccount find the template.
            if (const auto* vb = dynamic_cast<const PaymentVB*>(&beneficiary))
                keys << CheckSum::opticalFormattedPostAccount(vb->bankPostAccount());
        }
        // A valid IBAN is also a key as it stands, so the template is found by its IBAN and not
        // only by the formatted account.
        if (isValidIBAN(account))
            keys << account;
    } else if (zvnDataBeneficiariesIsQRKind(kind)) {
        if (const auto* qr = dynamic_cast<const PaymentQR*>(&beneficiary))
            keys << (qr->benIban().isEmpty() ? qr->benIbanQr() : qr->benIban());
    }
    // An empty key would gather unrelated templates under one entry, and a lookup with an empty
    // text would return them all.
    keys.removeAll(QString());
    keys.removeAll(QStringLiteral(""));
    keys.removeDuplicates();
    return keys;
}

void ZVNData::indexBeneficiaryForOpticalReader(const std::shared_ptr<Payment>& beneficiary)
{
    if (!beneficiary)
        return;
    const bool qr = zvnDataBeneficiariesIsQRKind(beneficiary->className());
    for (const QString& key : opticalKeysForBeneficiary(*beneficiary)) {
        // The subscript creates the list if the key is new. A new list gets the template in the
        // same pass, so no empty list stays behind.
        PaymentList& set = opticalIndex_[key];
        if (set.contains(beneficiary))
            continue;
        // For QR kinds the first template of a name holds its place under the key. The former one
        // must therefore be removed before its replacement is indexed, as addToBeneficiaries does.
        if (qr && std::any_of(set.cbegin(), set.cend(), [&](const auto& other) {
                return other->beneficiary() == beneficiary->beneficiary();
            }))
            continue;
        set.append(beneficiary);
    }
}

void ZVNData::removeBeneficiaryFromOpticalReaderIndex(const std::shared_ptr<Payment>& beneficiary)
{
    if (!beneficiary)
        return;
    const bool qr = zvnDataBeneficiariesIsQRKind(beneficiary->className());
    // The keys are computed from the template's present fields. It has to be removed before its
    // account or clearing changes, or the entries under the old keys would not be found.
    for (const QString& key : opticalKeysForBeneficiary(*beneficiary)) {
        auto it = opticalIndex_.find(key);
        if (it == opticalIndex_.end())
            continue;
        if (qr) {
            // QR kinds go by name because the index may hold another object of that name than the
            // one passed in.
            it->removeIf([&](const auto& other) { return other->beneficiary() == beneficiary->beneficiary(); });
        } else {
            it->removeAll(beneficiary);
        }
        if (it->isEmpty())
            opticalIndex_.erase(it);
    }
}

PaymentList ZVNData::beneficiariesWithOpticalPostAccount(const QString& postAccount) const
{
    // The second try by IBAN finds templates that are indexed under the IBAN of the postal account
    // but not under the account number itself.
    const PaymentList found = opticalIndex_.value(postAccount);
    if (!found.isEmpty())
        return found;
    const QString iban = ibanForPostalAccount(postAccount);
    return iban.isEmpty() ? PaymentList() : opticalIndex_.value(iban);
}

PaymentList ZVNData::beneficiariesWithOpticalBankAccount(const QString& bankAccount) const
{
    PaymentList found;
    QSet<const Payment*> seen;
    // The account is looked up as given, which covers an IBAN, and then in its code-line form. A
    // template can be filed under both keys, so the shared set keeps it from appearing twice.
    zvnDataBeneficiariesAppendOnce(found, seen, opticalIndex_.value(bankAccount));
    zvnDataBeneficiariesAppendOnce(found, seen,
                                   opticalIndex_.value(CheckSum::opticalFormattedBankAccount(bankAccount)));
    return found;
}

PaymentList ZVNData::beneficiariesWithOpticalBankPostAccount(const QString& postAccount) const
{
    return opticalIndex_.value(postAccount);
}

PaymentList ZVNData::beneficiariesWithOpticalClearing(const QString& clearing) const
{
    PaymentList found;
    QSet<const Payment*> seen;
    // The index holds clearings in their code-line form, so the clearing is tried as given and
    // then filled up with zeros to a length of 5.
    zvnDataBeneficiariesAppendOnce(found, seen, opticalIndex_.value(clearing));
    zvnDataBeneficiariesAppendOnce(
        found, seen,
        opticalIndex_.value(stuffStringWithStringLengthAtBeginning(clearing, QStringLiteral("0"), 5, true)));
    return found;
}

PaymentList ZVNData::qrBeneficiariesWithIban(const QString& iban) const
{
    if (iban.isEmpty())
        return {};
    // The index also keeps bank templates under a valid IBAN, so the answer is not restricted to
    // the QR kinds.
    return opticalIndex_.value(iban);
}

PaymentList ZVNData::allBeneficiariesWithIban(const QString& iban) const
{
    PaymentList found;
    // Spaces are ignored on both sides, so "CH12 34" matches "CH1234"; upper and lower case still
    // count. Without the test for an empty text, templates without an account would match.
    const QString wanted = zvnDataBeneficiariesWithoutSpaces(iban);
    if (wanted.isEmpty())
        return found;
    for (const auto& beneficiary : allBeneficiaries_) {
        if (zvnDataBeneficiariesWithoutSpaces(beneficiary->benAccount()) == wanted)
            found.append(beneficiary);
    }
    return found;
}

PaymentList ZVNData::allBeneficiariesWithClearing(const QString& clearing) const
{
    PaymentList found;
    // An empty clearing would otherwise match the templates that have none. The comparison is
    // exact, without the zero filling of beneficiariesWithOpticalClearing.
    if (clearing.isEmpty())
        return found;
    for (const auto& beneficiary : allBeneficiaries_) {
        if (beneficiary->benClearing() == clearing)
            found.append(beneficiary);
    }
    return found;
}

PaymentList ZVNData::beneficiariesWithSameIbanForPostAccount(const QString& postAccount) const
{
    // IBANs are gathered from two sources: the templates indexed under the post account, and the
    // templates of the banks that the clearing directory lists for it. Accounts that are not valid
    // IBANs are passed over.
    QStringList ibans;
    for (const auto& beneficiary : beneficiariesWithOpticalBankPostAccount(postAccount)) {
        if (isValidIBAN(beneficiary->benAccount()))
            ibans.append(beneficiary->benAccount());
    }
    const ClearingEntries banks = ZVNClearingsManager::sharedClearingsManager()
                                      .banksWithClearingPostAccountCodingLineType(
                                          QString(), postAccount, zvnDataBeneficiariesPostAccountLineType);
    for (const ClearingEntry& bank : banks) {
        const QString clearing = bank.value(ClearingKeys::clearing);
        for (const auto& beneficiary : allBeneficiariesWithClearing(clearing)) {
            if (isValidIBAN(beneficiary->benAccount()))
                ibans.append(beneficiary->benAccount());
        }
    }
    ibans.removeDuplicates();
    PaymentList found;
    QSet<const Payment*> seen;
    // The last step goes back from IBANs to templates. If one template under the post account has
    // IBAN X, each other template with X is found too, whatever its kind or clearing, and a
    // template reached twice appears once.
    for (const QString& iban : std::as_const(ibans))
        zvnDataBeneficiariesAppendOnce(found, seen, allBeneficiariesWithIban(iban));
    return found;
}

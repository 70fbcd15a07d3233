/*
 * Folds one binder's data into another by matching accounts on IBAN and name, orders on a hash,
 * payments on their serial, and beneficiaries and groups on their names. importDocument runs the
 * steps in a fixed order: accounts come first, because a renamed account must reach the incoming
 * payments before their orders are hashed by account name. Payments are then grouped by date,
 * sorted, freed of duplicates and renumbered. Payment objects are shared rather than cloned, so
 * new names, numbers and dates are written into the objects both binders hold. Each counting step
 * adds to an optional Summary.
 */
#include "binder/ZVNBinderMerge.h"

#include "binder/RetainedArchiveRecord.h"
#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/ArchiveValue.h"
#include "platform/DateFormat.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// The day of an order in its hash; the current payments have none.
QString mergeOrderDay(const QDateTime& date)
{
    // Only the day goes into the hash, so two copies of an order stamped 09:15 and 17:40 on one
    // date still match. The fixed text for no date keeps the hash in three parts.
    return date.isValid() ? DateFormat::format(date, QStringLiteral("yyyyMMdd")) : QStringLiteral("00010101");
}

// Orders of one exact date, in the sequence they are numbered.
struct MergeDateGroup
{
    QDateTime date;
    QList<ZVNBinderMerge::Order> orders;
};

// Groups by exact date; the current payments (no date) before every dated group.
bool mergeDateLess(const QDateTime& a, const QDateTime& b)
{
    // Two missing dates answer false in both directions, that is, they are equivalent, as the sort
    // requires of its comparison.
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    return a < b;
}

// The reference points into the list, and a later call that appends a group may invalidate it, so
// callers use it at once.
MergeDateGroup& mergeGroupFor(QList<MergeDateGroup>& groups, const QDateTime& date)
{
    for (MergeDateGroup& group : groups) {
        // Validity is compared as well, so an undated order can never join a dated group.
        if (group.date == date && group.date.isValid() == date.isValid())
            return group;
    }
    groups.append({date, {}});
    return groups.last();
}

void mergeRenameDebitAccounts(const PaymentList& payments, const QMap<QString, QString>& renamed)
{
    if (renamed.isEmpty())
        return;
    // Each payment is looked up once under its present name, so renames do not chain: with A to B
    // and B to C in the map, a payment of A ends at B.
    for (const auto& payment : payments) {
        const auto found = renamed.constFind(payment->myAccountName());
        if (found != renamed.constEnd())
            payment->setMyAccountName(*found);
    }
}

// One payment per serial (a serial names one payment in every binder of the database): where it was sent
// first, else among the current payments (the current binder's object). A payment sent in one binder and
// still current in the other is kept as sent: current once more, it would be exported a second time.
// Groups come sorted, the current payments first; a payment without serial cannot be told and stays.
QSet<const Payment*> mergeOnePaymentPerSerial(const QList<MergeDateGroup>& groups)
{
    struct Choice
    {
        const Payment* payment;
        bool sent;
    };
    // Follows one serial through the groups. If serial 7 is current in one binder and sent in the
    // other, the undated group is met first and its object chosen, then the dated one replaces it.
    // If it was sent in two orders, the earlier stays, since a sent choice is not replaced. The
    // raw pointers are valid only while the groups hold the payments.
    QHash<qint64, Choice> chosen;
    QSet<const Payment*> kept;
    for (const MergeDateGroup& group : groups) {
        const bool sent = group.date.isValid();
        for (const ZVNBinderMerge::Order& order : group.orders) {
            for (const auto& payment : order.payments) {
                const qint64 serial = payment->serial();
                const auto found = serial == 0 ? chosen.end() : chosen.find(serial);
                if (found == chosen.end()) {
                    if (serial != 0)
                        chosen.insert(serial, {payment.get(), sent});
                    kept.insert(payment.get());
                } else if (!found->sent && sent) {
                    kept.remove(found->payment);
                    kept.insert(payment.get());
                    *found = {payment.get(), true};
                }
            }
        }
    }
    return kept;
}

// Two accounts of one name are the same account when their IBANs are the same, also when both have none.
bool mergeSameIban(const QString& a, const QString& b)
{
    // Spaces and case do not count: "CH12 3456" and "ch123456" are equal.
    const auto plain = [](const QString& iban) { return QString(iban).remove(QLatin1Char(' ')).toUpper(); };
    return plain(a) == plain(b);
}

} // namespace

namespace ZVNBinderMerge {

QString summaryText(const Summary& summary)
{
    // Each arg call fills the lowest-numbered marker still left, so this order fixes the meaning
    // of %1 to %6. A translation may move the markers but not renumber them.
    return localizedMiscString(QStringLiteral("mergeBindersSummary"))
        .arg(summary.paymentsAdded)
        .arg(summary.ordersAdded)
        .arg(summary.myAccountsAdded)
        .arg(summary.beneficiariesAdded)
        .arg(summary.groupsAdded)
        .arg(summary.paymentsKeptOnce);
}

Orders ordersAsDictionariesForPayments(const PaymentList& payments)
{
    Orders orders;
    for (const auto& payment : payments) {
        // A payment without an order number counts as number 0 and joins the current payments.
        const qint64 number = payment->orderNumber().value_or(0);
        auto found = orders.byNumber.find(number);
        if (found == orders.byNumber.end()) {
            Order order;
            order.orderNumber = number;
            // Date and debit account come from the first payment met for a number; later ones only
            // add themselves and their serials. For number 0 a date on the payment is ignored.
            order.orderDate = number == 0 ? QDateTime() : payment->orderDate();
            order.myAccountName =
                payment->myAccountName().isNull() ? QStringLiteral("") : payment->myAccountName();
            found = orders.byNumber.insert(number, order);
        }
        found->payments.append(payment);
        found->serials.append(QString::number(payment->serial()));
    }
    // Has to wait until the loop is done, as a hash covers all serials of its order.
    buildHashesInDictionary(orders);
    return orders;
}

void buildHashesInDictionary(Orders& orders)
{
    orders.byHash.clear();
    for (Order& order : orders.byNumber) {
        QList<qint64> serials;
        for (const auto& payment : order.payments)
            serials.append(payment->serial());
        // Sorting makes the hash independent of the payments' sequence in the list. Current
        // payments with serials 12 and 7 give "NULL|00010101|7-12" in either binder.
        std::sort(serials.begin(), serials.end());
        QStringList texts;
        for (qint64 serial : serials)
            texts.append(QString::number(serial));
        // The current payments may belong to several debit accounts, so the account of the first
        // one must not influence their hash.
        const QString account = order.orderNumber == 0 ? QStringLiteral("NULL") : order.myAccountName;
        order.hash = account + QLatin1Char('|') + mergeOrderDay(order.orderDate) + QLatin1Char('|') +
                     texts.join(QLatin1Char('-'));
        orders.byHash.insert(order.hash, order.orderNumber);
    }
}

PaymentList mergedAndReorderedPayments(const PaymentList& current, const PaymentList& merged,
                                       Summary* summary)
{
    const Orders ours = ordersAsDictionariesForPayments(current);
    const Orders theirs = ordersAsDictionariesForPayments(merged);
    // Number 0 is not a sent order and is left out, to match the counter below, which numbers
    // dated orders only.
    const qsizetype ordersBefore = ours.byNumber.size() - (ours.byNumber.contains(0) ? 1 : 0);
    QList<MergeDateGroup> groups;
    QSet<QString> placed;
    for (const Order& order : ours.byNumber) {
        Order taken = order;
        const auto twin = theirs.byHash.constFind(order.hash);
        if (twin != theirs.byHash.constEnd()) {
            const Order& other = theirs.byNumber.value(*twin);
            // Both copies share the hash and so the day, but their times can differ. The later
            // copy is taken; on equal times the current binder's stays.
            if (mergeDateLess(order.orderDate, other.orderDate))
                taken = other;
        }
        mergeGroupFor(groups, taken.orderDate).orders.append(taken);
        placed.insert(order.hash);
    }
    for (const Order& order : theirs.byNumber) {
        // An order found in both binders was already placed by the loop above, in one copy or the
        // other, and must not be added again.
        if (placed.contains(order.hash))
            continue;
        MergeDateGroup& group = mergeGroupFor(groups, order.orderDate);
        // The current payments of both binders are one order: number 0 joins that group whatever its hash.
        group.orders.append(order);
        placed.insert(order.hash);
    }
    // mergeOnePaymentPerSerial depends on this order: the undated group first, then ascending
    // dates. It may therefore run only after the sorts.
    std::stable_sort(groups.begin(), groups.end(), [](const MergeDateGroup& a, const MergeDateGroup& b) {
        return mergeDateLess(a.date, b.date);
    });
    // Within one exact date the old numbers decide. Where both binders used the same number, the
    // stable sort keeps the current binder's order first, because it was appended first.
    for (MergeDateGroup& group : groups)
        std::stable_sort(group.orders.begin(), group.orders.end(),
                         [](const Order& a, const Order& b) { return a.orderNumber < b.orderNumber; });
    const QSet<const Payment*> kept = mergeOnePaymentPerSerial(groups);

    PaymentList result;
    qint64 counter = 1;
    for (const MergeDateGroup& group : groups) {
        const bool currentGroup = !group.date.isValid();
        for (const Order& order : group.orders) {
            bool numbered = false;
            for (const auto& payment : order.payments) {
                if (!kept.contains(payment.get()))
                    continue;
                // Number 0 is reserved for current payments, so dated orders count from 1: old
                // numbers 4 and 9 become 1 and 2. All payments of an order receive the group's
                // date.
                payment->setOrderNumber(currentGroup ? 0 : counter);
                payment->setOrderDate(currentGroup ? QDateTime() : group.date);
                result.append(payment);
                numbered = true;
            }
            // An order whose every payment is kept in an earlier one is gone: the numbers stay dense.
            if (!currentGroup && numbered)
                ++counter;
        }
    }
    if (summary) {
        // With 10 current and 6 merged payments and 13 in the result, 3 were kept once and 3
        // added. Values are added to what the summary already holds, so a caller wanting one
        // merge's figures passes a fresh one. The lower bound of 0 below covers a result that has
        // fewer orders than before.
        summary->paymentsKeptOnce += int(current.size() + merged.size() - result.size());
        summary->paymentsAdded += int(std::max<qsizetype>(0, result.size() - current.size()));
        summary->ordersAdded += int(std::max<qsizetype>(0, (counter - 1) - ordersBefore));
    }
    return result;
}

void importMyAccountsFromDocument(ZVNData& current, ZVNData& merged, Summary* summary)
{
    QMap<QString, QString> renamed;
    for (const auto& account : merged.allMyAccounts()) {
        const QString iban = account->myIBAN();
        const QString name = account->myAccountName();
        const auto byIban = iban.isEmpty() ? nullptr : current.myAccountWithAnyAccountRepresentation(iban);
        const auto byName = name.isEmpty() ? nullptr : current.myAccountWithAnyAccountRepresentation(name);
        if (byIban && byName)
            continue;
        // The account is already here, perhaps under another name. It is not added; if the merged
        // binder calls it "Savings" and this one "Main", the incoming payments are moved to
        // "Main".
        if (byIban) {
            if (byIban->myAccountName() != name)
                renamed.insert(name, byIban->myAccountName());
            continue;
        }
        if (byName && mergeSameIban(byName->myIBAN(), iban))
            continue; // the same account (also two of one name without IBAN): kept once
        // The name is taken by an account with a different IBAN. The newcomer gets the localized
        // addition in brackets, and the map lets its payments follow.
        if (byName) {
            const QString newName = QStringLiteral("%1 (%2)").arg(
                name, localizedMiscString(QStringLiteral("mergeBindersRenamedAddition")));
            renamed.insert(name, newName);
            account->setMyAccountName(newName);
        }
        // In the stored list as well as in the index and the menu: else the next save would drop it.
        current.allMyAccounts().append(account);
        current.addAMyAccount(account);
        if (summary)
            ++summary->myAccountsAdded;
    }
    // Runs once the map is complete, and must come before the payments are merged, because the
    // debit account is part of an order's hash.
    mergeRenameDebitAccounts(merged.allPayments(), renamed);
}

void mergeAndReorderPaymentsWithImportedDocument(ZVNData& current, const ZVNData& merged, Summary* summary)
{
    // merged is const here, yet its payments do change: the list holds shared pointers, and
    // renumbering writes through them.
    current.setAllPayments(mergedAndReorderedPayments(current.allPayments(), merged.allPayments(), summary));
}

void importBeneficiariesFromDocument(ZVNData& current, const ZVNData& merged, Summary* summary)
{
    for (auto it = merged.allBeneficiaries().cbegin(); it != merged.allBeneficiaries().cend(); ++it) {
        // Matched by the map's key alone; an incoming beneficiary whose contents differ under the
        // same key is dropped, not combined.
        if (current.allBeneficiaries().contains(it.key()))
            continue;
        current.addImportedBeneficiary(it.value());
        if (summary)
            ++summary->beneficiariesAdded;
    }
}

void importGroupsFromDocument(ZVNData& current, const ZVNData& merged, Summary* summary)
{
    for (const auto& group : merged.allBenGroups().byBenGroup) {
        const QString name = group->groupName();
        // A group known here takes in only the members it lacks by name, and does not count as
        // added. The unfiled group is never brought in as a new group: if the current binder has
        // none to receive its members, it is skipped.
        if (current.doesGroupNameExist(name) || ZVNData::isGroupNameUnfiledGroupName(name)) {
            const auto ours = current.groupNamed(name);
            if (!ours)
                continue;
            for (const auto& beneficiary : group->beneficiaries()) {
                if (!ours->beneficiaryNamed(beneficiary->beneficiary()))
                    ours->addBeneficiary(beneficiary);
            }
        } else {
            current.addBenGroup(group);
            if (summary)
                ++summary->groupsAdded;
        }
    }
}

void importBankLoginsFromDocument(ZVNData& current, ZVNData& merged)
{
    current.bankLogins()->mergeLoginsFromOtherDocument(*merged.bankLogins());
}

bool importDocument(ZVNData& current, ZVNData& merged, QString* message, Summary* summary)
{
    // The only refusal, made before anything is touched. The steps below report no failure, so
    // once they begin the merge runs to its end and answers true.
    if (merged.isDocumentProtected()) {
        if (message)
            *message = localizedMiscString(QStringLiteral("mergeBindersProtectedMessage"));
        return false;
    }
    importMyAccountsFromDocument(current, merged, summary);
    mergeAndReorderPaymentsWithImportedDocument(current, merged, summary);
    importBeneficiariesFromDocument(current, merged, summary);
    importGroupsFromDocument(current, merged, summary);
    importBankLoginsFromDocument(current, merged);
    return true;
}

} // namespace ZVNBinderMerge

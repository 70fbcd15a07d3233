#include "binder/ZVNBinderMerge.h"

#include "binder/RetainedArchiveRecord.h"
#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/ArchiveValue.h"
#include "platform/DateFormat.h"

#include <algorithm>

namespace {

// The day of an order in its hash; the current payments have none.
QString mergeOrderDay(const QDateTime& date)
{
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
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    return a < b;
}

MergeDateGroup& mergeGroupFor(QList<MergeDateGroup>& groups, const QDateTime& date)
{
    for (MergeDateGroup& group : groups) {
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
    for (const auto& payment : payments) {
        const auto found = renamed.constFind(payment->myAccountName());
        if (found != renamed.constEnd())
            payment->setMyAccountName(*found);
    }
}

} // namespace

namespace ZVNBinderMerge {

Orders ordersAsDictionariesForPayments(const PaymentList& payments)
{
    Orders orders;
    for (const auto& payment : payments) {
        const qint64 number = payment->orderNumber().value_or(0);
        auto found = orders.byNumber.find(number);
        if (found == orders.byNumber.end()) {
            Order order;
            order.orderNumber = number;
            order.orderDate = number == 0 ? QDateTime() : payment->orderDate();
            order.myAccountName =
                payment->myAccountName().isNull() ? QStringLiteral("") : payment->myAccountName();
            found = orders.byNumber.insert(number, order);
        }
        found->payments.append(payment);
        found->serials.append(QString::number(payment->serial()));
    }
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
        std::sort(serials.begin(), serials.end());
        QStringList texts;
        for (qint64 serial : serials)
            texts.append(QString::number(serial));
        const QString account = order.orderNumber == 0 ? QStringLiteral("NULL") : order.myAccountName;
        order.hash = account + QLatin1Char('|') + mergeOrderDay(order.orderDate) + QLatin1Char('|') +
                     texts.join(QLatin1Char('-'));
        orders.byHash.insert(order.hash, order.orderNumber);
    }
}

PaymentList mergedAndReorderedPayments(const PaymentList& current, const PaymentList& merged)
{
    const Orders ours = ordersAsDictionariesForPayments(current);
    const Orders theirs = ordersAsDictionariesForPayments(merged);
    QList<MergeDateGroup> groups;
    QSet<QString> placed;
    for (const Order& order : ours.byNumber) {
        Order taken = order;
        const auto twin = theirs.byHash.constFind(order.hash);
        if (twin != theirs.byHash.constEnd()) {
            const Order& other = theirs.byNumber.value(*twin);
            if (mergeDateLess(order.orderDate, other.orderDate))
                taken = other;
        }
        mergeGroupFor(groups, taken.orderDate).orders.append(taken);
        placed.insert(order.hash);
    }
    for (const Order& order : theirs.byNumber) {
        if (placed.contains(order.hash))
            continue;
        MergeDateGroup& group = mergeGroupFor(groups, order.orderDate);
        // The current payments of both binders are one order: number 0 joins that group whatever its hash.
        group.orders.append(order);
        placed.insert(order.hash);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const MergeDateGroup& a, const MergeDateGroup& b) {
        return mergeDateLess(a.date, b.date);
    });

    PaymentList result;
    qint64 counter = 1;
    for (MergeDateGroup& group : groups) {
        std::stable_sort(group.orders.begin(), group.orders.end(),
                         [](const Order& a, const Order& b) { return a.orderNumber < b.orderNumber; });
        for (const Order& order : group.orders) {
            const bool current = !group.date.isValid();
            for (const auto& payment : order.payments) {
                payment->setOrderNumber(current ? 0 : counter);
                payment->setOrderDate(current ? QDateTime() : group.date);
                result.append(payment);
            }
            if (!current)
                ++counter;
        }
    }
    return result;
}

void importMyAccountsFromDocument(ZVNData& current, ZVNData& merged)
{
    QMap<QString, QString> renamed;
    for (const auto& account : merged.allMyAccounts()) {
        const QString iban = account->myIBAN();
        const QString name = account->myAccountName();
        const auto byIban = iban.isEmpty() ? nullptr : current.myAccountWithAnyAccountRepresentation(iban);
        const auto byName = name.isEmpty() ? nullptr : current.myAccountWithAnyAccountRepresentation(name);
        if (byIban && byName)
            continue;
        if (byIban) {
            if (byIban->myAccountName() != name)
                renamed.insert(name, byIban->myAccountName());
            continue;
        }
        if (byName && byName->myIBAN() != iban) {
            const QString newName = QStringLiteral("%1 (%2)").arg(
                name, localizedMiscString(QStringLiteral("mergeBindersRenamedAddition")));
            renamed.insert(name, newName);
            account->setMyAccountName(newName);
        }
        // In the stored list as well as in the index and the menu: else the next save would drop it.
        current.allMyAccounts().append(account);
        current.addAMyAccount(account);
    }
    mergeRenameDebitAccounts(merged.allPayments(), renamed);
}

void mergeAndReorderPaymentsWithImportedDocument(ZVNData& current, const ZVNData& merged)
{
    current.setAllPayments(mergedAndReorderedPayments(current.allPayments(), merged.allPayments()));
}

void importBeneficiariesFromDocument(ZVNData& current, const ZVNData& merged)
{
    for (auto it = merged.allBeneficiaries().cbegin(); it != merged.allBeneficiaries().cend(); ++it) {
        if (!current.allBeneficiaries().contains(it.key()))
            current.addImportedBeneficiary(it.value());
    }
}

void importGroupsFromDocument(ZVNData& current, const ZVNData& merged)
{
    for (const auto& group : merged.allBenGroups().byBenGroup) {
        const QString name = group->groupName();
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
        }
    }
}

void importBankLoginsFromDocument(ZVNData& current, ZVNData& merged)
{
    current.bankLogins()->mergeLoginsFromOtherDocument(*merged.bankLogins());
}

bool importDocument(ZVNData& current, ZVNData& merged, QString* message)
{
    if (merged.isDocumentProtected()) {
        if (message)
            *message = localizedMiscString(QStringLiteral("mergeBindersProtectedMessage"));
        return false;
    }
    importMyAccountsFromDocument(current, merged);
    mergeAndReorderPaymentsWithImportedDocument(current, merged);
    importBeneficiariesFromDocument(current, merged);
    importGroupsFromDocument(current, merged);
    importBankLoginsFromDocument(current, merged);
    return true;
}

} // namespace ZVNBinderMerge

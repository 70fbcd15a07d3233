// Merging another binder of the database into the current one, in memory: its own accounts (a name taken
// by another IBAN is renamed, its payments follow), its orders (an order both binders hold, same debit
// account, day and payment serials, is kept once; all orders renumbered densely in date order), its
// beneficiaries and groups (the current binder's win on equal names) and its remembered bank logins. The
// documents manager saves the result and only then moves the merged file to the Trash.
//
// Works on two data roots the caller owns; main thread. The merged binder's objects move over: it is not
// to be used afterwards.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class Payment;
class ZVNData;
using PaymentList = QList<std::shared_ptr<Payment>>;

namespace ZVNBinderMerge {

// One order of a binder as the merge sees it (the current payments, number 0, are one order).
struct Order
{
    qint64 orderNumber = 0;
    QDateTime orderDate; // of the first payment met; null: none (the current payments)
    QString myAccountName;
    PaymentList payments;
    QStringList serials;
    // "<debit account or NULL for number 0>|<yyyyMMdd>|<sorted serials joined by ->"
    QString hash;
};
struct Orders
{
    QMap<qint64, Order> byNumber;
    QMap<QString, qint64> byHash; // hash -> order number
};

Orders ordersAsDictionariesForPayments(const PaymentList& payments);
void buildHashesInDictionary(Orders& orders);

// The payments of both binders, orders of both kept once, renumbered in date order.
PaymentList mergedAndReorderedPayments(const PaymentList& current, const PaymentList& merged);

void importMyAccountsFromDocument(ZVNData& current, ZVNData& merged);
void mergeAndReorderPaymentsWithImportedDocument(ZVNData& current, const ZVNData& merged);
void importBeneficiariesFromDocument(ZVNData& current, const ZVNData& merged);
void importGroupsFromDocument(ZVNData& current, const ZVNData& merged);
void importBankLoginsFromDocument(ZVNData& current, ZVNData& merged);

// The whole merge; false with `message` (nothing merged) for a protected binder.
bool importDocument(ZVNData& current, ZVNData& merged, QString* message = nullptr);

} // namespace ZVNBinderMerge

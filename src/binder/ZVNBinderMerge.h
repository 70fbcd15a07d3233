// Merging another binder of the database into the current one, in memory: its own accounts (a name taken
// by another IBAN is renamed, its payments follow; an account of the same name and the same IBAN, or none,
// is the same account), its orders (an order both binders hold, same debit account, day and payment
// serials, is kept once; all orders renumbered densely in date order), its beneficiaries and groups (the
// current binder's win on equal names) and its remembered bank logins. A payment both binders hold (one
// serial) is kept once: where it was sent first, else among the current payments; a payment sent in one
// binder and still current in the other is never current again, so it cannot be exported twice. The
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

// What a merge brought into the current binder, for the user.
struct Summary
{
    int paymentsAdded = 0;
    int ordersAdded = 0;
    // Payments both binders held (one serial), kept once.
    int paymentsKeptOnce = 0;
    int myAccountsAdded = 0;
    int beneficiariesAdded = 0;
    int groupsAdded = 0;
};
// The summary as the user reads it after the merge.
QString summaryText(const Summary& summary);

Orders ordersAsDictionariesForPayments(const PaymentList& payments);
void buildHashesInDictionary(Orders& orders);

// The payments of both binders, orders of both kept once, each payment (serial) once, renumbered in date
// order. `summary` (optional) receives the payments and orders added and the payments kept once.
PaymentList mergedAndReorderedPayments(const PaymentList& current, const PaymentList& merged,
                                       Summary* summary = nullptr);

void importMyAccountsFromDocument(ZVNData& current, ZVNData& merged, Summary* summary = nullptr);
void mergeAndReorderPaymentsWithImportedDocument(ZVNData& current, const ZVNData& merged,
                                                 Summary* summary = nullptr);
void importBeneficiariesFromDocument(ZVNData& current, const ZVNData& merged, Summary* summary = nullptr);
void importGroupsFromDocument(ZVNData& current, const ZVNData& merged, Summary* summary = nullptr);
void importBankLoginsFromDocument(ZVNData& current, ZVNData& merged);

// The whole merge; false with `message` (nothing merged) for a protected binder. `summary` (optional)
// tells what came in.
bool importDocument(ZVNData& current, ZVNData& merged, QString* message = nullptr,
                    Summary* summary = nullptr);

} // namespace ZVNBinderMerge

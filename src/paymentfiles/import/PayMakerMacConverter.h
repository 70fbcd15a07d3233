// Turns a PayMaker Mac data package (a folder holding the keyed archives "debitAccounts.data" and
// "payments.data") into own accounts and done payments: each payment of the matching kind, status 12, grouped
// into orders per date and debit account. It adds nothing to a binder: the import does.
//
// One converter serves one import; it may run on a worker thread (it touches no binder and no shared store).
#pragma once

#include "foundation/ImportedValues.h"
#include "foundation/ZVNError.h"
#include "paymentfiles/import/ZVNPayMakerMacImporter.h"

#include <QDateTime>
#include <QList>
#include <atomic>
#include <memory>

class MyAccount;
class Payment;

class PayMakerMacConverter
{
public:
    // Imported order numbers count on from here (the binder's highest), so that they never join its orders.
    void setFirstOrderNumber(qint64 number) { firstOrderNumber_ = number; }
    // The moment taken for payments without a date (now, unless a test sets it).
    void setNow(const QDateTime& now) { now_ = now; }
    // Asks a conversion running on another thread to stop soon; it then fails and makes nothing.
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }

    // False and the error (120: no account, 121: no payment, or the archive's own failure) when the package
    // gives no account or no payment.
    bool convertPayMakerMacFileAtPath(const QString& path, ZVNError* error = nullptr);
    bool convertMyAccountsGetError(ZVNError* error = nullptr);
    bool convertPaymentsGetError(ZVNError* error = nullptr);

    // The local day of the dump's UTC moment ("2020-05-09 22:00:00 +0000"), year-month-day or
    // day.month.year; invalid otherwise, and for years up to 1970.
    static QDateTime dateWithString(const QString& text);

    const QMap<QString, PMMRecord>& pmmMyAccounts() const { return pmmMyAccounts_; }
    void setPmmMyAccounts(const QMap<QString, PMMRecord>& accounts) { pmmMyAccounts_ = accounts; }
    const QList<PMMRecord>& pmmPayments() const { return pmmPayments_; }
    void setPmmPayments(const QList<PMMRecord>& payments) { pmmPayments_ = payments; }
    const QList<std::shared_ptr<MyAccount>>& convertedMyAccounts() const { return convertedMyAccounts_; }
    const QList<std::shared_ptr<Payment>>& convertedPayments() const { return convertedPayments_; }
    // Why an archive of the package could not be read, when one could not.
    const QString& archiveError() const { return archiveError_; }
    // Why payments were left out, one text per payment whose amount or dates could not be read.
    const QStringList& refusals() const { return refusals_; }

private:
    QStringList dumpOf(const QString& path);
    static ImportedDate importedPmmDate(const QString& text);

    QMap<QString, PMMRecord> pmmMyAccounts_;
    QList<PMMRecord> pmmPayments_;
    QList<std::shared_ptr<MyAccount>> convertedMyAccounts_;
    QList<std::shared_ptr<Payment>> convertedPayments_;
    qint64 firstOrderNumber_ = 0;
    QDateTime now_;
    QString archiveError_;
    std::atomic<bool> cancelled_{false};
    QStringList refusals_;
};

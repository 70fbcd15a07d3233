// Turns a UBS Pay data folder into the binder's own objects: own accounts, current payments, done payments
// grouped into orders, beneficiaries and beneficiary groups. It adds nothing to a binder; the import takes
// its results. When the archive names debit accounts the accounts table lacks, the conversion ends with
// status 2 and lists them; the user's matches go into upMyAccountsMappings and parse runs again.
//
// One converter serves one import and is used by one thread at a time (the import's worker while it
// parses, the main thread before and after). It only reads the folder.
#pragma once

#include "paymentfiles/import/UPEntry.h"
#include "platform/Decimal.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

class BenGroup;
class MyAccount;
class Payment;
class UPGroups;
class UPMyAccounts;
class ZVNClearingsManager;

class UBSPayConverter
{
public:
    // Unreadable: a table of the folder exists but cannot be read; nothing is converted then (lastError).
    enum Status { None = 0, Done = 1, AccountsToMatch = 2, Unreadable = 3 };

    explicit UBSPayConverter(const QString& directory);
    ~UBSPayConverter();
    UBSPayConverter(const UBSPayConverter&) = delete;
    UBSPayConverter& operator=(const UBSPayConverter&) = delete;

    // The bank directory for the clearing payments' banks; none leaves their bank fields empty.
    void setClearingsManager(const ZVNClearingsManager* manager) { clearings_ = manager; }
    // The beneficiary names the binder holds already: made-up names continue after the highest of them.
    void setExistingBeneficiaryNames(const QStringList& names);

    int parse();
    int parseDirectory(const QString& directory);

    // Results.
    QList<std::shared_ptr<MyAccount>> myAccounts() const;
    const QList<std::shared_ptr<Payment>>& zvnPayments() const { return zvnPayments_; }
    QList<std::shared_ptr<BenGroup>> zvnBenGroups() const;
    const QMap<QString, QSet<QString>>& zvnGroupNamesDictionary() const { return zvnGroups_; }
    const QMap<QString, std::shared_ptr<Payment>>& beneficiariesByName() const { return beneficiariesByName_; }
    const QHash<QString, std::shared_ptr<UPMyAccount>>& upMyAccountsMappings() const { return mappings_; }
    int lastStatus() const { return lastStatus_; }
    void setLastStatus(int status) { lastStatus_ = status; }
    QString ubsPayDirectory() const { return directory_; }
    QString lastError() const { return lastError_; }
    // Why records were left out, one text per record whose amount or date could not be read.
    const QStringList& refusals() const { return refusals_; }

    // Matching.
    int upMyAccountsToMapCount() const { return int(toMap_.size()); }
    QString upMyAccountNumberToMapAtIndex(int index) const { return toMap_.value(index); }
    int indexOfUpMyAccountToMap(const QString& account) const { return int(toMap_.indexOf(account)); }
    const QStringList& upMyAccountsToMap() const { return toMap_; }
    QList<std::shared_ptr<UPMyAccount>> upMyAccounts() const;
    std::shared_ptr<UPMyAccount> upMyAccountForAccount(const QString& account) const;
    // The user's match of an account text of the archive.
    void setMappingForAccount(const QString& account, std::shared_ptr<UPMyAccount> upAccount);

    // A made-up beneficiary name, "<Beneficiary>-0007".
    QString unnamedBeneficiary();

private:
    int convertUPPaymentsIntoZVNPayments();
    void convertCurrentUPPaymentsIntoZVNPayments();
    void mapUPPayment(const UPPayment& record, const QDateTime& orderDate, qint64 orderNumber);
    std::shared_ptr<UPMyAccount> resolvedAccount(const QString& account);
    // True, with the reason noted, for a record whose amount or date could not be read.
    bool refused(UPPayment& record, const QString& table);

    QString directory_;
    QList<std::shared_ptr<UPPayment>> upPaymentsCurrent_;
    // By calendar day: a read date carries the time of day it was read at, which must not split an order.
    struct DayOrders
    {
        QDateTime orderDate;
        QList<std::shared_ptr<UPPayment>> records;
    };
    std::map<QDate, DayOrders> upPaymentsByOrdersDates_;
    std::unique_ptr<UPMyAccounts> upMyAccounts_;
    std::unique_ptr<UPGroups> upGroups_;
    QMap<QString, QSet<QString>> zvnGroups_;
    QList<std::shared_ptr<Payment>> zvnPayments_;
    QHash<QString, std::shared_ptr<UPMyAccount>> mappings_;
    QStringList toMap_;
    QMap<QString, std::shared_ptr<Payment>> beneficiariesByName_;
    int lastStatus_ = None;
    QString lastError_;
    QStringList refusals_;
    const ZVNClearingsManager* clearings_ = nullptr;
    int unnamedStart_ = 0;
    int unnamedCounter_ = 0;
};

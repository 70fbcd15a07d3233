// Groups the binder's current payments into the batches an export works on: one order per own (debit)
// account and one payment file per e-banking contract and upload choice. The grouping is rebuilt at every
// set-up and never stored; the tables keep the order in which accounts and contracts were first met.
//
// Owned by whoever exports or prints (the orders list, a preview); it refers to the binder's data without
// owning it, so it must not outlive the binder. Main thread only.
#pragma once

#include "model/PaymentsFile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class ZVNData;

class ZVNPaymentsParser
{
public:
    using OrderPtr = std::shared_ptr<PaymentsOrder>;
    using FilePtr = std::shared_ptr<PaymentsFile>;

    // A contract's files: the one not meant for upload and the one for upload, each when present.
    struct ContractFiles
    {
        FilePtr notForUpload;
        FilePtr forUpload;
        const FilePtr& file(bool wantsUpload) const { return wantsUpload ? forUpload : notForUpload; }
        FilePtr& file(bool wantsUpload) { return wantsUpload ? forUpload : notForUpload; }
        bool isEmpty() const { return !notForUpload && !forUpload; }
    };

    ZVNPaymentsParser();
    ~ZVNPaymentsParser();
    ZVNPaymentsParser(const ZVNPaymentsParser&) = delete;
    ZVNPaymentsParser& operator=(const ZVNPaymentsParser&) = delete;

    // Orders of the exportable payments and their files. With `overridesWantsUpload` no order asks for
    // an upload. The running date stamp is kept across set-ups.
    void setupWithZvnDataOverridesWantsUpload(ZVNData* zvnData, bool overridesWantsUpload);
    // Orders of every current payment for printing; payments that cannot be exported yet form one extra
    // order without account and number 0. No files are built.
    void setupWithZVNDataForPrintingOrdersNotDoneYet(ZVNData* zvnData);

    // The exportable current payments (status 2, 5, 8 or 11), and every current payment.
    PaymentList payments() const;
    PaymentList allCurrentPayments() const;

    QVariantList ordersSummary() const;
    QVariantList ordersSummaryForPrinting() const;
    QList<OrderPtr> orders() const;
    QList<OrderPtr> ordersForPrinting() const;
    OrderPtr orderForAccountName(const QString& name) const;
    void removeDataForAccount(const QString& name);

    // Every file: per contract, the one not for upload first, then the one for upload.
    QList<FilePtr> PaymentsFiles() const;
    // Contracts are compared without regard to case; a null contract gives null.
    const ContractFiles* filesDictionaryForTelebankingContract(const QString& contract) const;
    const ContractFiles* paymentsFileForContract(const QString& contract) const;
    FilePtr paymentsFileForContractWantsUpload(const QString& contract, bool wantsUpload) const;
    // Takes the order out of its file; an emptied file goes, and a contract left without files goes too.
    void removeOrderFromFilesDictionary(const OrderPtr& order);
    QList<OrderPtr> ordersWantingDownloadInContract(const QString& contract) const;

    // The next date stamp: the clock's "yyMMddHHmmss" the first time, then the same date part with the
    // last six digits counted up by one.
    QString incrementedDateStamp();

    ZVNData* zvnData() const { return zvnData_; }
    void setZvnData(ZVNData* zvnData) { zvnData_ = zvnData; }
    QString dateStamp() const { return dateStamp_; }
    void setDateStamp(const QString& stamp) { dateStamp_ = stamp; }
    // The binder the payments belong to, named at the top of each order's printed pages. Unset, the binder
    // the main window shows is taken; the caller that holds the binder names it, as the window may have
    // moved on to another one.
    void setDocumentsName(const QString& name) { documentsName_ = name; }
    // Whether this edition can send payment files for the account's bank. Set, an order whose account
    // wants its files sent to a bank it cannot reach goes to a file on disk like any other; unset, the
    // account's wish stands.
    using UploadPossible = std::function<bool(const MyAccount& account)>;
    void setUploadPossible(UploadPossible possible) { uploadPossible_ = std::move(possible); }
    // The accounts of the last grouping whose files are written rather than sent for want of a connection.
    const QStringList& accountsWithoutUploadConnection() const { return accountsWithoutUpload_; }
    // The account names and contract keys in the order the tables list them.
    const QStringList& accountNames() const { return orderKeys_; }
    const QStringList& contractKeys() const { return contractKeys_; }

private:
    void clearTables();
    void parsePaymentsIntoOrdersOverridesWantsUpload(bool overridesWantsUpload);
    void parseCurrentPaymentsIntoOrdersForPrinting();
    void parseOrdersIntoFiles();
    qint64 nextOrderNumber() const;
    OrderPtr newOrder(const QString& key, const std::shared_ptr<MyAccount>& account,
                      const QString& documentsName, qint64 number, bool overridesWantsUpload);
    static QString contractKey(const QString& contract);

    ZVNData* zvnData_ = nullptr;
    QStringList orderKeys_;
    QHash<QString, OrderPtr> ordersByAccountName_;
    QStringList contractKeys_;
    QHash<QString, ContractFiles> filesByContract_;
    QString dateStamp_;
    QString documentsName_;
    UploadPossible uploadPossible_;
    QStringList accountsWithoutUpload_;
};

// One pain.001 file of an export: the orders that share an e-banking contract and an upload wish, the file
// name fixed by the first order, the folder it goes to and its XML text from the pain.001 writer. Built
// afresh by the export for each export; it owns its orders. Writing is atomic and reports its outcome, and
// only a completely written file lets its orders be finalised.
#pragma once

#include "model/PaymentsOrder.h"

#include <QDateTime>

class PaymentsFile
{
public:
    PaymentsFile() = default;
    PaymentsFile(const PaymentsFile&) = delete;
    PaymentsFile& operator=(const PaymentsFile&) = delete;

    // Appends the order (null is ignored); the first order fixes the file's name, and every order takes it.
    void addOrder(const std::shared_ptr<PaymentsOrder>& order);
    void removeOrder(const std::shared_ptr<PaymentsOrder>& order);
    bool hasOrders() const { return !orders_.isEmpty(); }
    const QList<std::shared_ptr<PaymentsOrder>>& orders() const { return orders_; }

    // "A-<stamp>-<short bank name><type>", or for UBS "A<compact time stamp>-<short bank name><type>". The
    // short bank name is the user's text, kept to one path component. Hands the stamp on as the last one.
    QString fileNameWithOrder(const PaymentsOrder& order) const;
    static QString ubsFileNameWithFileExtensionBankNameShort(const QString& extension,
                                                             const QString& bankNameShort);

    // The export folder; unless it is the Desktop, its sub-folder for the first order's bank and contract.
    QString fileDirectoryPath() const;
    // "<SHORT BANK NAME>-<contract>" or "<SHORT BANK NAME>", as one path component; "" without orders.
    QString myTelebankingContractDirectoryName() const;
    QString fileString(QString* error = nullptr) const { return iso200022String(error); }
    // The pain.001 text of all the file's payments, or a null text with the reason.
    QString iso200022String(QString* error = nullptr) const;

    // Writes the text atomically into the folder: true only when the whole file is in place. A failure
    // (no text, no folder, a write that did not complete) leaves any earlier file of that name as it was
    // and gives the reason.
    bool writePaymentsFile(QString* error = nullptr) const;
    // Writes the file and, only when that succeeded, finalises every order in it.
    bool writePaymentsFileAndFinalizeOrders(QString* error = nullptr);
    static bool createDirectoryWithPath(const QString& path, QString* error = nullptr);

    static QString adviceTypeForCode(int code);
    QString adviceTypes() const;
    QString orderNames() const;
    QString bank() const;
    PaymentList allPaymentsForPaymentsFile() const;
    QStringList myAccounts() const;

    // Date stamps: the first of an export is the time as "yyMMddHHmmss"; each next one keeps the first six
    // characters and counts the rest up by one, written to six digits.
    static QString firstDateStamp(const QDateTime& now);
    static QString nextDateStamp(const QString& previous);

    QString dateStamp() const { return dateStamp_; }
    void setDateStamp(const QString& value) { dateStamp_ = value; }
    QString fileName() const { return fileName_; }
    void setFileName(const QString& value) { fileName_ = value; }
    bool wantsUpload() const { return wantsUpload_; }
    void setWantsUpload(bool value) { wantsUpload_ = value; }

private:
    QList<std::shared_ptr<PaymentsOrder>> orders_;
    QString dateStamp_;
    QString fileName_;
    bool wantsUpload_ = false;
};

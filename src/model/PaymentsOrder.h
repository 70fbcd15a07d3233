// One batch of payments debited from one own account, built afresh by the export for each export or print:
// its total in cents, its number in the binder, the file it went into and the folder that receives it.
// Orders are never stored; they hold their payments (owned by the binder) and refer to their account and
// the binder's data without owning them, so they must not outlive the binder. finalizeExport stamps the
// order's number, the date and the exported status into every payment once the order's file is written.
#pragma once

#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/Decimal.h"

#include <QDateTime>
#include <optional>

class BinderData;

class PaymentsOrder
{
public:
    PaymentsOrder() = default;
    PaymentsOrder(const PaymentsOrder&) = delete;
    PaymentsOrder& operator=(const PaymentsOrder&) = delete;

    // An order for printing payments that cannot be exported yet has no account and number 0.
    void setUpWithMyAccountZvnDataCurrentDocumentsNameOrderNumberOverridesWantsUpload(
        const std::shared_ptr<MyAccount>& account, BinderData* zvnData, const QString& documentsName,
        qint64 orderNumber, bool overridesWantsUpload);

    // Appends the payment (null is ignored); a payment without date is dated now. Its amount in whole cents
    // is added to the total.
    void addPayment(const std::shared_ptr<Payment>& payment);
    int numberOfPayments() const { return int(payments_.size()); }

    // --- The debit account ---
    QString myAccountName() const;
    QString myAccount() const;
    QString myIBAN() const;
    QString myAccountForBankConnection() const;
    QString myType() const;
    QString myClearing() const;
    QString myBankNameShortUserDefined() const;
    QString myBank() const;
    QString myTelebankingContract() const;
    void setMyAccountName(const QString& value);
    void setMyAccount(const QString& value);
    void setMyIBAN(const QString& value);
    void setMyAccountForBankConnection(const QString& value);
    void setMyType(const QString& value);
    void setMyClearing(const QString& value);
    void setMyBankNameShortUserDefined(const QString& value);
    void setMyTelebankingContract(const QString& value);
    // Asked of the account of the order's account name in the binder data, not of the referenced object.
    bool wantsUpload() const;
    bool wantsDownload() const;
    bool isBusinessAccount() const;

    void setIsSalaryForMyAccount(const MyAccount* account);
    QVariantMap paymentsSummary();
    QVariantMap paymentsSummaryForPrinting() const;
    QString orderName() const;
    QString ordersYear() const;

    // --- PDF of the order ---
    QString pdfOrderFileName() const;
    QString pdfOrderFileName(const QDateTime& now) const;
    QString pdfOrderTitle() const;
    QString fullPathForOrderAsPdf() const;
    bool writeOrderAsPdf(QString* error = nullptr) const;
    // The same list as a PDF document in memory, for the preview windows; empty, with the reason, when the
    // print controller cannot make it.
    QByteArray orderAsPdfDocument(QString* error = nullptr) const;

    // Once the order's file was written completely or sent: every payment gets the order's number, one
    // date-time and the status 12 (exported), the binder's indexes are told, then the button bars are
    // refreshed and the accounting export runs. The whole of it runs on the main thread: called from
    // another thread it is handed there and waited for (so the caller must not hold the main thread
    // blocked on itself meanwhile). Answers YES.
    bool finalizeExport();
    void updateButtonBars() const;
    void exportAccountingData() const;

    static QString orderNameAsInInterfaceWithMyAccountNameOrderNumberOrderDate(const QString& name,
                                                                               qint64 orderNumber,
                                                                               const QDateTime& date);
    static QString printTitleWithMyAccountNameOrderNumberOrderDate(const QString& name, qint64 orderNumber,
                                                                   const QDateTime& date);
    static QString printTitleWithMyAccountNameOrderDate(const QString& name, const QDateTime& date);

    // --- Plain accessors ---
    std::optional<qint64> paymentsOrderNumber() const { return paymentsOrderNumber_; }
    void setPaymentsOrderNumber(const std::optional<qint64>& value) { paymentsOrderNumber_ = value; }
    // The sum of the payments' whole cents.
    Decimal totalPayments() const { return totalPayments_; }
    void setTotalPayments(const Decimal& value) { totalPayments_ = value; }
    std::shared_ptr<MyAccount> aMyAccount() const { return aMyAccount_; }
    BinderData* zvnData() const { return zvnData_; }
    QString documentsName() const { return documentsName_; }
    void setDocumentsName(const QString& value) { documentsName_ = value; }
    QString fileName() const { return fileName_; }
    void setFileName(const QString& value) { fileName_ = value; }
    const PaymentList& payments() const { return payments_; }
    QString exportDirectory() const { return exportDirectory_; }
    void setExportDirectory(const QString& value) { exportDirectory_ = value; }
    bool hasSalary() const { return hasSalary_; }
    int pain001AdviceType() const { return pain001AdviceType_; }
    void setPain001AdviceType(int value) { pain001AdviceType_ = value; }
    bool wantsPain001ExpressHandling() const { return wantsPain001ExpressHandling_; }
    void setWantsPain001ExpressHandling(bool value) { wantsPain001ExpressHandling_ = value; }
    bool wantsPain001BatchBooking() const { return wantsPain001BatchBooking_; }
    void setWantsPain001BatchBooking(bool value) { wantsPain001BatchBooking_ = value; }
    bool overridesWantsUpload() const { return overridesWantsUpload_; }
    void setOverridesWantsUpload(bool value) { overridesWantsUpload_ = value; }

private:
    std::shared_ptr<MyAccount> accountInBinder() const;
    void finalizeExportOnMainThread();

    std::optional<qint64> paymentsOrderNumber_;
    Decimal totalPayments_;
    // Held for the export's duration so that the order never answers for a vanished account.
    std::shared_ptr<MyAccount> aMyAccount_;
    QString documentsName_;
    QString fileName_;
    PaymentList payments_;
    BinderData* zvnData_ = nullptr;
    QString exportDirectory_;
    bool hasSalary_ = false;
    int pain001AdviceType_ = 0;
    bool wantsPain001ExpressHandling_ = false;
    bool wantsPain001BatchBooking_ = false;
    bool overridesWantsUpload_ = false;
};

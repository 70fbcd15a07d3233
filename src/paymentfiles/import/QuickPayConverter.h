// Turns a QuickPay export folder (an accounts file and a payments file, told apart by their root elements)
// into own accounts and payments: one order per DTA date, own accounts made for debit accounts the accounts
// file lacks. Payments without a conversion are kept, each as its element copied whole, and written to a
// rejects file in the desktop folder under a name no earlier file bears.
//
// One converter serves one import and may run on a worker thread: it reads the folder and the clearing
// directory (made on the main thread beforehand) and touches no binder.
#pragma once

#include "foundation/ImportedValues.h"
#include "platform/XmlDocument.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class MyAccount;
class Payment;
class ZVNClearingsManager;

class QuickPayConverter
{
public:
    explicit QuickPayConverter(const QString& directoryPath);
    ~QuickPayConverter();
    QuickPayConverter(const QuickPayConverter&) = delete;
    QuickPayConverter& operator=(const QuickPayConverter&) = delete;

    // The directory for the bank fields of clearing payments; none leaves them empty.
    void setClearingsManager(const ZVNClearingsManager* manager) { clearings_ = manager; }
    // Where the rejects file goes (the desktop unless a test says otherwise).
    void setRejectsFolder(const QString& folder) { rejectsFolder_ = folder; }
    // Imported order numbers count on from here (the binder's highest), so that they never join its orders.
    void setFirstOrderNumber(qint64 number) { firstOrderNumber_ = number; }

    // True when both files were found and read; false with the message otherwise (nothing converted). A
    // payments file that breaks off or turns malformed part way is refused whole, the message naming the
    // payment where it broke, so an import never stops silently half way.
    bool parseGetErrorMessage(QString* message);

    // The accounts of the accounts file, then those added for payments.
    QList<std::shared_ptr<MyAccount>> zvnMyAccounts() const;
    // Every converted payment, date after date; the n-th DTA date is order n (after the first number).
    QList<std::shared_ptr<Payment>> zvnPayments() const;
    // How many payments were rejected, and the file they were written to (empty when none or not written).
    int rejectedCount() const { return int(rejected_.size()); }
    const QString& rejectsFilePath() const { return rejectsFilePath_; }
    const QString& rejectsError() const { return rejectsError_; }
    // Why rejected payments were refused, one text per payment whose amount or date could not be read.
    const QStringList& refusals() const { return refusals_; }

    // One Payment element (as a small document) as a payment; null when it is rejected.
    std::shared_ptr<Payment> paymentInXMLDocument(const XmlDocument& document);
    bool myAccountNameIsDefined(const QString& name) const;
    bool myAccountNumberExistsGetMyAccountName(const QString& number, QString* name) const;
    // A "dd.MM.yyyy" date; the far past for any other text.
    static QDateTime dateWithString(const QString& text);
    static QString communicationsWithLine1Line2Line3Line4(const QString& line1, const QString& line2,
                                                          const QString& line3, const QString& line4);
    static QString zipCityWithZipCity(const QString& zip, const QString& city);
    static QString zipInPmtHolderAddressL4GetCity(const QString& line, QString* city);
    static QString ibanWithAccount(const QString& account);

private:
    void parseAccounts();
    // Empty when the whole file was read, else where and why it broke (nothing is kept then).
    QString parsePayments();
    void writeRejects();
    static ImportedDate importedQuickPayDate(const QString& text);

    QString directoryPath_;
    const ZVNClearingsManager* clearings_ = nullptr;
    QString rejectsFolder_;
    qint64 firstOrderNumber_ = 0;
    QString paymentsPath_;
    std::optional<XmlDocument> myAccountsXmlDocument_;
    QMap<QDate, QList<std::shared_ptr<Payment>>> zvnPaymentsByOrderDates_;
    QList<std::shared_ptr<MyAccount>> zvnMyAccounts_;
    QMap<QString, std::shared_ptr<MyAccount>> addedMyAccounts_;
    QList<QString> addedOrder_;
    QList<QByteArray> rejected_;
    QStringList refusals_;
    // The amount or date that refused the last payment given to paymentInXMLDocument.
    struct Refusal
    {
        ImportedValueFault fault = ImportedValueFault::None;
        QString field;
        QString text;
    };
    Refusal lastRefusal_;
    QString rejectsFilePath_;
    QString rejectsError_;
};

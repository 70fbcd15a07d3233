#include "model/PaymentsOrder.h"

#include "foundation/AppPreferencesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNDebugLogManager.h"
#include "model/BinderData.h"
#include "model/ExportServices.h"
#include "model/ValueDefaults.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QDir>

namespace {

constexpr int exportedStatus = 12;

QVariant variantOf(const std::optional<qint64>& value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant variantOf(const std::optional<int>& value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant variantOf(const QDateTime& value)
{
    return value.isValid() ? QVariant(value) : QVariant();
}

using ValueDefaults::orEmpty;

} // namespace

void PaymentsOrder::setUpWithMyAccountZvnDataCurrentDocumentsNameOrderNumberOverridesWantsUpload(
    const std::shared_ptr<MyAccount>& account, BinderData* zvnData, const QString& documentsName,
    qint64 orderNumber, bool overridesWantsUpload)
{
    aMyAccount_ = account;
    zvnData_ = zvnData;
    documentsName_ = documentsName;
    paymentsOrderNumber_ = orderNumber;
    overridesWantsUpload_ = overridesWantsUpload;
}

void PaymentsOrder::addPayment(const std::shared_ptr<Payment>& payment)
{
    if (!payment)
        return;
    if (!payment->date().isValid())
        payment->setDate(QDateTime::currentDateTime());
    totalPayments_ = totalPayments_ + payment->amountAsDecimal();
    payments_.append(payment);
}

// --- The debit account ------------------------------------------------------------------------------------

#define ZVN_ORDER_FORWARD(getter, setter)                                                                    \
    QString PaymentsOrder::getter() const                                                                    \
    {                                                                                                        \
        const std::shared_ptr<MyAccount> account = aMyAccount();                                             \
        return account ? account->getter() : QString();                                                      \
    }                                                                                                        \
    void PaymentsOrder::setter(const QString& value)                                                         \
    {                                                                                                        \
        if (const std::shared_ptr<MyAccount> account = aMyAccount())                                         \
            account->setter(value);                                                                          \
    }

ZVN_ORDER_FORWARD(myAccountName, setMyAccountName)
ZVN_ORDER_FORWARD(myAccount, setMyAccount)
ZVN_ORDER_FORWARD(myIBAN, setMyIBAN)
ZVN_ORDER_FORWARD(myAccountForBankConnection, setMyAccountForBankConnection)
ZVN_ORDER_FORWARD(myType, setMyType)
ZVN_ORDER_FORWARD(myClearing, setMyClearing)
ZVN_ORDER_FORWARD(myBankNameShortUserDefined, setMyBankNameShortUserDefined)
ZVN_ORDER_FORWARD(myTelebankingContract, setMyTelebankingContract)
#undef ZVN_ORDER_FORWARD

QString PaymentsOrder::myBank() const
{
    const std::shared_ptr<MyAccount> account = aMyAccount();
    return account ? account->myBank() : QString();
}

std::shared_ptr<MyAccount> PaymentsOrder::accountInBinder() const
{
    return zvnData_ ? zvnData_->myAccountWithName(myAccountName()) : nullptr;
}

bool PaymentsOrder::wantsUpload() const
{
    if (overridesWantsUpload_)
        return false;
    const std::shared_ptr<MyAccount> account = accountInBinder();
    return account && account->wantsUpload();
}

bool PaymentsOrder::wantsDownload() const
{
    const std::shared_ptr<MyAccount> account = accountInBinder();
    return account && account->wantsDownload();
}

bool PaymentsOrder::isBusinessAccount() const
{
    const std::shared_ptr<MyAccount> account = accountInBinder();
    return account && account->isBusinessAccount();
}

// --- Summaries and names ----------------------------------------------------------------------------------

void PaymentsOrder::setIsSalaryForMyAccount(const MyAccount* account)
{
    const bool iso = account && account->wantsISO20022();
    if (!iso) {
        hasSalary_ = false;
        return;
    }
    for (const std::shared_ptr<Payment>& payment : payments_) {
        if (payment->isSalary()) {
            hasSalary_ = true;
            return;
        }
    }
}

QVariantMap PaymentsOrder::paymentsSummary()
{
    const std::shared_ptr<MyAccount> account = aMyAccount();
    setIsSalaryForMyAccount(account.get());
    const QString iban = myIBAN();
    QVariantMap summary;
    summary.insert(QStringLiteral("orderName"), orEmpty(orderName()));
    summary.insert(QStringLiteral("pain001FileName"), orEmpty(fileName_));
    summary.insert(QStringLiteral("myAccount"), orEmpty(myAccount()));
    summary.insert(QStringLiteral("myIBAN"), orEmpty(iban));
    summary.insert(QStringLiteral("myAccountForBankConnection"), orEmpty(myAccountForBankConnection()));
    summary.insert(QStringLiteral("numberOfPayments"), numberOfPayments());
    summary.insert(QStringLiteral("orderNumber"), paymentsOrderNumber_.value_or(0));
    summary.insert(QStringLiteral("myAccountName"), orEmpty(myAccountName()));
    summary.insert(QStringLiteral("myTelebankingContract"), orEmpty(myTelebankingContract()));
    summary.insert(QStringLiteral("myClearing"), orEmpty(myClearing()));
    summary.insert(QStringLiteral("orderTotal"), QVariant::fromValue(totalPayments_));
    summary.insert(QStringLiteral("wantsUpload"), wantsUpload());
    summary.insert(QStringLiteral("isBusinessAccount"), isBusinessAccount());
    summary.insert(QStringLiteral("hasSalary"), hasSalary_);
    summary.insert(QStringLiteral("wantsPain001ExpressHandling"), false);
    summary.insert(QStringLiteral("wantsPain001BatchBooking"),
                   AppPreferencesProvider::current().wantsBatchBookingForIban(iban));
    summary.insert(QStringLiteral("pain001AdviceType"), account ? account->pain001AdviceType() : 0);
    return summary;
}

QVariantMap PaymentsOrder::paymentsSummaryForPrinting() const
{
    const QString name = aMyAccount()
                             ? myAccountName()
                             : localizedMiscString(QStringLiteral("notValidatedPaymentsTitelForPrint"));
    return {{QStringLiteral("myAccountName"), name}};
}

QString PaymentsOrder::orderName() const
{
    return orderNameAsInInterfaceWithMyAccountNameOrderNumberOrderDate(
        myAccountName(), paymentsOrderNumber_.value_or(0), QDateTime::currentDateTime());
}

QString PaymentsOrder::ordersYear() const
{
    return QString::number(QDate::currentDate().year());
}

QString PaymentsOrder::orderNameAsInInterfaceWithMyAccountNameOrderNumberOrderDate(const QString& name,
                                                                                   qint64 orderNumber,
                                                                                   const QDateTime& date)
{
    if (ExportServices::current().wantsOrderNumbersShownInDrawer())
        return QStringLiteral("%1 | %2 %3").arg(QString::number(orderNumber), dottedDateString(date), name);
    return QStringLiteral("%1 %2").arg(dottedDateString(date), name);
}

QString PaymentsOrder::printTitleWithMyAccountNameOrderNumberOrderDate(const QString& name,
                                                                       qint64 orderNumber,
                                                                       const QDateTime& date)
{
    return localizedMiscString(QStringLiteral("orderForSummary"))
        .arg(name, QString::number(orderNumber), dottedDateString(date));
}

QString PaymentsOrder::printTitleWithMyAccountNameOrderDate(const QString& name, const QDateTime& date)
{
    return localizedMiscString(QStringLiteral("orderForSummaryNoNumber")).arg(name, dottedDateString(date));
}

// --- PDF --------------------------------------------------------------------------------------------------

QString PaymentsOrder::pdfOrderFileName() const
{
    return pdfOrderFileName(QDateTime::currentDateTime());
}

QString PaymentsOrder::pdfOrderFileName(const QDateTime& now) const
{
    // The account name is the user's text: kept to one path component.
    return pathSavyString(
        QStringLiteral("%1 - %2 - %3")
            .arg(dottedDateString(now), QString::number(paymentsOrderNumber_.value_or(0)), myAccountName()));
}

QString PaymentsOrder::pdfOrderTitle() const
{
    return QStringLiteral("%1 | %2 | %3")
        .arg(todayDottedString(), QString::number(paymentsOrderNumber_.value_or(0)), myAccountName());
}

QString PaymentsOrder::fullPathForOrderAsPdf() const
{
    return stringByExpandingTildeInPath(
        QDir(exportDirectory_).filePath(pdfOrderFileName() + QStringLiteral(".pdf")));
}

bool PaymentsOrder::writeOrderAsPdf(QString* error) const
{
    const QString path = fullPathForOrderAsPdf();
    const bool written =
        ExportServices::current().writePaymentsAsPdf(payments_, documentsName_, pdfOrderTitle(), path, error);
    ExportServices::current().noteFileSystemChanged(path);
    return written;
}

QByteArray PaymentsOrder::orderAsPdfDocument(QString* error) const
{
    ZVNDebugLogManager& log = ZVNDebugLogManager::sharedDebugLogManager();
    log.addToFileLog(QStringLiteral("01 orderAsPdfDocument"), this);
    const ExportServices& printing = ExportServices::current();
    log.addToFileLog(QStringLiteral("02 orderAsPdfDocument"), this);
    QByteArray document = printing.paymentsAsPdfDocument(payments_, documentsName_, pdfOrderTitle(), error);
    log.addToFileLog(QStringLiteral("03 orderAsPdfDocument"), this);
    return document;
}

// --- Finalising -------------------------------------------------------------------------------------------

bool PaymentsOrder::finalizeExport()
{
    // Payments belong to the main thread; a bank connector finishing on its own thread must not touch them.
    // Without an application there is no main thread to hand the work to, and nothing else to race with.
    if (MainThread::isMainThread() || !QCoreApplication::instance())
        finalizeExportOnMainThread();
    else
        MainThread::runAndWait([this] { finalizeExportOnMainThread(); });
    return true;
}

void PaymentsOrder::finalizeExportOnMainThread()
{
    const std::optional<qint64> number = paymentsOrderNumber_;
    const QDateTime now = QDateTime::currentDateTime();
    for (const std::shared_ptr<Payment>& payment : payments_) {
        const QString oldMonth = payment->ordersMonth();
        const QString oldYear = payment->ordersYear();
        if (zvnData_) {
            zvnData_->indexPaymentWithOldValueAndNewValueForAttribute(
                payment, variantOf(payment->orderDate()), QVariant(now), QStringLiteral("orderDate"));
            zvnData_->indexPaymentWithOldValueAndNewValueForAttribute(
                payment, variantOf(payment->orderNumber()), variantOf(number), QStringLiteral("orderNumber"));
            zvnData_->indexPaymentWithOldValueAndNewValueForAttribute(
                payment, variantOf(payment->status()), QVariant(exportedStatus), QStringLiteral("status"));
        }
        payment->setOrderDate(now);
        payment->setOrderNumber(number);
        payment->setStatus(exportedStatus);
        if (zvnData_) {
            zvnData_->indexPaymentWithOldValueAndNewValueForAttribute(
                payment, oldMonth, payment->ordersMonth(), QStringLiteral("ordersMonth"));
            zvnData_->indexPaymentWithOldValueAndNewValueForAttribute(payment, oldYear, payment->ordersYear(),
                                                                      QStringLiteral("ordersYear"));
            zvnData_->addPaymentToYearsAndCurrenciesIndex(payment);
        }
    }
    updateButtonBars();
    exportAccountingData();
}

void PaymentsOrder::updateButtonBars() const
{
    ExportServices::current().updateButtonBars();
}

void PaymentsOrder::exportAccountingData() const
{
    ExportServices::current().exportAccountingData(payments_);
}

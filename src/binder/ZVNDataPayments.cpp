// The binder's payments and orders: adding, replacing, removing and debiting payments, order numbers and the
// cancelling of an order, and the questions asked of the binder's own accounts for downloads.
#include "binder/ZVNData.h"

#include "binder/ZVNDocPrefs.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/AllPayments.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentBP.h"
#include "platform/NotificationCenter.h"
#include "rules/CheckSum.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString zvnDataPaymentsMyAccountName = QStringLiteral("myAccountName");

int zvnDataPaymentsAttribute(const QString& name)
{
    return PaymentAttributeIndex::attributeNumber(name);
}

} // namespace

// --- Adding, replacing, removing ---------------------------------------------------------------------------

void ZVNData::addPayment(const std::shared_ptr<Payment>& payment)
{
    if (!payment)
        return;
    // For this kind of payment, a beneficiary account that fails the check is blanked. It has to
    // happen before the payment is filed, or the index would hold it under the rejected account.
    if (dynamic_cast<const PaymentBP*>(payment.get())) {
        const QString account = payment->storedBenAccount();
        if (!account.isEmpty() && !CheckSum::checkPAWithRef(account))
            payment->setBenAccount(QStringLiteral(""));
    }
    // A payment belongs both in the list and in the index; the questions by order, year or account
    // below go through the index and would miss one that was only listed.
    allPayments_.append(payment);
    indexPaymentForAllAttributes(payment);
}

bool ZVNData::addPaymentAtIndex(const std::shared_ptr<Payment>& payment, qsizetype position)
{
    // The position must be that of an existing payment: with three payments 0 to 2 are accepted
    // and 3 is refused. Adding at the end, or to an empty binder, is the task of addPayment.
    if (!payment || position < 0 || position >= allPayments_.size()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("aPayment is nil or [allPayments count] <= anIndex"), "-[ZVNData addPayment:atIndex:]");
        return false;
    }
    allPayments_.insert(position, payment);
    indexPaymentForAllAttributesAtIndex(payment, position);
    return true;
}

// Unlike addPayment this does not check the beneficiary account, so the payment is filed with the
// account it came with.
void ZVNData::newOpticalPayment(const std::shared_ptr<Payment>& payment)
{
    if (!payment)
        return;
    allPayments_.append(payment);
    indexPaymentForAllAttributes(payment);
}

// If no payment can be made for the class name, null is returned and the binder stays unchanged.
std::shared_ptr<Payment> ZVNData::paymentInData(const QString& className)
{
    auto payment = AllPayments::newPaymentOfClass(className);
    if (!payment)
        return nullptr;
    allPayments_.append(payment);
    indexPaymentForAllAttributes(payment);
    return payment;
}

void ZVNData::replacePaymentWithPayment(const std::shared_ptr<Payment>& old,
                                        const std::shared_ptr<Payment>& replacement)
{
    if (!old || !replacement) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("aPayment | anotherPayment is nil"), "-[ZVNData replacePayment:withPayment:]");
        return;
    }
    // Without this return a payment replaced by itself would be inserted a second time and then
    // removed altogether by deletePayment.
    if (old == replacement)
        return;
    // The replacement goes in just before the old payment and takes its place once that one is
    // deleted. Replacing B by X in A, B, C gives A, X, B, C and then A, X, C. If the old payment
    // is not listed, the replacement goes to the end.
    const qsizetype at = allPayments_.indexOf(old);
    if (at >= 0)
        allPayments_.insert(at, replacement);
    else
        allPayments_.append(replacement);
    indexPaymentForAllAttributes(replacement);
    deletePayment(old);
}

void ZVNData::deletePayment(const std::shared_ptr<Payment>& payment)
{
    if (!payment)
        return;
    // The payment must leave the indexes as well as the list, or searches would still return it.
    // removeAll also covers a payment that is listed more than once.
    removePaymentFromIndexes(payment);
    allPayments_.removeAll(payment);
}

// --- Debiting ---------------------------------------------------------------------------------------------

void ZVNData::debitPaymentsWithAccount(const PaymentList& payments, const QString& myAccountName)
{
    // A null name means that the debit is to be removed. An empty name that is not null goes on to
    // the debiting below.
    if (myAccountName.isNull()) {
        doNotDebitPayments(payments);
        return;
    }
    for (const auto& payment : payments)
        debitAPaymentWithAccount(payment, myAccountName);
}

void ZVNData::debitAPaymentWithAccount(const std::shared_ptr<Payment>& payment, const QString& myAccountName)
{
    if (!payment)
        return;
    fillDebitFieldsOfPayment(*payment, myAccountName);
    // The debit fields came from the account: the payment is found under its name and IBAN at once.
    refilePayment(payment);
}

void ZVNData::fillDebitFieldsOfPayment(Payment& payment, const QString& myAccountName) const
{
    // This binder's own account, not the one of that name in whichever binder is current: a binder that
    // is being read, merged or prepared in the background debits from its own accounts.
    const auto account = myAccountWithName(myAccountName);
    // Without an own account of this name the payment is debited by the name alone, and this
    // method sets neither the IBAN nor the status.
    if (!account) {
        payment.debitPaymentWithMyAccountNamed(myAccountName);
        return;
    }
    payment.debitPaymentWithMyAccount(account.get());
    payment.setMyIBAN(account->myIBAN());
    // The status comes last, so that it is worked out with the debit fields and the IBAN already
    // in place.
    payment.updateStatus();
}

void ZVNData::doNotDebitPayments(const PaymentList& payments)
{
    for (const auto& payment : payments)
        doNotDebitAPayment(payment);
}

void ZVNData::doNotDebitAPayment(const std::shared_ptr<Payment>& payment)
{
    if (!payment)
        return;
    payment->doNotDebitPayment();
    refilePayment(payment);
    // With the last debited account forgotten, automaticDebitMyAccountName falls back to the
    // single active account, if there is one.
    docPrefs_->setLastDebitedMyAccount(QString());
}

// --- Orders -----------------------------------------------------------------------------------------------

void ZVNData::repareOrderNumbers()
{
    // The index keys every order number as a number: there is nothing else to remove.
}

// The result is empty when no order number has payments, which a caller must tell apart from a
// number.
std::optional<qint64> ZVNData::highestOrderNumber()
{
    repareOrderNumbers();
    std::optional<qint64> highest;
    const int attribute = PaymentAttributeIndex::orderNumberAttribute();
    for (const QVariant& value : index_.values(attribute)) {
        // A number whose payments have all gone does not count, so a cancelled order does not hold
        // the highest number.
        if (index_.payments(attribute, value).isEmpty())
            continue;
        const auto key = PaymentAttributeIndex::keyForValue(value);
        // Keys that are not numbers have no order number to compare and are passed over.
        if (key.type != PaymentAttributeIndex::Key::Number)
            continue;
        if (!highest || key.number > *highest)
            highest = key.number;
    }
    return highest;
}

// The text may be any form of the account; it is resolved to the account's name, under which the
// order numbers are kept.
std::optional<qint64> ZVNData::lastOrderNumberForAccount(const QString& representation) const
{
    const QString name = myAccountNameWithAnyAccountRepresentation(representation);
    const auto numbers = orderNumbersByMyAccountName_.value(name);
    // The null test is needed as well: a null string equals an empty one as a key, so numbers
    // filed under an empty name could otherwise answer for an unknown account. The emptiness test
    // ensures that max_element below has an element to return.
    if (name.isNull() || numbers.isEmpty())
        return std::nullopt;
    return *std::max_element(numbers.cbegin(), numbers.cend());
}

// The number -1 stands for all done payments, and their list is returned even when it is empty.
// For other numbers an empty order gives no value, so callers that may pass -1 test for both.
std::optional<PaymentList> ZVNData::paymentsInOrder(qint64 orderNumber) const
{
    if (orderNumber == -1)
        return donePaymentsArray();
    const PaymentList& list = index_.payments(PaymentAttributeIndex::orderNumberAttribute(), orderNumber);
    if (list.isEmpty())
        return std::nullopt;
    return list;
}

std::optional<QVariantMap> ZVNData::orderInfoForOrderNumber(qint64 orderNumber) const
{
    const auto payments = paymentsInOrder(orderNumber);
    if (!payments || payments->isEmpty())
        return std::nullopt;
    // The last payment speaks for the whole order. A null field leaves its key out of the map,
    // while an empty one that is not null is still entered.
    const auto& last = payments->last();
    QVariantMap info;
    if (!last->ordersYear().isNull())
        info.insert(QStringLiteral("year"), last->ordersYear());
    if (!last->ordersQuarter().isNull())
        info.insert(QStringLiteral("quarter"), last->ordersQuarter());
    if (!last->myAccount().isNull())
        info.insert(QStringLiteral("account"), last->myAccount());
    return info;
}

bool ZVNData::forOrderNumber(qint64 orderNumber, OrderSummary* summary) const
{
    OrderSummary found;
    // The done payments as a whole are not a single order, so -1 counts as unknown here, although
    // paymentsInOrder accepts it.
    const auto payments = orderNumber == -1 ? std::nullopt : paymentsInOrder(orderNumber);
    const bool known = payments && !payments->isEmpty();
    if (known) {
        const auto& last = payments->last();
        // An empty field is shown as "all", whereas orderInfoForOrderNumber works with missing
        // keys.
        const auto orAll = [](const QString& text) { return text.isEmpty() ? QStringLiteral("all") : text; };
        found.account = orAll(last->myIBAN());
        found.year = orAll(last->ordersYear());
        found.quarter = orAll(last->ordersQuarter());
    }
    // The summary is written for an unknown order too, so the caller finds default values there
    // and nothing left from an earlier call.
    if (summary)
        *summary = found;
    return known;
}

PaymentList ZVNData::paymentsForOrdersYear(const QString& year) const
{
    PaymentList payments;
    // "all" is tested separately because it does not convert to a number. "2021" selects one year,
    // and other text that is no number gives an empty list.
    const bool all = year == QLatin1String("all");
    bool ok = false;
    const int wanted = year.toInt(&ok);
    if (!all && !ok)
        return payments;
    const int attribute = zvnDataPaymentsAttribute(QStringLiteral("orderDate"));
    for (const QVariant& value : index_.values(attribute)) {
        if (value.typeId() != QMetaType::QDateTime)
            continue;
        const QDateTime date = value.toDateTime();
        // An invalid date belongs to no year and is left out even when all years are wanted.
        if (!date.isValid() || (!all && date.date().year() != wanted))
            continue;
        // The payments come grouped by order date as the index lists its values, not in the order
        // of the binder's list.
        payments.append(index_.payments(attribute, value));
    }
    return payments;
}

void ZVNData::removeFromIndexOrderWithNumber(qint64 orderNumber)
{
    // The payments stay in the binder and in the other lists; they stand under no order number until they
    // are filed again (cancelling an order files them anew at once).
    const int attribute = PaymentAttributeIndex::orderNumberAttribute();
    // The members are copied first, because each removal changes the list in the index that the
    // loop would otherwise be walking.
    const PaymentList members = index_.payments(attribute, orderNumber);
    for (const auto& payment : members)
        index_.remove(PaymentAttributeIndex::addressOf(payment.get()), attribute);
}

void ZVNData::deleteOrderWithNumber(qint64 orderNumber)
{
    // Zero and negative numbers are no orders. Without this guard -1 would fetch all done
    // payments, and every one of them would be reset.
    if (orderNumber <= 0)
        return;
    const auto order = paymentsInOrder(orderNumber);
    // This is a copy of its own, since refiling the payments below takes them out of the order in
    // the index.
    const PaymentList payments = order.value_or(PaymentList());
    if (!payments.isEmpty()) {
        // The identifier must be read before the reset below clears it. That of the last payment
        // names the file for the whole order.
        const QString msgId = payments.last()->msgId();
        // An identifier read from a bank's status report names a file only when it cannot leave the folder.
        if (isPlainFileName(msgId)) {
            const QString path = QDir(temporaryPaymentsUploadsFolderPath()).filePath(msgId);
            if (QFileInfo(path).isFile())
                QFile::remove(path);
        }
    }
    for (const auto& payment : payments) {
        payment->resetPastedPaymentButDates();
        // Every attribute that moved is filed anew, not only the order's: the identifiers and the debit
        // account were cleared too, and a status report must not reach a current payment under a former
        // identifier. The order's payments join the end of the current list.
        refilePayment(payment);
    }
    // Both notices go out once, after the whole order has been refiled, and also when the number
    // had no payments.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ZVNGraphDataShouldBeResetNotification"));
    center.post(QStringLiteral("ZVNCurrentPaymentsTableViewShouldReloadDataNotification"));
}

void ZVNData::deleteLastOrder()
{
    if (const auto last = lastOrderNumber())
        deleteOrderWithNumber(*last);
}

// Only current payments are considered; done ones are not looked at.
PaymentList ZVNData::paymentsWithStatusExportable() const
{
    PaymentList exportable;
    for (const auto& payment : currentPaymentsArray()) {
        if (payment->isStatusExportable())
            exportable.append(payment);
    }
    return exportable;
}

QStringList ZVNData::allPaymentsYearsInArchives() const
{
    QStringList years;
    const int attribute = zvnDataPaymentsAttribute(QStringLiteral("paymentsYear"));
    for (const QVariant& value : index_.values(attribute)) {
        if (!index_.payments(attribute, value).isEmpty())
            years.append(value.toString());
    }
    // Two index values can differ and still give the same text, such as the number 2021 and the
    // text "2021". The sorting that follows is by text, which suits years of four digits.
    years.removeDuplicates();
    std::sort(years.begin(), years.end());
    return years;
}

// A single space, not an empty string, says that there is no previous year. If the years begin
// with 2019, then 2021 gives "2020" and 2019 gives the space. Whether the resulting year has
// payments is not checked.
QString ZVNData::previousYear() const
{
    const QStringList years = allYearsForGraphs();
    const QString current = currentYear();
    if (current.isEmpty() || current == QLatin1String("all") || years.size() < 2
        || current.toInt() == years.first().toInt())
        return QStringLiteral(" ");
    return QString::number(current.toInt() - 1);
}

// --- Own accounts, downloads ------------------------------------------------------------------------------

ZVNData::MyAccountList ZVNData::uncompletedMyAccounts() const
{
    MyAccountList list;
    for (const auto& account : allMyAccounts_) {
        if (account && !account->isRequiredComplete())
            list.append(account);
    }
    return list;
}

// Names found on payments are added to those of the indexed accounts, so a name still in use
// appears even when its account is no longer in the binder.
QStringList ZVNData::allMyAccountsNames() const
{
    QStringList names = myAccountsByName_.keys();
    const int attribute = zvnDataPaymentsAttribute(zvnDataPaymentsMyAccountName);
    for (const QVariant& value : index_.values(attribute)) {
        if (!index_.payments(attribute, value).isEmpty())
            names.append(value.toString());
    }
    names.removeAll(QString());
    names.removeAll(QStringLiteral(""));
    names.removeDuplicates();
    // The order ignores letter case, but removing duplicates does not: "Main" and "main" both stay
    // and stand next to each other.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

// The names follow the order of the account list and are not sorted, unlike those of the two
// methods below.
QStringList ZVNData::allActiveMyAccountsNames() const
{
    QStringList names;
    for (const auto& account : allMyAccounts_) {
        if (account && !account->isInactive() && !account->myAccountName().isEmpty())
            names.append(account->myAccountName());
    }
    return names;
}

QStringList ZVNData::activeMyAccountNamesWantingDownload() const
{
    QStringList names;
    for (const auto& account : allMyAccounts_) {
        if (account && account->wantsDownload() && !account->isInactive() && !account->myAccountName().isEmpty())
            names.append(account->myAccountName());
    }
    // This sort minds letter case, so capitals come before small letters and "Zoo" stands before
    // "apple", other than in allMyAccountsNames.
    std::sort(names.begin(), names.end());
    return names;
}

// Inactive accounts are included here, in contrast to activeMyAccountNamesWantingDownload.
QStringList ZVNData::myAccountNamesWantingDownload() const
{
    QStringList names;
    for (const auto& account : allMyAccounts_) {
        if (account && account->wantsDownload() && !account->myAccountName().isEmpty())
            names.append(account->myAccountName());
    }
    std::sort(names.begin(), names.end());
    return names;
}

QStringList ZVNData::myIBANsWantingDownload() const
{
    QStringList ibans;
    for (const auto& account : allMyAccounts_) {
        if (account && account->wantsDownload() && !account->isInactive() && !account->myIBAN().isEmpty())
            ibans.append(account->myIBAN());
    }
    return ibans;
}

// Inactive accounts count here too, so doesOneAccountWantDownloadsForBank can be true while
// doesOneAccountWantDownloads, which asks for active ones, is false.
QStringList ZVNData::myAccountNamesWantingDownloadForBank(const QString& bank) const
{
    QStringList names;
    for (const auto& account : allMyAccounts_) {
        if (account && account->shortNameOfConnectionInterfaceID() == bank && account->wantsDownload()
            && !account->myAccountName().isEmpty())
            names.append(account->myAccountName());
    }
    return names;
}

bool ZVNData::doesOneAccountWantDownloadsForBank(const QString& bank) const
{
    return !myAccountNamesWantingDownloadForBank(bank).isEmpty();
}

bool ZVNData::doesOneAccountWantDownloads() const
{
    return !activeMyAccountNamesWantingDownload().isEmpty();
}

bool ZVNData::isDocumentProtected() const
{
    // The names of the binder's users decide; an administrator or a current user alone protects nothing.
    if (!users_)
        return false;
    // The value may be a list or a plain text, and either protects the binder when it is not
    // empty. A missing entry gives an empty text and so no protection.
    const QVariant users = users_->value(QStringLiteral("users"));
    return users.canConvert<QVariantList>() ? !users.toList().isEmpty() : !users.toString().isEmpty();
}

bool ZVNData::isUserAdmin() const
{
    // This test also ensures that users_ is set before it is used below, because a binder without
    // it is not protected.
    if (!isDocumentProtected())
        return false;
    // Two missing names are no match: a protected binder without an administrator has none.
    const QString admin = users_->value(QStringLiteral("admin")).toString();
    return !admin.isEmpty() && users_->value(QStringLiteral("currentUser")).toString() == admin;
}

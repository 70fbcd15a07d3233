// The operations the rest of the program calls on a binder to change its payments: add, replace, delete,
// debit, duplicate, create by kind with the automatic items of the preferences, import dragged or pasted
// payments, undo an export; and the few operations on the binder's own accounts the menus use.
#include "binder/DraggedPayments.h"
#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentCommands.h"
#include "binder/ZVNDocumentHost.h"
#include "foundation/AppPreferencesProvider.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/AllPayments.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/KeyedArchiver.h"
#include "platform/NotificationCenter.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QUndoStack>
#include <algorithm>

namespace {

// Chooses which of Payment's three resetPasted methods copyAndAdd calls on a fresh copy.
// copyAndAdd takes the choice as an int and casts it back, because this enum is local to the file;
// a number outside the three values would leave the copy without any reset.
enum class ZVNDocumentPaymentsReset { All, ButDates, ButDatesAndMyAccount };

// The address of the shared object serves as the sender's identity in several notifications posted
// below. An observer that filters by sender has to register with this same address, so changing
// what is returned here would cut it off.
const void* zvnDocumentPaymentsSender()
{
    return &ZVNCommonInDocument6And7::sharedCommonInDocument6And7();
}

// Beneficiary templates from an imported list, as one step to undo. A template that replaced one of the same
// name gives the former one back on undo, through the same filing, so that its groups hold it again.
class ZVNImportBeneficiariesCommand : public ZVNDocumentCommand
{
public:
    // Announce::Nothing goes to the base class because the refresh of the beneficiaries is posted
    // by postMore instead.
    ZVNImportBeneficiariesCommand(ZVNDocument& document, PaymentList templates, const QString& text)
        : ZVNDocumentCommand(document, text, Announce::Nothing), templates_(std::move(templates))
    {
    }

protected:
    void apply() override
    {
        ZVNData& binder = data();
        // Emptied on each run, so that a redo records what the binder holds at that moment and not
        // what it held the first time.
        former_.clear();
        for (const auto& beneficiary : std::as_const(templates_)) {
            const QString name = beneficiary->beneficiary();
            // Only the first template of a name may record the former one: by the second, the
            // lookup would find the imported template. If the binder holds A0 and the list brings
            // A1 and A2 under the same name, the map keeps A0 while the binder ends with A2. A
            // name the binder did not know is recorded with a null value.
            if (!former_.contains(name))
                former_.insert(name, binder.allBeneficiaries().value(name));
            binder.addToBeneficiaries(beneficiary);
        }
    }
    void revert() override
    {
        ZVNData& binder = data();
        for (auto it = former_.cbegin(); it != former_.cend(); ++it) {
            // A recorded template is filed back over the imported one. A null value means the name
            // was new, so whatever is now stored under it is deleted, and nothing happens if it is
            // already gone.
            if (it.value())
                binder.addToBeneficiaries(it.value());
            else if (const auto stored = binder.allBeneficiaries().value(it.key()))
                binder.deleteBeneficiary(stored);
        }
    }
    void postMore() const override
    {
        // The beneficiaries pane reloads (and has the archives lists and the manager follow).
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNBeneficiariesAndBenGroupsShouldBeRefreshedNotification"));
    }

private:
    // Filed in list order, so a later template takes the place of an earlier one with the same
    // name.
    PaymentList templates_;
    // The templates held before the import, by name, with null for a name that was new. Filled by
    // apply and read by revert, so revert relies on apply having run before it.
    QMap<QString, std::shared_ptr<Payment>> former_;
};

} // namespace

// --- Adding ------------------------------------------------------------------------------------------------

void ZVNDocument::pushAdd(const PaymentList& payments, qsizetype position, bool announce,
                          const QString& label)
{
    using A = ZVNDocumentCommand::Announce;
    // QUndoStack::push runs the command at once and takes ownership of it, so the payments are
    // already added when this returns. The announce flag decides between one announcement for each
    // payment and none.
    undoStack_->push(
        new ZVNAddPaymentsCommand(*this, payments, position, announce ? A::EachPayment : A::Nothing, label));
}

// Passes position -1, the value used throughout this file when the caller names no place, and
// announces nothing. A null payment is ignored, which keeps an empty step out of the undo history.
void ZVNDocument::addPayment(const std::shared_ptr<Payment>& payment)
{
    if (payment)
        pushAdd({payment}, -1, false, localizedMiscString(QStringLiteral("undoAddPayments")));
}

// Differs from addPayment in two ways: the caller gives the position, and the command announces
// the payment.
void ZVNDocument::addPaymentAtIndex(const std::shared_ptr<Payment>& payment, qsizetype position)
{
    if (payment)
        pushAdd({payment}, position, true, localizedMiscString(QStringLiteral("undoAddPayments")));
}

// The same undo step as addPaymentAtIndex, but the command is told to announce nothing.
void ZVNDocument::addPaymentNoTableViewUpdateAtIndex(const std::shared_ptr<Payment>& payment,
                                                     qsizetype position)
{
    if (payment)
        pushAdd({payment}, position, false, localizedMiscString(QStringLiteral("undoAddPayments")));
}

void ZVNDocument::addPaymentWithAutomaticItems(const std::shared_ptr<Payment>& payment)
{
    if (!payment)
        return;
    // Date and debit account are filled in before the push, so the command files the payment under
    // its final date. Passing false keeps this preparation off the undo stack: one undo takes the
    // payment out again, automatic items included.
    applyAutomaticItems(payment, false);
    addPayment(payment);
}

// Returns the very object that was handed to the add command, so later edits by the caller act on
// the binder's payment. A class name for which no payment can be made gives null, and nothing is
// pushed.
std::shared_ptr<Payment> ZVNDocument::newPaymentForClassNamed(const QString& className)
{
    auto payment = AllPayments::newPaymentOfClass(className);
    if (!payment)
        return nullptr;
    applyAutomaticItems(payment, false);
    pushAdd({payment}, -1, true, localizedMiscString(QStringLiteral("undoAddPayments")));
    return payment;
}

void ZVNDocument::replacePaymentWithPayment(const std::shared_ptr<Payment>& old,
                                            const std::shared_ptr<Payment>& replacement)
{
    // Replacing a payment by itself would leave a step in the undo history that changes nothing,
    // so it is dropped along with null arguments.
    if (!old || !replacement || old == replacement)
        return;
    undoStack_->push(new ZVNReplacePaymentCommand(*this, old, replacement,
                                                  localizedMiscString(QStringLiteral("undoReplacePayment"))));
}

void ZVNDocument::deletePayment(const std::shared_ptr<Payment>& payment)
{
    // Membership is checked before the push: deleting a payment the binder does not hold must not
    // create a step whose undo would add it.
    if (!payment || !zvnData_->allPayments().contains(payment))
        return;
    undoStack_->push(new ZVNDeletePaymentsCommand(*this, {payment},
                                                  localizedMiscString(QStringLiteral("undoDeletePayments"))));
}

// --- Debiting
// ------------------------------------------------------------------------------------------------

bool ZVNDocument::isMyAccountABankAccount(const QString& name) const
{
    // An unknown name answers false, the same as a post account. Callers that need to tell the two
    // apart have to look the account up themselves, as applyAutomaticItems does.
    const auto account = zvnData_->myAccountWithName(name);
    return account && account->isBankAccount();
}

// Builds one plan per payment and pushes them together as a single undo step. Payments that cannot
// be debited by this kind of account do not stop the others: they get a plan without an account,
// and the user is told once at the end.
void ZVNDocument::debitPaymentsWithAccount(const PaymentList& payments, const QString& myAccountName)
{
    const bool bank = isMyAccountABankAccount(myAccountName);
    // With nothing to debit, the account is still remembered as the last one debited, directly and
    // without an undo step.
    if (payments.isEmpty()) {
        setLastDebitedMyAccount(myAccountName);
        return;
    }
    QList<ZVNDebitPaymentsCommand::Plan> plans;
    bool refused = false;
    for (const auto& payment : payments) {
        if (!payment)
            continue;
        // Bank and post accounts have separate rules for what they can pay, so the kind of the
        // account picks the question asked of the payment.
        const bool can = bank ? payment->canBeDebitedByBankAccount() : payment->canBeDebitedByPostAccount();
        refused = refused || !can;
        // An empty account name in a plan means the payment is not debited, as in
        // doNotDebitPayments. With three payments of which the second is refused, the plans carry
        // the name, an empty string and the name.
        plans.append({payment, can ? myAccountName : QString()});
    }
    undoStack_->push(new ZVNDebitPaymentsCommand(*this, plans, myAccountName,
                                                 localizedMiscString(QStringLiteral("undoDebitPayments"))));
    // Reported after the push, when the possible debits are already made, and once however many
    // payments were refused. The texts come in pairs: 15a and 15b for a bank account, 16a and 16b
    // otherwise.
    if (refused) {
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNPaymentIsNotDebitedNotification"),
                                                 zvnDocumentPaymentsSender());
        ZVNDocumentHost::current().showAlert(
            localizedAlertString(bank ? QStringLiteral("15a") : QStringLiteral("16a")),
            localizedAlertString(bank ? QStringLiteral("15b") : QStringLiteral("16b")));
    }
}

// Undoable counterpart of debitPaymentsWithAccount: every plan has an empty account name. It asks
// no payment whether it can be debited and shows no alert.
void ZVNDocument::doNotDebitPayments(const PaymentList& payments)
{
    QList<ZVNDebitPaymentsCommand::Plan> plans;
    for (const auto& payment : payments)
        if (payment)
            plans.append({payment, QString()});
    // A list that is empty or holds only nulls pushes nothing, so the last debited account also
    // stays as it is.
    if (plans.isEmpty())
        return;
    // Taking a payment's account away also forgets the binder's last debited account.
    undoStack_->push(new ZVNDebitPaymentsCommand(*this, plans, QString(),
                                                 localizedMiscString(QStringLiteral("undoDebitPayments"))));
}

// A null payment needs no check here, because doNotDebitPayments skips it and then finds no plans.
void ZVNDocument::doNotDebitAPayment(const std::shared_ptr<Payment>& payment)
{
    doNotDebitPayments({payment});
}

// --- Automatic items -------------------------------------------------------------------------------------

QDateTime ZVNDocument::automaticDateForChoice(qint64 choice, qint64 dayInMonth, qint64 daysAdded,
                                              const QDateTime& now, const QDateTime& lastDateUsed)
{
    // The current moment and the last used date come in as arguments, so the result depends on
    // them and on the preferences passed in, not on the clock.
    const QDate today = now.date();
    QDate day;
    switch (choice) {
    // The last day of the current month, for instance 29 February on 10 February 2024. It cannot
    // lie before today, so the shift to the next month below does not touch it.
    case 0:
        day = QDate(today.year(), today.month(), today.daysInMonth());
        break;
    // The wanted day is held within the current month, since QDate would be invalid otherwise: day
    // 31 in April becomes 30 April, and 0 becomes the 1st.
    case 1:
        day = QDate(today.year(), today.month(), int(std::clamp<qint64>(dayInMonth, 1, today.daysInMonth())));
        break;
    case 2:
        // A count beyond a century comes from a damaged preferences file: no date rather than an overflow.
        if (daysAdded < -36525 || daysAdded > 36525)
            return QDateTime();
        day = today.addDays(daysAdded);
        break;
    // Returned unchanged, even when it lies in the past; it also skips the shift to the next
    // month. If no valid date was used before, the result is invalid and the caller leaves the
    // payment's date alone.
    case 3:
        return lastDateUsed;
    // An unknown choice gives an invalid date, which applyAutomaticItems takes as no date to set.
    default:
        return QDateTime();
    }
    // A day already past moves on by one month. On 20 March, day 15 gives 15 March and so becomes
    // 15 April. addMonths shortens where needed: day 30 on 31 January ends on the last day of
    // February. A negative count goes the same way, so -3 on 20 March gives 17 April.
    if (day < today)
        day = day.addMonths(1);
    // The time of day is taken from now, so payments dated on the same day still differ by the
    // time they were made.
    return QDateTime(day, now.time(), now.timeSpec());
}

void ZVNDocument::setAutomaticItemsInPayment(const std::shared_ptr<Payment>& payment)
{
    // Whether the payment is already in the binder decides how the items are applied, so it is
    // looked up here and not left to the caller.
    if (payment)
        applyAutomaticItems(payment, zvnData_->allPayments().contains(payment));
}

// A payment already in the binder is re-filed under its new date and debited through the undo stack; one
// about to be added is only prepared, and is filed when it is added.
void ZVNDocument::applyAutomaticItems(const std::shared_ptr<Payment>& payment, bool inBinder)
{
    const AppPreferencesProvider& prefs = AppPreferencesProvider::current();
    // An e-bill keeps the date it came with, whatever the preferences say.
    if (prefs.hasAutomaticDate() && !payment->isEBill()) {
        const QDateTime date = automaticDateForChoice(prefs.automaticDateChoice(), prefs.dayInMonth(),
                                                      prefs.numberOfDaysAddedToDate(),
                                                      QDateTime::currentDateTime(), prefs.lastDateUsed());
        // An invalid date comes from an unknown choice, an excessive count of days or a missing
        // last date; the payment then keeps its own date. The new date is set before refiling,
        // because the payment is filed under the date it carries at that time.
        if (date.isValid()) {
            payment->setDateAndAccDate(date);
            if (inBinder)
                zvnData_->refilePayment(payment);
        }
    }
    if (!prefs.doesAutomaticallyDebitPayment())
        return;
    const QString last = zvnData_->automaticDebitMyAccountName();
    // The remembered name can outlive its account, for example after the account was deleted or
    // renamed, so it counts only if the binder still knows an account by it.
    const bool accountExists = !last.isEmpty() && zvnData_->myAccountWithName(last);
    // For a payment in the binder, both outcomes go through the debit commands and so can be
    // undone. debitPaymentsWithAccount also checks the account's kind and shows the alert, which
    // is why the checks below are left to payments not yet added.
    if (inBinder) {
        if (accountExists)
            debitPaymentsWithAccount({payment}, last);
        else
            doNotDebitPayments({payment});
        return;
    }
    // From here on the payment is outside the binder and its fields are changed directly, without
    // a command. With no usable account it must not keep an account copied from elsewhere.
    if (!accountExists) {
        payment->doNotDebitPayment();
        return;
    }
    const bool bank = isMyAccountABankAccount(last);
    // The same test as in debitPaymentsWithAccount, made here because the fields are filled
    // without going through that method.
    if (bank ? payment->canBeDebitedByBankAccount() : payment->canBeDebitedByPostAccount()) {
        zvnData_->fillDebitFieldsOfPayment(*payment, last);
        return;
    }
    // The payment is still added afterwards by the caller, only without an account, so the user
    // gets the same notification and alert as for a refused debit.
    payment->doNotDebitPayment();
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNPaymentIsNotDebitedNotification"),
                                             zvnDocumentPaymentsSender());
    ZVNDocumentHost::current().showAlert(
        localizedAlertString(bank ? QStringLiteral("15a") : QStringLiteral("16a")),
        localizedAlertString(bank ? QStringLiteral("15b") : QStringLiteral("16b")));
}

// --- Copies ----------------------------------------------------------------------------------------------

std::shared_ptr<Payment> ZVNDocument::copyAndAdd(const std::shared_ptr<Payment>& payment, int reset,
                                                 bool automaticItems)
{
    if (!payment)
        return nullptr;
    // The copy has to be a Payment again; if the cast fails, null is returned and nothing is
    // added.
    auto copy = std::dynamic_pointer_cast<Payment>(payment->copy());
    if (!copy)
        return nullptr;
    // The reset comes before the automatic items: in the other order it could clear the date or
    // account that the preferences had just filled in.
    switch (ZVNDocumentPaymentsReset(reset)) {
    case ZVNDocumentPaymentsReset::All:
        copy->resetPastedPayment();
        break;
    case ZVNDocumentPaymentsReset::ButDates:
        copy->resetPastedPaymentButDates();
        break;
    case ZVNDocumentPaymentsReset::ButDatesAndMyAccount:
        copy->resetPastedPaymentButDatesAndMyAccount();
        break;
    }
    if (automaticItems)
        applyAutomaticItems(copy, false);
    // The copy is pushed with its items already set, so copying and filling in are one step to
    // undo. The original is left unchanged.
    pushAdd({copy}, -1, false, localizedMiscString(QStringLiteral("undoAddPayments")));
    return copy;
}

// Full reset, then the automatic date and debit account of the preferences.
std::shared_ptr<Payment> ZVNDocument::copyAndAddAPayment(const std::shared_ptr<Payment>& payment)
{
    return copyAndAdd(payment, int(ZVNDocumentPaymentsReset::All), true);
}

std::shared_ptr<Payment> ZVNDocument::copyAndAddDraggedPayment(const std::shared_ptr<Payment>& payment)
{
    return copyAndAdd(payment, int(ZVNDocumentPaymentsReset::All), true);
}

// Keeps the dates through the reset, but the automatic items follow, so a date set by the
// preferences still replaces the one that came with the payment.
std::shared_ptr<Payment>
ZVNDocument::copyAndAddDraggedPaymentFromFinder(const std::shared_ptr<Payment>& payment)
{
    return copyAndAdd(payment, int(ZVNDocumentPaymentsReset::ButDates), true);
}

// A duplicate does not consult the preferences: no automatic date, no automatic debit and
// therefore no alert about a refused account.
std::shared_ptr<Payment> ZVNDocument::addDuplicatedPayment(const std::shared_ptr<Payment>& payment)
{
    return copyAndAdd(payment, int(ZVNDocumentPaymentsReset::All), false);
}

std::shared_ptr<Payment>
ZVNDocument::addDuplicatedPaymentKeepingDates(const std::shared_ptr<Payment>& payment)
{
    return copyAndAdd(payment, int(ZVNDocumentPaymentsReset::ButDates), false);
}

// Resets the least of the three duplicates: the dates and the own account stay those of the
// original.
std::shared_ptr<Payment>
ZVNDocument::addDuplicatedPaymentKeepingDatesAndMyAccount(const std::shared_ptr<Payment>& payment)
{
    return copyAndAdd(payment, int(ZVNDocumentPaymentsReset::ButDatesAndMyAccount), false);
}

// --- Dragged and pasted payments ---------------------------------------------------------------------------

void ZVNDocument::addDraggedPaymentsAtPaths(const QStringList& paths)
{
    // The payment files are taken first and together, so that they form one undo step; this call
    // passes over the other extensions, which the loop below handles.
    importDraggedPaymentsAtPaths(paths);
    for (const QString& path : paths) {
        const QString extension = QFileInfo(path).suffix();
        if (extension == DraggedPayments::fileExtension())
            continue;
        // The comparison is case-sensitive and accepts just these two spellings. Paths are queued
        // here without opening the files.
        if (extension == QLatin1String("pdf") || extension == QLatin1String("PDF"))
            pdfQueueToConvert_.append(path); // read when the bills reader takes the queue
        // "ovzvvpcc" payment lists wait for their reader; every other file is passed over.
    }
}

// Each payment of a dragged or pasted list is added as a copy with a new serial (one step to undo); the
// lists are told once, also when the list was empty.
PaymentList ZVNDocument::addDecodedPayments(const PaymentList& decoded, const QString& label)
{
    PaymentList added;
    bool deprecated = false;
    for (const auto& payment : decoded) {
        auto copy = std::dynamic_pointer_cast<Payment>(payment->copy());
        if (!copy)
            continue;
        // Reset first, then the automatic items, as in copyAndAdd. The payments are outside the
        // binder at this point, hence false.
        copy->resetPastedPaymentButDates();
        applyAutomaticItems(copy, false);
        // Collected over the whole list, so that the alert is raised once and not for each payment
        // of a discontinued kind.
        deprecated = deprecated || copy->isDeprecated();
        added.append(copy);
    }
    if (!added.isEmpty())
        undoStack_->push(
            new ZVNAddPaymentsCommand(*this, added, -1, ZVNDocumentCommand::Announce::Nothing, label));
    if (deprecated)
        ZVNDocumentHost::current().raiseDeprecatedPaymentTypeAlertSheet();
    // The command announces nothing, so this single notification stands for the whole list.
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNPaymentAddedNotification"));
    return added;
}

namespace {

// The payments of a dragged-payments file; a refused file is logged and told in an alert.
std::optional<PaymentList> documentPaymentsDecodeDragged(const QString& path, QString* error)
{
    // Kept in a local string because the caller may pass no error pointer, while the log and the
    // alert need the reason either way.
    QString reason;
    auto decoded = DraggedPayments::paymentsFromFile(path, &reason);
    if (!decoded) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("payments == nil, thr error is: %1").arg(reason),
            "-[ZVNCommonInDocument6And7 importDraggedPaymentsAtPath:]");
        ZVNDocumentHost::current().showAlert(localizedAlertString(QStringLiteral("draggedPaymentsRefusedA")),
                                             localizedAlertString(QStringLiteral("draggedPaymentsRefusedB"))
                                                 .arg(QFileInfo(path).fileName(), reason));
        if (error)
            *error = reason;
    }
    return decoded;
}

} // namespace

std::optional<PaymentList> ZVNDocument::importDraggedPaymentsAtPath(const QString& path, QString* error)
{
    // Another extension is not a failure: it gives an empty list, whereas a refused file gives
    // nullopt. The extension is compared exactly, including its case.
    if (QFileInfo(path).suffix() != DraggedPayments::fileExtension())
        return PaymentList();
    const auto decoded = documentPaymentsDecodeDragged(path, error);
    if (!decoded)
        return std::nullopt;
    return addDecodedPayments(*decoded, localizedMiscString(QStringLiteral("undoAddPayments")));
}

// Reads the files one after the other and adds their payments together. Two readable files with 3
// and 2 payments and one refused file give one undo step of 5 payments; the refused file has
// already had its own alert and does not hold up the rest.
PaymentList ZVNDocument::importDraggedPaymentsAtPaths(const QStringList& paths)
{
    PaymentList decoded;
    bool any = false;
    for (const QString& path : paths) {
        if (QFileInfo(path).suffix() != DraggedPayments::fileExtension())
            continue;
        if (const auto payments = documentPaymentsDecodeDragged(path, nullptr)) {
            decoded += *payments;
            any = true;
        }
    }
    // A file that was read but held no payments still goes on, so the lists are told. Only when no
    // file could be read does the method stop without a notification.
    if (!any)
        return {};
    return addDecodedPayments(decoded, localizedMiscString(QStringLiteral("undoAddPayments")));
}

std::optional<PaymentList> ZVNDocument::importPaymentsFromMimeData(const QMimeData& mimeData, QString* error)
{
    // Nullopt here leaves the error text untouched, while refused data below fills it in. That is
    // how a caller can tell nothing to paste from a paste that failed.
    if (!mimeData.hasFormat(DraggedPayments::clipboardType()))
        return std::nullopt;
    QString reason;
    const auto decoded =
        DraggedPayments::paymentsFromData(mimeData.data(DraggedPayments::clipboardType()), &reason);
    if (!decoded) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("payments == nil, thr error is: %1").arg(reason), "-[ZVNDocument paste:]");
        if (error)
            *error = reason;
        return std::nullopt;
    }
    return addDecodedPayments(*decoded, localizedMiscString(QStringLiteral("undoAddPayments")));
}

std::optional<PaymentList> ZVNDocument::importPaymentsFromClipboard(QString* error)
{
    // The clipboard exists only in a QGuiApplication; under a plain QCoreApplication, asking for
    // it would be an error.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // Qt may return no data object for the clipboard, which counts as nothing to paste. The object
    // belongs to the clipboard and is not deleted here.
    return mime ? importPaymentsFromMimeData(*mime, error) : std::nullopt;
}

int ZVNDocument::addImportedPaymentsDictionaries(const QList<QVariantMap>& records)
{
    static const QString typeKey = QStringLiteral("ZolvanPaymentType");
    PaymentList templates;
    for (const QVariantMap& record : records) {
        // The class comes from the file: only the payment kinds themselves may be made from it.
        const QString className = record.value(typeKey).toString();
        if (!AllPayments::allPaymentsClasses().contains(className))
            continue;
        auto payment = AllPayments::newPaymentOfClass(className);
        // Checked although the class is in the list, since creation can still return null.
        if (!payment)
            continue;
        // The other entries are written by key into the new payment. The type entry is left out
        // because it has already served to choose the class.
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            if (it.key() != typeKey)
                payment->setValueForKey(it.key(), it.value());
        // Templates are stored by beneficiary name, so one without a name could not be found
        // again.
        if (payment->beneficiary().isEmpty())
            continue;
        templates.append(payment);
    }
    if (!templates.isEmpty())
        undoStack_->push(new ZVNImportBeneficiariesCommand(
            *this, templates, localizedStringFromTable(QStringLiteral("LocalizedImports"), QStringLiteral("undoImportBeneficiaries"))));
    // Counts the records accepted, not the names stored: of five records with one unknown kind and
    // one missing name, three are returned, even if two of them share a name.
    return int(templates.size());
}

// --- Exports ---------------------------------------------------------------------------------------------

void ZVNDocument::undoPaymentsExports(const ExportUndoRecords& records)
{
    if (records.isEmpty())
        return;
    undoStack_->push(
        new ZVNUndoExportCommand(*this, records, localizedMiscString(QStringLiteral("undoPaymentsExport"))));
}

// Gives the distinct order numbers in ascending order. A payment without one counts as 0, so the
// numbers 7, none, 3 and 7 give 0, 3, 7.
QList<qint64> ZVNDocument::orderNumbersForPayments(const PaymentList& payments)
{
    QSet<qint64> numbers;
    for (const auto& payment : payments)
        if (payment)
            numbers.insert(payment->orderNumber().value_or(0));
    QList<qint64> sorted(numbers.cbegin(), numbers.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// --- Own accounts ------------------------------------------------------------------------------------------

void ZVNDocument::copyAMyAccountToClipboard(const std::shared_ptr<MyAccount>& account)
{
    if (!account || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QString error;
    // A failed archive comes back empty with the reason in error. The plain text is put on the
    // clipboard all the same, so pasting as text keeps working.
    const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(account), &error);
    auto* mime = new QMimeData;
    mime->setText(account->exportDescription());
    if (archive.isEmpty())
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            error, "-[ZVNCommonInDocument6And7 copyAMyAccountToClipboard:]");
    else
        mime->setData(QStringLiteral("ZVNPastboardTypeMyAccount"), archive);
    // The clipboard takes ownership of the data object.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void ZVNDocument::copyMyAccountToClipboard(const QString& menuItemTitle)
{
    // The lookup accepts any form of the account, and an unknown title gives null, which the
    // called method ignores.
    copyAMyAccountToClipboard(zvnData_->myAccountWithAnyAccountRepresentation(menuItemTitle));
}

// The bank connection names the account in any of its forms under "account" of the user info.
void ZVNDocument::flagMyAccountAsExported(const Notification& notification)
{
    const QString representation = notification.userInfo.value(QStringLiteral("account")).toString();
    if (const auto account = zvnData_->myAccountWithAnyAccountRepresentation(representation))
        account->setHasConnectedOnce(true);
}

// The first account that qualifies wins, so the order of the download names decides between
// several. It must be a postal account that wants e-bills; if there is none, the result is a null
// string.
QString ZVNDocument::myPostAccountNameForEBills() const
{
    for (const QString& name : zvnData_->myAccountNamesWantingDownload()) {
        const auto account = zvnData_->myAccountWithName(name);
        if (account && account->isPostalAccount() && account->wantsEBills())
            return name;
    }
    return QString();
}

void ZVNDocument::resetMyAccountsBalances()
{
    auto& center = NotificationCenter::defaultCenter();
    // No balance is changed here. The two notifications ask the observers to do the work, the new
    // figures first and then the expanding or collapsing of the display.
    center.post(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"),
                zvnDocumentPaymentsSender());
    center.post(QStringLiteral("ZVNAccountsBalancesShouldBeExpandedOrCollapsedNotification"),
                zvnDocumentPaymentsSender());
}

/*
 * Connects the payments table with the forms that edit its rows and with the clipboard, the backup
 * and the beneficiaries. An edited value is first converted to the type its field keeps, or
 * refused; then it is set, the status and indexes follow, and the row is reloaded and backed up.
 * Copying goes from the selected rows to their payments, then to an archive, a file and a text in
 * one clipboard object. The selection is reached through one accessor, so a view can supply its
 * own selection model. Hooks can replace or add single steps.
 */
#include "mainwindow/ZVNViewController.h"

#include "binder/DraggedPayments.h"
#include "binder/PaymentAttributeIndex.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNFastSaveManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNPaymentsPasteboard.h"
#include "model/Payment.h"
#include "paymentfiles/accounting/ZVNAccountingExport.h"
#include "platform/Decimal.h"
#include "platform/NotificationCenter.h"
#include "platform/StandardFolders.h"
#include "rules/ZVNNumberFormatter.h"

#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QItemSelectionModel>
#include <QMimeData>
#include <algorithm>

namespace {

// The type of value an attribute keeps, as its setter reads it.
enum class ViewControllerValueKind { Text, Whole, Flag, Date, Amount, List, Any };

// Bool is not among these types, so true given to a whole number or an amount field is refused and
// not read as 1.
bool viewControllerIsWholeType(int type)
{
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
           type == QMetaType::ULongLong || type == QMetaType::Long || type == QMetaType::Short;
}

// Learnt once per kind and attribute on a blank record of the kind: what a text "1" reads back as tells a
// text, whole number, flag, amount or list; a date reads a date back.
ViewControllerValueKind viewControllerValueKind(const Payment& payment, const QString& identifier)
{
    // Lives as long as the program and is filled without a lock, so the calls have to stay on one
    // thread.
    static QHash<QString, ViewControllerValueKind> known;
    // The class name is part of the key because two kinds of payment may keep different types
    // under one field name. The line break keeps the two parts apart, so "A" with "BC" and "AB"
    // with "C" give different keys.
    const QString key = payment.className() + QLatin1Char('\n') + identifier;
    const auto found = known.constFind(key);
    if (found != known.cend())
        return *found;
    // Remains the answer when no blank record can be made or the field reads back as none of the
    // types tested below.
    ViewControllerValueKind kind = ViewControllerValueKind::Any;
    if (identifier == QLatin1String("amount")) {
        kind = ViewControllerValueKind::Amount;
    } else if (const std::shared_ptr<Entry> blank = payment.newBlankInstance()) {
        // The probe is written to the blank record, so the caller's payment is never changed. The
        // setter converts the text: a field that reads back a whole number from "1" is of the kind
        // Whole.
        blank->setValueForKey(identifier, QStringLiteral("1"));
        const QVariant read = blank->valueForKey(identifier);
        const int type = read.metaType().id();
        if (type == QMetaType::QString)
            kind = ViewControllerValueKind::Text;
        else if (viewControllerIsWholeType(type))
            kind = ViewControllerValueKind::Whole;
        else if (type == QMetaType::Bool)
            kind = ViewControllerValueKind::Flag;
        else if (read.metaType() == QMetaType::fromType<Decimal>())
            kind = ViewControllerValueKind::Amount;
        else if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
            kind = ViewControllerValueKind::List;
        else if (type == QMetaType::QDateTime)
            kind = ViewControllerValueKind::Date;
        else {
            // A field that made nothing recognisable of "1" gets a second try with a real date. If
            // that does not read back as a date either, the kind stays Any.
            blank->setValueForKey(identifier, QDateTime(QDate(2001, 2, 3), QTime(12, 0)));
            if (blank->valueForKey(identifier).metaType().id() == QMetaType::QDateTime)
                kind = ViewControllerValueKind::Date;
        }
    }
    known.insert(key, kind);
    return kind;
}

// Lets a check fail in one statement, with or without a place for the reason. The empty optional
// means refused; an accepted clearing is an optional that holds an invalid QVariant, and callers
// must not mix up the two.
std::optional<QVariant> viewControllerRefuse(QString* reason, const QString& why)
{
    if (reason)
        *reason = why;
    return std::nullopt;
}

} // namespace

ZVNViewController::ZVNViewController(PaymentsTableModel& model, QObject* parent)
    : QObject(parent), model_(model)
{
    // A selection of the controller's own, so that selectionModel() has something to return before
    // a view is attached. The controller is its parent and deletes it. The table model is kept by
    // reference and has to outlive the controller.
    ownSelection_ = new QItemSelectionModel(&model_, this);
    selection_ = ownSelection_;
}

ZVNViewController::~ZVNViewController() = default;

void ZVNViewController::setHooks(Hooks hooks)
{
    // Replaces the whole set: a hook left empty in the new one is gone, and its step is skipped or
    // done by the built-in code.
    hooks_ = std::move(hooks);
}

void ZVNViewController::setDocument(ZVNDocument* document)
{
    // Both members are set together so that they name the same document. The methods ask
    // document() and those that change or save it test for null first.
    document_ = document;
    documentGuard_ = document;
}

// --- Selection
// ------------------------------------------------------------------------------------------------

void ZVNViewController::setSelectionModel(QItemSelectionModel* selection)
{
    // Null goes back to the controller's own selection. Rows selected in the former one are not
    // carried over, and the new one has to belong to the same table model, since the indexes used
    // here come from it.
    selection_ = selection ? selection : ownSelection_;
}

QItemSelectionModel& ZVNViewController::selectionModel() const
{
    return selection_ ? *selection_ : *ownSelection_;
}

QList<int> ZVNViewController::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel().selectedRows())
        if (index.row() < model_.rowCount())
            rows.append(index.row());
    // The selection model gives rows in no promised order. Sorting puts them in table order and is
    // needed for the next step, as std::unique drops only equal neighbours: 5, 2, 5 becomes 2, 5,
    // 5 and then 2, 5.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

PaymentList ZVNViewController::selectedPayments() const
{
    return model_.paymentsAtRows(selectedRows());
}

// Replaces the selection; rows outside the table are skipped, and a list with no usable row just
// clears it. The last usable row in the list's order becomes current and is scrolled to: with ten
// rows, 4, 99, 2 selects 4 and 2 and scrolls to 2.
void ZVNViewController::selectRows(const QList<int>& rows)
{
    QItemSelection selection;
    int last = -1;
    for (const int row : rows) {
        if (row < 0 || row >= model_.rowCount())
            continue;
        // The lower bound of 0 keeps the column from becoming -1 when the model has no columns.
        selection.select(model_.index(row, 0), model_.index(row, std::max(0, model_.columnCount() - 1)));
        last = row;
    }
    // Selecting the collected rows in one call changes the selection once instead of once per row.
    selectionModel().select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (last >= 0) {
        // NoUpdate moves the current index only; another flag could alter the selection just made.
        selectionModel().setCurrentIndex(model_.index(last, 0), QItemSelectionModel::NoUpdate);
        emit scrollToRowRequested(last);
    }
}

void ZVNViewController::selectPayment(const std::shared_ptr<Payment>& payment)
{
    const int row = model_.rowOfPayment(payment.get());
    // A payment the table does not show leaves the selection as it is.
    if (row >= 0)
        selectRows({row});
}

void ZVNViewController::deselectAll()
{
    // Clears the selected rows but keeps the current index, which clear() would reset too.
    selectionModel().clearSelection();
}

void ZVNViewController::reloadSelectedRows()
{
    model_.reloadRows(selectedRows());
}

// --- Slip data source
// -----------------------------------------------------------------------------------------

QVariant ZVNViewController::slipControllerObjectValueForIdentifierRow(AbstractSC* controller,
                                                                      const QString& identifier,
                                                                      int row) const
{
    Q_UNUSED(controller);
    const std::shared_ptr<Payment> payment = model_.paymentAtRow(row);
    // An invalid value answers both for a missing payment and for a field this kind of payment
    // lacks. The field is checked first, so valueForKey() is not asked for an unknown name.
    if (!payment || identifier.isEmpty() || !payment->respondsToAttribute(identifier))
        return QVariant();
    return payment->valueForKey(identifier);
}

// Turns what a form or caller hands over into an amount. An empty optional means refused, with the
// reason filled in if asked for; a default Decimal means the field was cleared. The numeric types
// and the parsed text all pass the same last check for sign and NaN.
std::optional<Decimal> ZVNViewController::amountForValue(const QVariant& value, QString* reason)
{
    const auto refuse = [reason](const QString& why) -> std::optional<Decimal> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (!value.isValid() || value.isNull())
        return Decimal();
    const int type = value.metaType().id();
    std::optional<Decimal> amount;
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        amount = value.value<Decimal>();
    } else if (viewControllerIsWholeType(type)) {
        amount = Decimal(int64_t(value.toLongLong()));
    } else if (type == QMetaType::Double || type == QMetaType::Float) {
        amount = Decimal::fromDouble(value.toDouble());
    } else if (type == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // A text of blanks only counts as cleared, like an absent value.
        if (text.isEmpty())
            return Decimal();
        // The amount fields hand their printed form over ("1'250.50"); a comma is a typed text that did not
        // pass a field's formatter, and may mean a decimal or a thousands mark: never guessed here.
        if (text.contains(QLatin1Char(',')))
            return refuse(localizedMiscString(QStringLiteral("amountGroupingMessage")));
        QString key;
        // The key names the message for a text that gives no amount. It is used twice below: to
        // recognise a cleared field and to look up the wording of a refusal.
        amount = ZVNNumberFormatter::amountFromTypedString(text, &key);
        if (!amount) {
            if (key == QLatin1String("amountNotAboveZeroMessage"))
                return Decimal(); // "0.00": the field cleared
            return refuse(localizedMiscString(key));
        }
    } else {
        // Reached by types such as flags, dates and lists.
        return refuse(QStringLiteral("An amount cannot be a %1.").arg(QString::fromLatin1(value.typeName())));
    }
    // One check for every route above: a whole number -5, a negative Decimal and a NaN from a
    // double all end here with the same message.
    if (!amount || amount->isNaN() || amount->isNegative())
        return refuse(localizedMiscString(QStringLiteral("amountWithSignMessage")));
    return amount;
}

// Checks a value against the field and converts it without touching the payment. There are three
// outcomes: an empty optional for a refusal, an optional with an invalid QVariant for clearing the
// field, and one with the value in the type the field keeps.
std::optional<QVariant> ZVNViewController::acceptedValueForIdentifier(const Payment& payment,
                                                                      const QString& identifier,
                                                                      const QVariant& value, QString* reason)
{
    // Both the reader and the setter are required, because the kind is learnt by writing a value
    // and reading it back.
    if (identifier.isEmpty() || !payment.respondsToAttribute(identifier) ||
        !payment.respondsToSetter(identifier))
        return viewControllerRefuse(
            reason, QStringLiteral("A %1 has no field \"%2\".").arg(payment.className(), identifier));
    const ViewControllerValueKind kind = viewControllerValueKind(payment, identifier);
    const bool absent = !value.isValid() || value.isNull();
    const int type = value.metaType().id();
    const auto wrongType = [&] {
        return viewControllerRefuse(reason, QStringLiteral("The field \"%1\" does not take a %2.")
                                                .arg(identifier, QString::fromLatin1(value.typeName())));
    };
    switch (kind) {
    case ViewControllerValueKind::Amount: {
        // The reason is filled in by amountForValue(). An absent value comes back as a default
        // Decimal here, not as an invalid QVariant as for a text or a date.
        const std::optional<Decimal> amount = amountForValue(value, reason);
        if (!amount)
            return std::nullopt;
        return QVariant::fromValue(*amount);
    }
    case ViewControllerValueKind::Text:
        if (absent)
            return QVariant();
        // Nothing is converted to text: a number 12 for a text field is refused.
        if (type != QMetaType::QString)
            return wrongType();
        return value;
    case ViewControllerValueKind::Whole: {
        if (absent)
            return QVariant();
        if (viewControllerIsWholeType(type))
            return QVariant(qlonglong(value.toLongLong()));
        bool ok = false;
        // Text is read after trimming, so " 42 " gives 42 while "4x" is refused. An empty text is
        // refused too, unlike in an amount or date field. For other types ok stays false, which
        // leads to the same refusal.
        const qlonglong number = type == QMetaType::QString ? value.toString().trimmed().toLongLong(&ok) : 0;
        if (!ok)
            return wrongType();
        return QVariant(number);
    }
    case ViewControllerValueKind::Flag:
        if (absent)
            return QVariant(false);
        if (type == QMetaType::Bool)
            return value;
        // Only 0 and 1 stand for a flag; 2 is refused, and so is the text "1".
        if (viewControllerIsWholeType(type) && (value.toLongLong() == 0 || value.toLongLong() == 1))
            return QVariant(value.toLongLong() == 1);
        return wrongType();
    case ViewControllerValueKind::Date: {
        // A blank text clears the date instead of being refused as no date.
        if (absent || (type == QMetaType::QString && value.toString().trimmed().isEmpty()))
            return QVariant();
        QDateTime date;
        if (type == QMetaType::QDateTime)
            date = value.toDateTime();
        else if (type == QMetaType::QDate)
            date = value.toDate().startOfDay();
        else if (type == QMetaType::QString)
            date = dateFromPartialDateString(value.toString().trimmed());
        else
            return wrongType();
        // Checks all three sources at once, so a text the date helper cannot read is refused here.
        if (!date.isValid())
            return viewControllerRefuse(reason, QStringLiteral("\"%1\" is no date.").arg(value.toString()));
        return QVariant(date);
    }
    case ViewControllerValueKind::List:
        if (absent)
            return QVariant();
        if (type == QMetaType::QStringList)
            return value;
        if (type == QMetaType::QVariantList) {
            // One item that is not a text refuses the whole list; an empty list passes.
            for (const QVariant& item : value.toList())
                if (item.metaType().id() != QMetaType::QString)
                    return wrongType();
            return value;
        }
        return wrongType();
    case ViewControllerValueKind::Any:
        // The other kinds have returned inside the switch, so the test below applies to this kind
        // alone.
        break;
    }
    // A kept value of its own type: only plain values, never containers or objects of another kind.
    if (absent || type == QMetaType::QString || type == QMetaType::Bool || type == QMetaType::QDateTime ||
        viewControllerIsWholeType(type) || value.metaType() == QMetaType::fromType<Decimal>())
        return value;
    return wrongType();
}

// Applies one edit from a form. The order matters: check, remember the old indexed values, set the
// field and what follows from it, update the indexes, then tell the others and back up. False
// means the payment was left unchanged; true is also the answer when the new value equals the old
// one.
bool ZVNViewController::slipControllerSetObjectValueForIdentifierRow(AbstractSC* controller,
                                                                     const QVariant& value,
                                                                     const QString& identifier, int row)
{
    static const char* const context =
        "-[ZVNViewController slipController:setObjectValue:forIdentifier:row:]";
    const std::shared_ptr<Payment> payment = model_.paymentAtRow(row);
    if (!payment || identifier.isEmpty() || row < 0)
        return false;
    QString reason;
    const std::optional<QVariant> accepted = acceptedValueForIdentifier(*payment, identifier, value, &reason);
    // The refusal goes to the error report with its reason; the caller learns only false.
    if (!accepted) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Refused value for %1: %2").arg(identifier, reason), context);
        return false;
    }
    const QVariant newValue = *accepted;

    // Every index the change touches is told, from the values the payment answers before and after: the
    // field itself and what derives from it (year, month and quarter of a date, the amount's text, the
    // QR-IBAN or IBAN an account lands in, the status recomputed from the fields).
    const QStringList& indexed = PaymentAttributeIndex::indexedAttributes();
    // Has to be read before the setter runs, since the old values are gone afterwards. Positions
    // match those in indexed, which the loop after the change relies on.
    QVariantList before;
    before.reserve(indexed.size());
    for (const QString& attribute : indexed)
        before.append(payment->valueForKey(attribute));
    payment->setValueForKey(identifier, newValue);
    // An own account chosen in a form debits the payment with it whole (IBAN, clearing, holder), not
    // with its name alone, which no export could use.
    if (identifier == QLatin1String("myAccountName") && !newValue.toString().isEmpty() &&
        newValue.toString() != localizedMiscString(QStringLiteral("myAccountsPopupDefaultTitle")))
        if (ZVNDocument* shown = document())
            shown->zvnData().fillDebitFieldsOfPayment(*payment, newValue.toString());
    // Runs after the debit fields are filled, so the status takes them into account, and before
    // the new values are read for the indexes, so a changed status reaches its index.
    payment->updateStatus();
    for (qsizetype i = 0; i < indexed.size(); ++i)
        payment->indexWithOldValue(before.at(i), payment->valueForKey(indexed.at(i)), indexed.at(i));

    // Comes after the indexes are updated, so that whoever receives the notification finds the
    // payment under its new date.
    if (identifier == QLatin1String("date")) {
        // The accounting date follows the payment's date only while it is empty; one already set
        // is kept. The form did not make this second change itself, so it is asked to reload.
        if (payment->accDate().isEmpty()) {
            payment->setAccDate(payment->dateString());
            if (controller && hooks_.reloadSlip)
                hooks_.reloadSlip(controller);
        }
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNPaymentsDateChangedNotification"),
                                                 payment.get());
    }
    model_.reloadPayment(payment.get());
    // Called once all changes to the record are done, so the backup holds the derived fields as
    // well as the edited one.
    saveDocumentFast();
    if (identifier == QLatin1String("amount")) {
        emit summaryShouldBeUpdated();
        return true;
    }
    if (identifier == QLatin1String("myAccountName")) {
        const QString name = newValue.toString();
        // Here the empty name or the default title means that no account was chosen. The hook gets
        // no argument, so it is not told which row was edited.
        if ((name.isEmpty() || name == localizedMiscString(QStringLiteral("myAccountsPopupDefaultTitle"))) &&
            hooks_.doNotDebitSelectedPayments)
            hooks_.doNotDebitSelectedPayments();
    }
    return true;
}

// The binder's current payments go to the crash backup after every change; the binder file itself is
// written when the binder is saved.
void ZVNViewController::saveDocumentFast()
{
    // this-> is needed because the local variable already hides the method of the same name in its
    // own initialiser.
    ZVNDocument* document = this->document();
    if (!document)
        return;
    // The hook takes over completely: neither the shared manager nor its binder name is looked at.
    if (hooks_.saveDocumentFast) {
        hooks_.saveDocumentFast(*document);
        return;
    }
    auto& backup = ZVNFastSaveManager::sharedFastSaveManager();
    if (backup.currentBinderName().isEmpty())
        return; // no binder opened through the application: nothing to back up
    // The save call below takes no payments, so the current ones have to be handed over first.
    backup.setPaymentsToSave(document->currentPaymentsArray());
    backup.saveDocumentFast();
}

// --- Payments leaving the table
// -------------------------------------------------------------------------------

PaymentList ZVNViewController::draggedPaymentsWithIndexes(const QList<int>& rows) const
{
    // Does not sort the rows; mimeDataForRows() does so before calling.
    return model_.paymentsAtRows(rows);
}

ZVNViewController::AccountingSplit
ZVNViewController::accExportablePaymentsWithCounterpartsForPayments(const PaymentList& payments)
{
    // Null entries are dropped, so the two lists together can be shorter than the input. Each
    // payment lands in exactly one of them, in the order given.
    AccountingSplit split;
    for (const auto& payment : payments) {
        if (!payment)
            continue;
        (payment->hasCounterpartBeenAccExported() ? split.counterpartAccExported
                                                  : split.counterpartAccNotExported)
            .append(payment);
    }
    return split;
}

QString ZVNViewController::accountingExportForPayments(const PaymentList& payments) const
{
    // The hook's text is used as it is, without looking up the document's accounting program.
    if (hooks_.accountingText)
        return hooks_.accountingText(payments);
    // Dragged or copied payments carry the text the binder's accounting program reads, every payment
    // handed in; a binder whose program is not installed gets one plain line per payment.
    const ZVNAccountingExport& exporter = ZVNAccountingExport::sharedAccountingExport();
    const QVariantMap plugin = exporter.pluginNamed(ZVNAccountingExport::accountingAppOfDocument(document()));
    return plugin.isEmpty() ? ZVNPaymentsPasteboard::plainTextForPayments(payments)
                            : exporter.fileStringWithPaymentsPluginExportAll(payments, plugin, true);
}

QString ZVNViewController::draggedFileNameForPayments(const PaymentList& payments)
{
    return ZVNPaymentsPasteboard::draggedFileNameForPayments(payments);
}

// Builds one clipboard object from three forms of the same payments: the archive, a file holding
// it and a text. The archive is the one that must succeed; without it the answer is null, and the
// reason is both reported and handed to the caller. The caller owns the result.
std::unique_ptr<QMimeData> ZVNViewController::mimeDataForRows(const QList<int>& rows, QString* error)
{
    QList<int> ordered = rows;
    // Puts the payments in table order whatever order the rows came in. Repeated rows are not
    // removed here.
    std::sort(ordered.begin(), ordered.end());
    const PaymentList payments = draggedPaymentsWithIndexes(ordered);
    const QString text = accountingExportForPayments(payments);
    QString reason;
    const QByteArray archive = DraggedPayments::dataWithPayments(payments, &reason);
    if (archive.isEmpty()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            reason, "-[ZVNViewController tableView:writeRowsWithIndexes:toPasteboard:]");
        if (error)
            *error = reason;
        return nullptr;
    }
    // A file that cannot be written leaves the clipboard without its URL; the payments still travel.
    const QString folder =
        hooks_.temporaryFolder.isEmpty() ? StandardFolders::temporaryPath() : hooks_.temporaryFolder;
    const QString path = ZVNPaymentsPasteboard::writeDraggedPaymentsFile(
        archive, draggedFileNameForPayments(payments), folder);
    return ZVNPaymentsPasteboard::mimeDataWithPayments(archive, path, text);
}

bool ZVNViewController::writeRowsToClipboard(const QList<int>& rows, QString* error)
{
    // The clipboard needs a QGuiApplication. Under a plain QCoreApplication this answers false and
    // leaves the error text untouched.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    std::unique_ptr<QMimeData> mime = mimeDataForRows(rows, error);
    if (!mime)
        return false;
    // The clipboard takes ownership of the object, hence release(); keeping it in the unique_ptr
    // would delete it twice.
    QGuiApplication::clipboard()->setMimeData(mime.release());
    return true;
}

bool ZVNViewController::copy()
{
    const QList<int> rows = selectedRows();
    QString error;
    // The empty selection is tested first, so nothing is written for it and the clipboard keeps
    // its former content. Both failures beep and are reported alike.
    if (rows.isEmpty() || !writeRowsToClipboard(rows, &error)) {
        emit beepRequested();
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Failed to copy payments to the pasteboard"), "-[ZVNViewController copy:]");
        return false;
    }
    // Done only after the clipboard was set, so the references belong to the payments that can be
    // pasted.
    savePDFRefClipboardForPaymentsAtIndexes(rows);
    return true;
}

QString ZVNViewController::pdfReferenceClipboardPath() const
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return hooks_.pdfReferenceClipboardPath.isEmpty() ? ::pdfReferenceClipboardPath()
                                                      : hooks_.pdfReferenceClipboardPath;
}

void ZVNViewController::savePDFRefClipboardForPaymentsAtIndexes(const QList<int>& rows)
{
    QList<int> ordered = rows;
    std::sort(ordered.begin(), ordered.end());
    // Keyed by the payment's serial, so a second payment with the same serial would replace the
    // first one's entry.
    QMap<QString, QString> references;
    for (const auto& payment : model_.paymentsAtRows(ordered)) {
        const QString path = hooks_.pdfPathForPayment ? hooks_.pdfPathForPayment(*payment) : QString();
        // Only the file name is kept, without its folder: bills/a.pdf is stored as a.pdf. A
        // payment without a PDF gets no entry, and without the hook none does.
        if (!path.isEmpty())
            references.insert(payment->serialAsString(), QFileInfo(path).fileName());
    }
    // Called with an empty map as well, when none of the payments has a PDF.
    ZVNPaymentsPasteboard::writePdfReferenceClipboard(references, pdfReferenceClipboardPath());
}

void ZVNViewController::addPaymentToBeneficiaries()
{
    if (!document())
        return;
    // The list is made once before the loop, so a selection that changes meanwhile does not affect
    // it. Payments without a beneficiary are passed over silently.
    for (const auto& payment : selectedPayments())
        if (!payment->beneficiary().isEmpty())
            document()->zvnData().addToBeneficiaries(payment);
}

void ZVNViewController::addToBenefeciariesAndBenGroup(const QString& groupName)
{
    if (!document())
        return;
    // Follows the same rules as addPaymentToBeneficiaries(), but hands the group's name on with
    // each payment; the name is not checked here.
    for (const auto& payment : selectedPayments())
        if (!payment->beneficiary().isEmpty())
            document()->zvnData().addToBeneficiariesToBenGroup(payment, groupName);
}

/*
 * Runs the list of current payments: picks by due date which ones the table model shows, and
 * carries out deletion, cut, paste, duplication and drops on the binder. The main refreshes take
 * the payments from the binder, filter them by the stored range, hand them to the model, sort
 * them, and then set the selection and ask for a new summary. Refreshes started by added or moved
 * payments wait while the controller is busy. A deletion leaves its records on the binder's undo
 * stack, and undoing it comes back through a notification to the refresh that shows everything.
 */
#include "mainwindow/ZVNCurrentPVC.h"

#include "binder/DraggedPayments.h"
#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentHost.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNPaymentsPasteboard.h"
#include "model/Payment.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

namespace {

// Wait between two tries of a refresh that was put off because the controller was busy.
constexpr int currentPVCRetryMs = 500;

// The first step of a deletion's undo macro: undone last, when the payments are back in the binder, it
// shows them (all current payments, the last one selected) and backs the binder up.
class CurrentPVCDeletionStep : public QUndoCommand
{
public:
    CurrentPVCDeletionStep(ZVNCurrentPVC& controller, QList<ZVNCurrentPVC::DeletedPaymentRecord> records)
        : controller_(&controller), records_(std::move(records))
    {}
    void undo() override
    {
        // The undo stack belongs to the binder and can outlive this controller; the guarded
        // pointer is then null and the step does nothing.
        if (controller_)
            controller_->pastePaymentsInfos(records_);
    }
    // QUndoStack::push calls redo at once, before anything is deleted. deleteSelectedRows does the
    // deleting itself after the push, so there is nothing to do here.
    void redo() override {}

private:
    QPointer<ZVNCurrentPVC> controller_;
    // Holds the payments and the bytes of their bills in memory for as long as the step stays on
    // the undo stack.
    QList<ZVNCurrentPVC::DeletedPaymentRecord> records_;
};

} // namespace

ZVNCurrentPVC::ZVNCurrentPVC(PaymentsTableModel& model, QObject* parent) : ZVNViewController(model, parent)
{
    observeNotifications();
}

ZVNCurrentPVC::~ZVNCurrentPVC()
{
    // The observers capture this, so they must be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVNCurrentPVC::observeNotifications()
{
    auto& center = NotificationCenter::defaultCenter();
    // The notification carries a bare address. If the binder has no such current payment the
    // lookup gives null, and the refresh selects the last payment of the list instead.
    center.addObserver(QStringLiteral("ZVNPaymentAddedNotification"), nullptr, this,
                       [this](const Notification& n) { updateTableView(paymentForAddress(n.object)); });
    center.addObserver(QStringLiteral("ZVNPaymentsDateChangedNotification"), nullptr, this,
                       [this](const Notification& n) { updateTableView(paymentForAddress(n.object)); });
    // A recurrence set on a beneficiary moved its date: the rows show it, the selection stays.
    center.addObserver(QStringLiteral("ZVNPaymentUpdatedNotification"), nullptr, this,
                       [this](const Notification&) { updateTableViewKeepingSelection(); });
    center.addObserver(
        QStringLiteral("ZVNSeveralPaymentsAddedNotification"), nullptr, this,
        [this](const Notification& n) { updateTableViewAfterManyPastes(paymentForAddress(n.object)); });
    const auto reload = [this](const Notification&) {
        // The reload runs from the event loop 100 ms later, not inside the post. With this as its
        // context the timer is dropped if the controller is destroyed first.
        QTimer::singleShot(100, this, [this] { model().reloadAll(); });
    };
    center.addObserver(QStringLiteral("ZVNCurrentPaymentsTableViewShouldReloadDataNotification"), nullptr,
                       this, reload);
    center.addObserver(QStringLiteral("ZVNTableViewShouldReloadDataNotification"), nullptr, this, reload);
}

std::shared_ptr<Payment> ZVNCurrentPVC::paymentForAddress(const void* address) const
{
    if (!address || !document())
        return nullptr;
    // The address is only compared, never dereferenced. Both forms are tried because a sender may
    // hold the payment as an Entry pointer, and a base class part need not start at the same
    // address as the whole object.
    for (const auto& payment : document()->zvnData().currentPaymentsArray())
        if (static_cast<const void*>(payment.get()) == address ||
            static_cast<const void*>(static_cast<const Entry*>(payment.get())) == address)
            return payment;
    return nullptr;
}

// --- Range and clock
// ------------------------------------------------------------------------------------------

void ZVNCurrentPVC::setDateRangeStore(std::function<int()> read, std::function<void(int)> write)
{
    // Both functions should be given together: each one missing falls back to ownRange_ on its
    // own, so with only one set, a range written would not be the range read back.
    readRange_ = std::move(read);
    writeRange_ = std::move(write);
}

int ZVNCurrentPVC::storedDateRange() const
{
    return PaymentsTableModel::dueDateRangeForStoredValue(readRange_ ? readRange_() : ownRange_);
}

QDateTime ZVNCurrentPVC::now() const
{
    // A fixed moment, when set, replaces the clock, so that due-date filtering gives the same
    // result at every run.
    return fixedNow_ ? *fixedNow_ : QDateTime::currentDateTime();
}

// Returns true when the work was put off; the caller must then return at once. The retry calls the
// same method again, which asks again, so the wait repeats until the controller is free. Without a
// busy check nothing is ever put off.
bool ZVNCurrentPVC::postponeWhileBusy(const std::function<void()>& retry)
{
    if (!isBusy_ || !isBusy_())
        return false;
    QTimer::singleShot(currentPVCRetryMs, this, retry);
    return true;
}

// --- Due-date ranges
// ------------------------------------------------------------------------------------------

double ZVNCurrentPVC::daysForDateRange(int range)
{
    return PaymentsTableModel::daysForDateRange(range);
}

int ZVNCurrentPVC::dateRangeForDays(double seconds)
{
    return PaymentsTableModel::dateRangeForDays(seconds);
}

PaymentList ZVNCurrentPVC::currentPaymentsArray() const
{
    return document() ? document()->zvnData().currentPaymentsArray() : PaymentList();
}

// The limit is in seconds, whatever the name says, because it is compared with secsTo. With
// 2592000 (30 days) a payment due in 29 days (2505600) is in, and one due in exactly 30 days is
// out.
PaymentList ZVNCurrentPVC::currentPaymentsArrayDueWithinDays(double seconds) const
{
    PaymentList due;
    const QDateTime moment = now();
    for (const auto& payment : currentPaymentsArray()) {
        const QDateTime date = payment->date();
        // An overdue payment has a negative distance and so passes every positive limit; one
        // without a valid date is listed too, so that it does not vanish from the filtered lists.
        if (!date.isValid() || double(moment.secsTo(date)) < seconds)
            due.append(payment);
    }
    return due;
}

PaymentList ZVNCurrentPVC::currentPaymentsForRange(int range) const
{
    range = PaymentsTableModel::dueDateRangeForStoredValue(range);
    // Range 0 means no limit, so it takes the whole list without looking at dates.
    return range == 0 ? currentPaymentsArray() : currentPaymentsArrayDueWithinDays(daysForDateRange(range));
}

void ZVNCurrentPVC::setDatasourceAndSort(const PaymentList& payments)
{
    model().setPaymentsDatasourceArray(payments);
    model().sortPayments();
}

void ZVNCurrentPVC::displayCurrentPaymentsDueWithinDays(double seconds)
{
    setDatasourceAndSort(currentPaymentsArrayDueWithinDays(seconds));
    deselectAll();
    emit summaryShouldBeUpdated();
    // The range is worked back from the seconds, so a caller gives only the limit and the stored
    // range follows it.
    const int range = dateRangeForDays(seconds);
    if (writeRange_)
        writeRange_(range);
    else
        ownRange_ = range;
}

// Sends no summary signal of its own; displayPayments does that for it.
void ZVNCurrentPVC::displayAllCurrentPayments()
{
    setDatasourceAndSort(currentPaymentsArray());
    deselectAll();
    if (writeRange_)
        writeRange_(0);
    else
        ownRange_ = 0;
}

void ZVNCurrentPVC::displayPayments()
{
    const int range = storedDateRange();
    // Anything but 1 to 3 shows the whole list, which also writes 0 back as the stored range.
    if (range >= 1 && range <= 3)
        displayCurrentPaymentsDueWithinDays(daysForDateRange(range));
    else
        displayAllCurrentPayments();
    emit summaryShouldBeUpdated();
}

// --- Refreshes
// ------------------------------------------------------------------------------------------------

void ZVNCurrentPVC::updateTableView(const std::shared_ptr<Payment>& payment)
{
    // The retry holds the shared pointer, so the payment to select stays alive during the wait.
    if (postponeWhileBusy([this, payment] { updateTableView(payment); }))
        return;
    const PaymentList list = currentPaymentsForRange(storedDateRange());
    deselectAll();
    // Without a payment given, the last one in the binder's order is chosen, before the sort; its
    // row can therefore be anywhere in the table.
    const std::shared_ptr<Payment> chosen = payment ? payment : (list.isEmpty() ? nullptr : list.last());
    setDatasourceAndSort(list);
    selectPayment(chosen);
    emit summaryShouldBeUpdated();
}

void ZVNCurrentPVC::updateTableViewAfterManyPastes(const std::shared_ptr<Payment>& payment)
{
    if (postponeWhileBusy([this, payment] { updateTableViewAfterManyPastes(payment); }))
        return;
    // Goes back to the full list so that the payments just added show whatever their due dates.
    // This comes after the busy check, so a refresh put off leaves the stored range alone until it
    // really runs.
    if (writeRange_)
        writeRange_(0);
    else
        ownRange_ = 0;
    deselectAll();
    const PaymentList list = currentPaymentsArray();
    setDatasourceAndSort(list);
    selectPayment(payment ? payment : (list.isEmpty() ? nullptr : list.last()));
    emit summaryShouldBeUpdated();
}

void ZVNCurrentPVC::updateTableViewKeepingSelection()
{
    // Only redraws the existing rows: payments are neither fetched, filtered nor sorted again, so
    // a changed date does not move a row here.
    model().reloadAll();
}

void ZVNCurrentPVC::updateTableViewWithoutSelection()
{
    if (postponeWhileBusy([this] { updateTableViewWithoutSelection(); }))
        return;
    // Despite the name, the selection is carried over. The payments are remembered, not their
    // rows, because the new filter and sort can move them. With rows 2 and 5 selected, if the
    // first payment is now in row 1 and the second is out of range, row 1 alone ends up selected.
    const PaymentList selected = selectedPayments();
    setDatasourceAndSort(currentPaymentsForRange(storedDateRange()));
    QList<int> rows;
    for (const auto& payment : selected) {
        const int row = model().rowOfPayment(payment.get());
        if (row >= 0)
            rows.append(row);
    }
    if (rows.isEmpty())
        deselectAll();
    else
        selectRows(rows);
    emit summaryShouldBeUpdated();
}

void ZVNCurrentPVC::clickedInRow(int row, bool optionKey)
{
    Q_UNUSED(row);
    // A plain click changes nothing here. With the option key the export flag changes for the
    // whole selection, not just for the clicked row.
    if (!optionKey)
        return;
    if (exportFlagsFlipper_) {
        // A flipper, when set, takes over the whole job: the status updates, the balance
        // notification and the save below are skipped.
        exportFlagsFlipper_(selectedPayments());
        return;
    }
    for (const auto& payment : selectedPayments()) {
        // Each payment flips its own flag, so a mixed selection swaps its values and does not
        // become uniform.
        payment->setIsExportable(!payment->isExportable());
        payment->updateStatus();
    }
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    model().reloadAll();
    saveDocumentFast();
}

// --- Commands
// -------------------------------------------------------------------------------------------------

bool ZVNCurrentPVC::validateAction(const QString& action) const
{
    // These commands work on the selection and need at least one selected row; those in the second
    // set are on regardless. An action in neither set is refused, so a new command has to be
    // entered in one of them.
    static const QSet<QString> whenAnySelected = {QStringLiteral("addPaymentToBeneficiaries:"),
                                                  QStringLiteral("addToBenefeciariesAndBenGroup:"),
                                                  QStringLiteral("copy:"),
                                                  QStringLiteral("deletePayments:"),
                                                  QStringLiteral("openChangeDatesWindow:"),
                                                  QStringLiteral("flagForExport:"),
                                                  QStringLiteral("unFlagForExport:"),
                                                  QStringLiteral("cut:"),
                                                  QStringLiteral("duplicate:"),
                                                  QStringLiteral("debitSelectedPayments:"),
                                                  QStringLiteral("doNotDebitSelectedPayments:"),
                                                  QStringLiteral("markAsSalary:"),
                                                  QStringLiteral("unMarkAsSalary:"),
                                                  QStringLiteral("transferSelectedPaymentsToDocument:")};
    static const QSet<QString> always = {QStringLiteral("discardFilesForSelectedAccount:"),
                                         QStringLiteral("reparseEntriesForSelectedAccount:"),
                                         QStringLiteral("newGroupWithAllMyAccountsAsBeneficiaries:"),
                                         QStringLiteral("paste:"),
                                         QStringLiteral("newPaymentFromMenu:"),
                                         QStringLiteral("exportPayments:"),
                                         QStringLiteral("copyBenGroupToPayments:")};
    if (whenAnySelected.contains(action))
        return !selectedRows().isEmpty();
    return always.contains(action);
}

void ZVNCurrentPVC::deleteSelectedRows()
{
    ZVNDocument* binder = document();
    const QList<int> rows = selectedRows();
    if (!binder)
        return;
    QList<DeletedPaymentRecord> records;
    // Everything is collected before the first deletion, because row numbers stop being valid once
    // rows go.
    for (const int row : rows) {
        DeletedPaymentRecord record;
        record.payment = model().paymentAtRow(row);
        record.index = row;
        if (!record.payment)
            continue;
        const QString pdf =
            hooks().pdfPathForPayment ? hooks().pdfPathForPayment(*record.payment) : QString();
        if (!pdf.isEmpty()) {
            record.pdfPath = pdf;
            QFile file(pdf);
            // The bill is read now, while it is still there, so that undo can write it again. If
            // it cannot be opened, hasPdfData stays false and undo leaves the bill out.
            if (file.open(QIODevice::ReadOnly)) {
                record.pdfData = file.readAll();
                record.hasPdfData = true;
            }
        }
        records.append(record);
    }
    if (records.isEmpty())
        return; // nothing selected: no empty step to undo
    QUndoStack& undo = binder->undoStack();
    // Everything up to endMacro becomes a single undo entry. The step that refreshes the list has
    // to be pushed first, since a macro is undone in reverse order.
    undo.beginMacro(localizedMiscString(QStringLiteral("undoDeletePayments")));
    undo.push(new CurrentPVCDeletionStep(*this, records));
    PaymentList deleted;
    for (const DeletedPaymentRecord& record : records) {
        binder->deletePayment(record.payment);
        deleted.append(record.payment);
    }
    undo.endMacro();
    // The model drops the rows itself, so the list is not rebuilt and the stored range stays as it
    // is.
    model().removePayments(deleted);
    deselectAll();
    emit summaryShouldBeUpdated();
    saveDocumentFast();
}

// Expects the payments to be back in the binder already: it restores only their bills, then has
// the list shown.
void ZVNCurrentPVC::pastePaymentsInfos(const QList<DeletedPaymentRecord>& records)
{
    for (const DeletedPaymentRecord& record : records) {
        if (!record.hasPdfData || record.pdfPath.isEmpty())
            continue;
        // A file still at that path is left as it is and only attached again; the saved bytes are
        // written only when it is gone.
        if (!QFileInfo::exists(record.pdfPath)) {
            AtomicFile file(record.pdfPath);
            if (!file.open(QIODevice::WriteOnly) || file.write(record.pdfData) != record.pdfData.size() ||
                !file.commit())
                continue; // the payment comes back without its bill
        }
        if (pdfHooks_.restorePdf)
            pdfHooks_.restorePdf(record.payment, record.pdfPath);
    }
    // Comes back through the observer to updateTableViewAfterManyPastes, which shows all payments
    // and selects the last one of the records; with no records the address is null.
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNSeveralPaymentsAddedNotification"),
                                             records.isEmpty() ? nullptr : records.last().payment.get());
    saveDocumentFast();
}

bool ZVNCurrentPVC::cut()
{
    // Nothing is deleted unless the copy worked, otherwise the payments would be neither in the
    // list nor on the clipboard.
    if (!copy())
        return false;
    deleteSelectedRows();
    return true;
}

std::shared_ptr<Payment> ZVNCurrentPVC::addDuplicatedPayment(const std::shared_ptr<Payment>& payment,
                                                             const QMap<QString, QString>& pdfReferences)
{
    if (!payment || !document())
        return nullptr;
    // Looked up by the serial of the payment that was read, not of the new copy. A serial without
    // an entry gives an empty name, and the copy is then added without a bill.
    const QString billName = pdfReferences.value(payment->serialAsString());
    std::shared_ptr<Payment> copy = document()->addDuplicatedPayment(payment);
    if (copy && !billName.isEmpty() && pdfHooks_.addExistingPdf)
        pdfHooks_.addExistingPdf(copy, billName);
    return copy;
}

bool ZVNCurrentPVC::pasteFromMimeData(const QMimeData& mimeData, QString* error)
{
    ZVNDocument* binder = document();
    if (!binder)
        return false;
    QString reason;
    const std::optional<PaymentList> payments =
        ZVNPaymentsPasteboard::paymentsFromMimeData(mimeData, &reason);
    if (!payments) {
        // A failed read is reported and handed to the caller before any undo macro is opened, so
        // it leaves no empty entry on the undo stack.
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(reason,
                                                                                  "-[ZVNCurrentPVC paste:]");
        if (error)
            *error = reason;
        updateTableView();
        return false;
    }
    // The bill references are optional: if they cannot be read, an empty map is used and the
    // payments are pasted without bills.
    const QMap<QString, QString> references =
        ZVNPaymentsPasteboard::readPdfReferenceClipboard(pdfReferenceClipboardPath())
            .value_or(QMap<QString, QString>());
    bool deprecated = false;
    QUndoStack& undo = binder->undoStack();
    // One macro around the loop, so that a single undo takes back the whole paste.
    undo.beginMacro(localizedMiscString(QStringLiteral("undoAddPayments")));
    for (const auto& payment : *payments) {
        deprecated = deprecated || payment->isDeprecated();
        addDuplicatedPayment(payment, references);
    }
    undo.endMacro();
    // Keeps the stored range, unlike the refresh after an undone deletion, so a pasted payment due
    // later than the range allows is not listed.
    updateTableView();
    // Once per paste, however many pasted payments are of kinds no longer offered.
    if (deprecated)
        ZVNDocumentHost::current().raiseDeprecatedPaymentTypeAlertSheet();
    saveDocumentFast();
    return true;
}

bool ZVNCurrentPVC::paste(QString* error)
{
    // The clipboard needs a QGuiApplication. In a process with only a QCoreApplication the cast
    // gives null, and the paste ends with the same message as an empty clipboard.
    const QMimeData* mime = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::clipboard()->mimeData()
                                : nullptr;
    if (!mime || !mime->hasFormat(ZVNPaymentsPasteboard::paymentsMimeType())) {
        if (error)
            *error = QStringLiteral("There are no payments to paste.");
        return false;
    }
    return pasteFromMimeData(*mime, error);
}

void ZVNCurrentPVC::duplicate()
{
    // Goes through the clipboard, so the copies are made exactly as in a paste, bills and undo
    // entry included.
    if (copy())
        paste();
}

void ZVNCurrentPVC::deletePaymentsNoUndo(const PaymentList& payments)
{
    ZVNDocument* binder = document();
    if (!binder || payments.isEmpty())
        return;
    // Keeps no records of bills and opens no macro; the list is refreshed once, after the last
    // deletion.
    for (const auto& payment : payments)
        binder->deletePayment(payment);
    updateTableView();
}

QStringList ZVNCurrentPVC::allDebitedMyAccountNames() const
{
    QStringList names;
    // Taken from the rows the model holds, so the names depend on the range shown. Only null names
    // are left out.
    for (const auto& payment : model().paymentsDatasourceArray())
        if (!payment->myAccountName().isNull())
            names.append(payment->myAccountName());
    names.removeDuplicates();
    // QString compares by character code, so capitals come first: "Zug" sorts before "aarau".
    std::sort(names.begin(), names.end());
    return names;
}

// --- Drops
// ---------------------------------------------------------------------------------------------------

QString ZVNCurrentPVC::dragSourceFormat()
{
    // Marks a drag that began in this list, so that acceptDrop can turn it down.
    return QStringLiteral("application/x-zvn-current-payments-rows");
}

bool ZVNCurrentPVC::canTakeDrop(const QMimeData& mime)
{
    // Looks at the formats alone, which is quick enough while hovering; acceptDrop can still
    // refuse the files themselves.
    return mime.hasFormat(DraggedPayments::clipboardType()) || mime.hasUrls();
}

ZVNCurrentPVC::DroppedFiles ZVNCurrentPVC::checkDroppedFiles(const QList<QUrl>& urls)
{
    DroppedFiles files;
    const auto refuse = [&files](const char* key, const QString& name) {
        // One bad file refuses the whole drop: the paths gathered so far are thrown away, and only
        // the refusal goes back.
        files = DroppedFiles();
        files.refusal = localizedMiscString(QString::fromLatin1(key)).arg(name);
        return files;
    };
    for (const QUrl& url : urls) {
        // Only the name is ever shown: the rest of an outside URL says nothing to the user.
        const QString name = url.fileName().isEmpty() ? url.toDisplayString() : url.fileName();
        if (!url.isLocalFile())
            return refuse("dropRefusedNotAFile", name);
        const QFileInfo info(url.toLocalFile());
        if (info.isDir())
            return refuse("dropRefusedFolder", name);
        // Devices, pipes and sockets would be waited on or read without end.
        if (!info.exists() || !info.isFile() || !info.isReadable())
            return refuse("dropRefusedNotAFile", name);
        // The suffix is what follows the last dot, compared with case: "bill.PDF" is taken,
        // "bill.Pdf" is refused, and "may.2.csv" counts as csv.
        const QString suffix = info.suffix();
        QStringList* kind = nullptr;
        if (suffix == DraggedPayments::fileExtension())
            kind = &files.draggedPayments;
        else if (suffix == QLatin1String("pdf") || suffix == QLatin1String("PDF"))
            kind = &files.pdfs;
        else if (suffix == QLatin1String("csv"))
            kind = &files.csv;
        else if (suffix == QLatin1String("ovzvvpcc"))
            kind = &files.vpcc;
        if (!kind)
            return refuse("dropRefusedType", name);
        // A file of exactly the maximum size still passes.
        if (info.size() > maxDroppedFileBytes)
            return refuse("dropRefusedTooLarge", name);
        // Resolves links to the real path; the result is empty when the file has disappeared since
        // the check above.
        const QString path = info.canonicalFilePath();
        if (path.isEmpty())
            return refuse("dropRefusedNotAFile", name);
        kind->append(path);
    }
    return files;
}

// False means nothing was taken, and an empty refusal means there is nothing to tell the user.
// True can still come with a refusal text, when some importers failed.
bool ZVNCurrentPVC::acceptDrop(const QMimeData& mime, bool fromThisList, QString* refusal)
{
    const auto refuse = [refusal](const QString& reason) {
        if (refusal)
            *refusal = reason;
        return false;
    };
    ZVNDocument* binder = document();
    if (!binder)
        return refuse(QString());
    // Asked before the selection is cleared: a single selected row may have a field whose content
    // does not pass its check, and the drop must not take the selection away from it.
    if (selectedRows().size() == 1 && selectedFieldCheck_ && !selectedFieldCheck_())
        return refuse(QString());
    deselectAll();
    if (fromThisList || mime.hasFormat(dragSourceFormat()))
        return refuse(QString());
    // Payments in the drag data win over file URLs: when both are present, the URLs are not looked
    // at.
    if (mime.hasFormat(DraggedPayments::clipboardType())) {
        QString reason;
        if (!binder->importPaymentsFromMimeData(mime, &reason)) {
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                reason, "-[ZVNCurrentPVC tableView:acceptDrop:row:dropOperation:]");
            return refuse(localizedMiscString(QStringLiteral("dropRefusedPayments")).arg(reason));
        }
        updateTableView();
        saveDocumentFast();
        return true;
    }
    const DroppedFiles files = checkDroppedFiles(mime.urls());
    if (!files.refusal.isNull())
        return refuse(files.refusal);
    // A list format whose reader is missing refuses the whole drop before any file is read.
    if (!files.csv.isEmpty() && !csvImporter_)
        return refuse(localizedMiscString(QStringLiteral("dropRefusedCsv"))
                          .arg(QFileInfo(files.csv.first()).fileName()));
    if (!files.vpcc.isEmpty() && !vpccImporter_)
        return refuse(localizedMiscString(QStringLiteral("dropRefusedVpcc"))
                          .arg(QFileInfo(files.vpcc.first()).fileName()));
    QStringList reasons;
    // Skips an importer that has no files, which matters because calling an empty std::function
    // throws. A failure only adds its reason, so the importers after it still run.
    const auto run = [&reasons](const FilesImporter& importer, const QStringList& paths) {
        QString reason;
        if (!paths.isEmpty() && !importer(paths, &reason) && !reason.isEmpty())
            reasons << reason;
    };
    // All files in one step with one alert about deprecated slip types; a refused file says why itself.
    binder->importDraggedPaymentsAtPaths(files.draggedPayments);
    run(csvImporter_, files.csv);
    run(vpccImporter_, files.vpcc);
    if (!files.pdfs.isEmpty()) {
        // Without an importer set, the bills go to the shared one, and no reason is collected from
        // it.
        if (pdfImporter_)
            run(pdfImporter_, files.pdfs);
        else
            ZVNCommonInDocument6And7::sharedCommonInDocument6And7().importPDFsAtPaths(files.pdfs);
    }
    // Only dropped payment files refresh and save here; a drop of other kinds leaves both to its
    // importers.
    if (!files.draggedPayments.isEmpty()) {
        updateTableView();
        saveDocumentFast();
    }
    // If the csv importer fails with a reason and the bills go through, the caller gets true
    // together with the csv reason.
    if (!reasons.isEmpty() && refusal)
        *refusal = reasons.join(QLatin1Char('\n'));
    return true;
}

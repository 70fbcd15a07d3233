/*
 * Runs an export from the grouped orders to the saved binder. validateExport moves old dates,
 * writes the files and any wished PDFs, finalises the orders of the written files, pushes one undo
 * step and saves, in that order. The undo record is gathered during the writing, because the
 * earlier payment statuses have to be read before the orders are finalised.
 * aFileHasSuccessfullyBeenExported_ links the calls: validateExport and saveAfterUpload set it,
 * and cancelExport reads it to choose between a full save and a crash backup alone.
 */
#include "mainwindow/ZVNExportController.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentCommands.h"
#include "binder/ZVNFastSaveManager.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNExportChecks.h"
#include "mainwindow/ZVNOrdersDatasourceController.h"
#include "model/ExportServices.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QUndoCommand>

namespace {

// The export's one step on the binder's undo stack. The export itself has happened when the step is
// pushed; undoing it takes the files away and gives the payments their earlier statuses (the document's
// export undo), redoing puts both back.
class ZVNExportUndoStep : public QUndoCommand
{
public:
    ZVNExportUndoStep(ZVNDocument& document, ZVNDocument::ExportUndoRecords records)
        : QUndoCommand(localizedMiscString(QStringLiteral("undoPaymentsExport"))),
          undoExport_(document, std::move(records), text())
    {}
    void redo() override
    {
        // QUndoStack::push calls redo() at once, but by then the export has already happened. The
        // first call is therefore swallowed, and only later ones act.
        if (firstRun_) {
            firstRun_ = false;
            return;
        }
        // The calls are crossed on purpose: the wrapped command stands for undoing the export, so
        // its undo() brings the export back and its redo(), called from undo() below, takes it
        // away.
        undoExport_.undo();
    }
    void undo() override { undoExport_.redo(); }

private:
    ZVNUndoExportCommand undoExport_;
    bool firstRun_ = true;
};

int exportControllerPreviousStatus(const std::shared_ptr<Payment>& payment)
{
    // A payment without a status is recorded as 0, so the undo record has a number for each
    // payment.
    return payment->status().value_or(0);
}

} // namespace

ZVNExportController::ZVNExportController(ZVNDocument& document, ZVNAppsPreferences* preferences)
    : document_(document), orders_(std::make_unique<ZVNOrdersDatasourceController>(preferences))
{}

// Defined here, where ZVNOrdersDatasourceController is a complete type; the header only declares
// it, and the unique_ptr could not delete it there.
ZVNExportController::~ZVNExportController() = default;

ZVNPaymentsParser& ZVNExportController::parser() const
{
    return orders_->paymentsParser();
}

void ZVNExportController::setupWithZvnDataOverridesWantsUpload(bool overridesWantsUpload)
{
    orders_->paymentsParser().setDocumentsName(document_.documentNameWithoutExtension());
    orders_->setupWithZvnDataOverridesWantsUpload(&document_.zvnData(), overridesWantsUpload);
}

void ZVNExportController::checkDates(const QDateTime& now)
{
    ZVNData& data = document_.zvnData();
    for (const auto& payment : parser().payments()) {
        const QDateTime old = payment->date();
        // The comparison includes the time of day: with `now` at 14:30, a payment dated today at
        // 00:00 is moved to 14:30, while one dated today at 15:00 keeps its date.
        if (!old.isValid() || old < now) {
            payment->setDate(now);
            // The index is given the old date as well as the new one, so `old` has to be read
            // before setDate. The accounting date below is filled from dateString() after the
            // change and so follows the new date.
            data.indexPaymentWithOldValueAndNewValueForAttribute(payment, old, now, QStringLiteral("date"));
            if (payment->accDate().isEmpty())
                payment->setAccDate(payment->dateString());
        }
    }
}

void ZVNExportController::clearPain001TemporarySettings()
{
    orders_->clearPain001TemporarySettings();
}

ZVNExportController::Result ZVNExportController::validateExport(const QDateTime& now)
{
    Result result;
    const QList<ZVNPaymentsParser::FilePtr> files = parser().PaymentsFiles();
    bool anyForUpload = false;
    for (const auto& file : files)
        anyForUpload = anyForUpload || file->wantsUpload();
    checkDates(now);

    ZVNDocument::ExportUndoRecords record;
    QList<ZVNPaymentsParser::OrderPtr> finalised;
    for (const auto& file : files) {
        // With three files of which one is meant for upload, the other two are written here and
        // the third is only reported through uploadsPending; its orders are not finalised.
        if (anyForUpload && file->wantsUpload()) {
            result.uploadsPending = true;
            continue;
        }
        QString error;
        if (!file->writePaymentsFile(&error)) {
            // Its orders stay in the sheet and their payments current: nothing of them went out.
            result.errors.append(QStringLiteral("%1: %2").arg(file->fileName(), error));
            continue;
        }
        const QString folder = file->fileDirectoryPath();
        // The entry is created at the first successful write into a folder, and further files
        // there share it. A failed file never gets this far, so an empty record later means that
        // nothing was written.
        ZVNDocument::ExportUndoRecord& entry = record[folder];
        entry.allFileNames.append(file->fileName());
        result.writtenPaths.append(QDir(folder).filePath(file->fileName()));
        ++result.filesWritten;
        aFileHasSuccessfullyBeenExported_ = true;
        for (const auto& order : file->orders()) {
            // Read before finalizeWrittenOrders below, since undo has to give back the statuses
            // from before the export.
            for (const auto& payment : order->payments())
                entry.paymentsAndStatuses.append({payment, exportControllerPreviousStatus(payment)});
            if (createsPdfs_) {
                // One moment for the name written and the name the undo removes.
                const QString pdfName = ZVNExportChecks::exportSafeFileName(order->pdfOrderFileName(now) +
                                                                            QStringLiteral(".pdf"));
                const QString pdfPath = QDir(folder).filePath(pdfName);
                QString pdfError;
                // A failed PDF only adds an error line: the payment file is already out, so the
                // order is still finalised. The PDF's name enters the undo record only on success,
                // so undo is not asked to remove a file that was not written.
                if (ExportServices::current().writePaymentsAsPdf(order->payments(), order->documentsName(),
                                                                 order->pdfOrderTitle(), pdfPath,
                                                                 &pdfError)) {
                    entry.allFileNames.append(pdfName);
                    result.writtenPaths.append(pdfPath);
                    ++result.pdfsWritten;
                } else {
                    result.errors.append(QStringLiteral("%1: %2").arg(pdfName, pdfError));
                }
                ExportServices::current().noteFileSystemChanged(pdfPath);
            }
            finalised.append(order);
        }
    }
    // Finalised here, on the main thread; their rows leave the sheet. The one-export options go with them:
    // their files are written.
    orders_->finalizeWrittenOrders(finalised);
    for (const auto& order : finalised) {
        for (const auto& payment : order->payments())
            payment->clearPain001TemporarySettings();
    }
    if (!record.isEmpty()) {
        // The stack owns the step from here on. One step holds the records of all folders, so a
        // single undo takes back the whole export.
        document_.undoStack().push(new ZVNExportUndoStep(document_, record));
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNGraphDataShouldBeResetNotification"));
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    }
    // While uploads are pending, the list keeps its one-export options for the files still waiting
    // in the sheet.
    if (!result.uploadsPending)
        clearPain001TemporarySettings();
    // Saving comes last, so that the binder and the backup are written after the orders are
    // finalised.
    if (result.filesWritten > 0)
        saveBinderAndCrashBackup(result);
    return result;
}

void ZVNExportController::cancelExport()
{
    // Cleared before either branch writes, so the options are gone by the time the payments are
    // stored. If no file went out, the binder itself is not saved and only the backup is renewed.
    clearPain001TemporarySettings();
    Result ignored;
    if (aFileHasSuccessfullyBeenExported_)
        saveBinderAndCrashBackup(ignored);
    else {
        ZVNFastSaveManager& backup = ZVNFastSaveManager::sharedFastSaveManager();
        backup.setPaymentsToSave(document_.currentPaymentsArray());
        backup.saveDocumentFast();
    }
}

// The backup is written first, and waited for: should the binder's save fail, the backup on disk already
// holds the current payments without the exported ones, so a restart after a crash cannot offer them again.
bool ZVNExportController::saveAfterUpload(QString* error)
{
    // Marks the showing as having exported, so a later cancelExport also saves the binder and not
    // just the backup.
    aFileHasSuccessfullyBeenExported_ = true;
    Result result;
    saveBinderAndCrashBackup(result);
    if (!result.saved && error)
        *error = result.errors.join(QLatin1Char('\n'));
    return result.saved;
}

// The outcome goes into the caller's result: `saved` is set either way, and a save error is
// appended after the file and PDF errors already collected.
void ZVNExportController::saveBinderAndCrashBackup(Result& result)
{
    ZVNFastSaveManager& backup = ZVNFastSaveManager::sharedFastSaveManager();
    backup.setPaymentsToSave(document_.currentPaymentsArray());
    backup.saveDocumentFast();
    backup.waitUntilWritten();
    QString error;
    result.saved = document_.saveDocument(&error);
    if (!result.saved)
        result.errors.append(error);
    backup.waitUntilWritten();
}

// The folder name is filled in together with the other texts or after the count, so a percent sign
// followed by a digit in it is not taken for a place marker. One file and no PDF picks the "One"
// text, three files the "Several" text with 3 as the count.
QString ZVNExportController::exportResultMessage(int files, int pdfs, const QString& folderName)
{
    // Each count carries its own singular or plural noun: "1 payment file and 2 PDF orders".
    if (files > 0 && pdfs > 0)
        return localizedMiscString(QStringLiteral("dtaEzagAndPdfFilesCreatedNotification"))
            .arg(localizedMiscPluralString(QStringLiteral("paymentFilesCount"), files),
                 localizedMiscPluralString(QStringLiteral("pdfOrdersCount"), pdfs), folderName);
    if (files > 0 && pdfs == 0)
        return localizedMiscString(files == 1 ? QStringLiteral("dtaEzagFilesCreatedNotificationOne")
                                              : QStringLiteral("dtaEzagFilesCreatedNotificationSeveral"))
            .arg(files)
            .arg(folderName);
    if (files == 0 && pdfs > 0)
        return localizedMiscString(pdfs == 1 ? QStringLiteral("pdfFilesCreatedNotificationOne")
                                             : QStringLiteral("pdfFilesCreatedNotificationSeveral"))
            .arg(pdfs)
            .arg(folderName);
    return QString();
}

// The logic of the export sheet: the binder's exportable payments grouped into orders per own account and
// files per contract by the export's orders list, written to the export folder with a PDF of each order
// when wished, the orders finalised, one undo step registered for the whole export, and the binder and its
// crash backup brought up to date before the sheet may close, so that a crash can never bring exported
// payments back as current. The orders list is the one source of the orders: what its rows show, with the
// options set on them, is what the files hold.
//
// Owned by the export sheet (or a test) for one showing; refers to the shown binder's document, which must
// outlive it. Main thread only.
#pragma once

#include "paymentfiles/ZVNPaymentsParser.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

class ZVNAppsPreferences;
class ZVNDocument;
class ZVNOrdersDatasourceController;

class ZVNExportController
{
public:
    // The preferences give the orders list its options per IBAN (batch booking, advice type); without them
    // fresh preferences' answers hold.
    explicit ZVNExportController(ZVNDocument& document, ZVNAppsPreferences* preferences = nullptr);
    ~ZVNExportController();
    ZVNExportController(const ZVNExportController&) = delete;
    ZVNExportController& operator=(const ZVNExportController&) = delete;

    // Groups the exportable payments afresh into the orders list; with `overridesWantsUpload` no file asks
    // for an upload.
    void setupWithZvnDataOverridesWantsUpload(bool overridesWantsUpload);
    ZVNOrdersDatasourceController& ordersDatasourceController() const { return *orders_; }
    ZVNPaymentsParser& parser() const;
    ZVNDocument& document() const { return document_; }

    bool createsPdfsForOrders() const { return createsPdfs_; }
    void setCreatesPdfsForOrders(bool value) { createsPdfs_ = value; }

    // What one press of the export button did.
    struct Result
    {
        int filesWritten = 0;
        int pdfsWritten = 0;
        QStringList writtenPaths;    // pain.001 files and PDFs
        QStringList errors;          // one line per file or PDF that could not be written
        bool uploadsPending = false; // files meant for upload stay in the sheet
        bool saved = false;          // the binder was saved after the files went out
    };
    // Writes every file not meant for upload (all of them when none is), finalises their orders, registers
    // one undo step for it all and saves the binder and the crash backup when a file went out.
    Result validateExport(const QDateTime& now = QDateTime::currentDateTime());
    // Orders the bank accepted were finalised by a connection: the binder and the crash backup are brought
    // up to date as after an export; false with the reason in `error` when the binder could not be saved.
    bool saveAfterUpload(QString* error = nullptr);
    // Cancelling: the one-export options leave the payments; the crash backup is written again.
    void cancelExport();
    // Moves missing and past execution dates to `now`; an empty accounting date takes the new date.
    void checkDates(const QDateTime& now);
    void clearPain001TemporarySettings();
    // Whether a file went out during this showing (the window refreshes graphs and balances after a cancel).
    bool aFileHasSuccessfullyBeenExported() const { return aFileHasSuccessfullyBeenExported_; }

    // The user's notice after an export to disk, null when nothing was written.
    static QString exportResultMessage(int files, int pdfs, const QString& folderName);

private:
    void saveBinderAndCrashBackup(Result& result);

    ZVNDocument& document_;
    std::unique_ptr<ZVNOrdersDatasourceController> orders_;
    bool createsPdfs_ = false;
    bool aFileHasSuccessfullyBeenExported_ = false;
};

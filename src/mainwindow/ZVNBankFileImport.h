// Bank files the user picks from the File menu ("Read Bank Files…"): pain.002 status reports are applied
// to the shown binder's sent payments, camt.053 statements go through the ISO intake into the statements
// store, and camt.054 notifications lend their bookings' references to the statement entries (those held
// and those read later). A statement of another family (MT940, OFX, the postal bank's XML) is read by the
// reader of the bank of the own account it names, filed in that account's folder and stored. Each file gets one line of outcome the window shows, so a report that answers none of this
// binder's payments, a statement that adds no booking, or a file that is no bank file, is said as such
// (with the reason) and never passes for success.
//
// A report that changed payments has its binder saved at once: the payments it answers are archived ones,
// which the crash backup does not keep.
//
// One run per command; main thread (it changes payments through the installed ISO intake services).
#pragma once

#include <QPair>
#include <QString>
#include <QStringList>

class ZVNDocument;

class ZVNBankFileImport
{
public:
    enum class FileOutcome {
        ReportApplied,   // a status report that answered payments of the binder
        ReportUnmatched, // a status report for none of the binder's payments
        StatementRead,   // a camt.053 statement whose bookings the statements store now holds
        StatementNoNews, // a camt.053 statement without bookings, or whose bookings the store held already
        NotificationRead, // a camt.054 notification whose references are kept for the statement entries
        Refused          // no bank file of the kinds read here, one that cannot be read, or a statement
                         // whose bookings the store did not keep
    };

    struct FileResult
    {
        QString fileName;
        FileOutcome outcome = FileOutcome::Refused;
        int payments = 0; // payments whose status a report changed
        int entries = 0;  // bookings a statement added to the statements store; entries a notification
                          // lent references to
        // The accounts a statement names, each with the bookings read for it (new or known).
        QList<QPair<QString, qsizetype>> accounts;
        QString text; // the lines shown for the file
    };

    // The binder saved after a report changed payments (not owned; may be null: nothing saved).
    explicit ZVNBankFileImport(ZVNDocument* document) : document_(document) {}

    // Reads each file in turn; one result per file, in order.
    QList<FileResult> importFiles(const QStringList& paths);
    FileResult importFile(const QString& path);

    // Whether some report changed payments (the lists then need redrawing); whether the binder was saved.
    bool paymentsChanged() const { return paymentsChanged_; }
    bool saved() const { return saved_; }
    // The alert text for the results: every file's lines.
    static QString summaryText(const QList<FileResult>& results);
    // Whether every file was read as what it is.
    static bool allRead(const QList<FileResult>& results);

private:
    FileResult importStatusReport(const QString& path, FileResult result);
    static FileResult importStatement(const QString& path, FileResult result);
    // An MT940, OFX or postal-bank XML statement of one of the binder's own accounts.
    FileResult importBankStatement(const QString& path, FileResult result);
    static FileResult importNotification(const QString& path, FileResult result);

    ZVNDocument* document_ = nullptr;
    bool paymentsChanged_ = false;
    bool saved_ = false;
};

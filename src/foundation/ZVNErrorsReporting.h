// The one error log of the program. Every internal fault is appended with the moment, the program's name
// and version, a description and the reporter's context ("-[Class selector]"), and the log is written at
// once to "ErrorsReporting" in the database folder: a keyed archive whose root is the log itself, with the
// entries under "errorsReporting" and the once-only marks under "alreadyReportedErrors".
//
// Entries are grouped: the null key (NSNull) holds the entries reported since the last read-out; a date key
// holds the entries handed out by the read-out at that moment. The read-outs ("LAST ERRORS", "ALL ERRORS")
// are the texts the help desk and the errors window show.
//
// Reports may come from any thread: every operation takes one lock, so appending and saving never
// interleave. Other copies of the program share the file: each save takes in, under the file's guard, the
// entries another copy wrote since this one last read or wrote it. A save that fails is noted once in memory
// (as an entry) and not reported again through the log, so a missing folder or a full disk cannot make saving
// recurse. The log keeps the newest maxEntries (2000) entries; older ones are dropped, oldest group first, so
// the file cannot grow without bound. A file that cannot be read is moved aside
// ("ErrorsReporting.unreadable") before a new log starts.
#pragma once

#include "foundation/ZVNError.h"
#include "platform/ArchiveObject.h"
#include "platform/SharedFileGuard.h"

#include <QSet>

#include <memory>
#include <mutex>

class ZVNErrorsReporting : public ArchiveObject, public std::enable_shared_from_this<ZVNErrorsReporting>
{
public:
    static constexpr int maxEntries = 2000;

    ZVNErrorsReporting(); // an empty log (use loadedErrorsReporting or sharedErrorsReporting)

    // The shared log, loaded from the file at the first call and kept for the life of the process.
    static ZVNErrorsReporting& sharedErrorsReporting();
    // A log read from the file: the archived log, a log holding a bare dictionary root's groups, or an
    // empty log in every other case.
    static std::shared_ptr<ZVNErrorsReporting> loadedErrorsReporting();
    // The file's path, taken from the current database folder at each call.
    static QString path();
    // The classes the file may hold.
    static const ArchiveClassSet& secureCodingClasses();

    // Reporting: appends one entry to the new entries and saves. A null context is stored as "No context",
    // an empty or null description as "No description".
    void reportErrorDescriptionContext(const QString& description, const char* context);
    void reportErrorContext(const ZVNError& error, const char* context);
    void reportErrorContextWithStackSymbols(const ZVNError& error, const char* context,
                                            bool withStackSymbols);
    void reportErrorDescriptionContextWithStackSymbols(const QString& description, const char* context,
                                                       bool withStackSymbols);
    // The calling frame as "Stack:", "Framework:", "Memory address:", "Class caller:", "Function caller:"
    // lines, or "No stack symbols" when the frame cannot be named.
    QString stackSymbols() const;

    // Read-outs.
    QString stringForError(const ArchiveValue& entry) const;
    QString lastReportForHelpDesk();
    QString allReportsForHelpDesk();

    // Once-only marks.
    bool hasMissingIbanForAccountAlreadyBeenReported(const QString& account) const;
    void reportMissingIbanForAccount(const QString& account); // does not save

    // Holds the saves of the reports made while it lives (on any thread) and saves once when the last one
    // ends: a bulk step that may report once per file (reading a year of daily statements) would otherwise
    // write the whole log, synchronised to disk, for each report.
    class SavingDeferred
    {
    public:
        SavingDeferred();
        ~SavingDeferred();
        SavingDeferred(const SavingDeferred&) = delete;
        SavingDeferred& operator=(const SavingDeferred&) = delete;
    };

    // Maintenance.
    void save();
    void clear();
    void clearAlreadyReportedErrors();
    void saveDebugLogStringToDesktop() {}

    // A snapshot of the entries (groups) and of the marks, for the errors window and tests.
    std::shared_ptr<ArchiveDictionary> errorsReporting() const;
    std::shared_ptr<ArchiveDictionary> alreadyReportedErrors() const;
    // The message of the last failed save, empty once a save succeeds again.
    QString lastSaveFailure() const;

    // Keyed archive.
    static QString staticArchiveClassName() { return QStringLiteral("ZVNErrorsReporting"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

private:
    void appendEntry(const QString& description, const char* context, const QString& stack);
    void saveLocked();
    void noteSaveFailure(const QString& message);
    void fileNewEntriesLocked();
    void trimLocked();
    std::shared_ptr<ArchiveArray> newEntriesLocked() const;
    void rememberEntriesLocked();
    void takeInOtherProcessesEntriesLocked(const QString& file);

    mutable std::recursive_mutex mutex_;
    int savingDeferred_ = 0;
    bool savePending_ = false;
    std::shared_ptr<ArchiveDictionary> errorsReporting_;
    std::shared_ptr<ArchiveDictionary> alreadyReportedErrors_;
    QString saveFailure_;
    // The entries of the file as this process last read or wrote it, and that version's stamp.
    QSet<QString> fileEntries_;
    SharedFileGuard::Stamp fileStamp_;
};

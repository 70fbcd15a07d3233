// Which binder each person using the database has open: one record per host and login name in
// "CurrentBinderForUser.plist" at the top of the package, the older single-binder record of edition 4 taken
// over once, and the binder the main window shows, answered from any thread.
//
// The record file is read and written at every call (another person's copy of the program may have changed
// it in between), each change under the guard between processes (SharedFileGuard), so entries of other
// hosts and users are written back untouched even when they were written a moment before. A record file that
// exists but cannot be read is moved aside ("CurrentBinderForUser.plist.unreadable") before a new one is
// written, so nobody's record is silently replaced by an empty one.
#pragma once

#include <QString>
#include <functional>
#include <mutex>
#include <optional>

class PlistValue;

class ZVNBindersManager
{
public:
    // The one instance. Fetched on the main thread, it refreshes the cached name of the binder the main
    // window shows, so threads that ask later see it as of that moment.
    static ZVNBindersManager& sharedBindersManager();

    static QString recordFileName() { return QStringLiteral("CurrentBinderForUser.plist"); }
    static QString recordFilePath();
    // "Zolvan4_DB_Info.plist": the record of edition 4, read only when this user has no entry.
    QString infoPath() const;

    // The record file's dictionary; no value when the file is missing or cannot be read.
    std::optional<PlistValue> currentBinderForUserDictionary() const;
    // This user's entry, or a null text. Creates the record file when it is missing.
    QString currentDocumentNameForCurrentUserDefinedInDatabasePlist();
    // This user's binder file name, falling back to (and taking over) the edition-4 record; a null text
    // when neither has one, or when the recorded name is not a plain file name of the package.
    QString currentDocumentNameDefinedInDatabasePlist();
    QString currentDocumentNameDefinedInDatabasePlistWithoutExtension();
    // Records a binder file name for this user; false (and an error-log entry) for a null name or a
    // failed write.
    bool setCurrentDocumentNameDefinedInDatabasePlist(const QString& name);

    // The file name of the binder the main window shows: asked now on the main thread, the cached name on
    // any other thread.
    QString currentDocumentNameDefinedInMainWindow();
    QString currentDocumentNameDefinedInMainWindowWithoutExtension();
    QString currentDocumentNameDefinedInMainWindowCached() const;
    void setCurrentDocumentNameDefinedInMainWindowCached(const QString& name);
    void cacheCurrentDocumentNameDefinedInMainWindow();

    // Who tells the file name of the binder the main window shows (the documents manager installs it);
    // without one the main window shows none.
    static void setMainWindowDocumentNameProvider(std::function<QString()> provider);

private:
    ZVNBindersManager() = default;
    // The record file as a dictionary: an empty one when missing or when the unreadable file was moved
    // aside; no value when an unreadable file could not be moved aside (then nothing may be written).
    std::optional<PlistValue> readableRecordDictionary();
    bool writeRecordDictionary(const PlistValue& dictionary, const char* context);

    mutable std::mutex cacheMutex_;
    QString mainWindowNameCached_;
};

// The binder locks of a database that several people may use, also from a shared disk: "Locks" at the top
// of the package, a keyed archive whose root holds, per binder name, who holds it (login name, host,
// process identifier, date). A lock of another user or host keeps this copy of the program from opening
// binders and from changing the database's structure; so does a lock of another copy of this user on this
// computer while its process runs (two copies would save one binder over each other), not one of a copy
// that has ended.
//
// Every read-modify-write of the file runs under the guard between processes (SharedFileGuard, the side file
// "Locks.guard"), so two copies taking locks at the same moment cannot overwrite each other's record.
// Clearing all locks removes the guard file too. A lock file that cannot be
// read is set aside ("Locks.unreadable") and, until the user clears all locks, every question answers
// "used by somebody else": an unreadable file may hold another person's lock, so it never reads as free.
#pragma once

#include "platform/ArchiveObject.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class SharedFileGuard;

class ZVNLock : public ArchiveObject
{
public:
    struct Record
    {
        QDateTime date;
        QString securitySessionID;
        QString name;
        QString host;
        QString document;
    };
    // Who this process is; the documents manager and tests may set it (a contention test runs two
    // "users" on one machine).
    struct Identity
    {
        QString userName;
        QString host;
        QString securitySessionID;
    };

    static QString staticArchiveClassName() { return QStringLiteral("ZVNLock"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

    static QString lockFilePath();
    static QString unreadableLockFilePath();
    static const ArchiveClassSet& secureCodingClasses();
    static Identity processIdentity();
    static void setProcessIdentity(const Identity& identity);

    // The locks as the file holds them now, records of binders no longer in the package cleared. Never
    // null: when the file cannot be read (or its guard not taken) the object answers cannotTell().
    static std::shared_ptr<ZVNLock> locks();
    // Deletes the lock file and a set-aside unreadable one.
    static void resetLocks();
    // With Option, Command and Control held, clears every lock once `confirm` agrees; true when it did.
    static bool checkShoulResetLocks(const std::function<bool()>& confirm);
    // Names without extension of the "ZVda" binder files at the top of the package.
    static QStringList documentNamesInBundleWithoutFileExtension();

    // True when the locks could not be read: every question then answers "used by somebody else", and
    // taking or releasing a lock does nothing.
    bool cannotTell() const { return cannotTell_; }

    // Takes this user's lock of a binder (re-reading the file under its guard); false when another user or
    // host holds it or the file cannot be told.
    bool lockDocument(const QString& name);
    // Releases this user's lock; another user's record stays.
    bool unlockDocument(const QString& name);
    // Removes a binder's record from this object; does not save.
    void clearLock(const QString& name);
    // Writes this object's records over the file (under its guard).
    bool save();

    bool isMeUsingDocument(const QString& name) const;
    QStringList documentNamesWithoutExtensionInLocks() const;
    QStringList documentNamesWithoutExtensionInLocksNotSetByMe() const;
    bool isDatabaseUsedBySomebodyElseGetIsBinderUsedForBinder(bool* isBinderUsed, const QString& binder) const;
    bool isDatabaseUsedBySomebodyElse() const;
    bool isBinderUsedBySomebodyElse(const QString& name) const;
    QString currentlyLockedDocumentNameWithExtension() const;
    QString userOfDocumentInLocks(const QString& name) const;
    QString hostOfDocumentInLocks(const QString& name) const;
    QDateTime dateOfLockForDocument(const QString& name) const;
    QString userName() const;
    QString host() const;
    QString securitySessionID() const;
    // The "lockMessage" text: binder, holder, lock date ("dd-MM-yyyy hh:mm") and host.
    QString messageForUsedDocument(const QString& name) const;

    const QMap<QString, Record>& records() const { return locks_; }

private:
    static QString documentsNameWithoutExtension(const QString& name);
    bool isMine(const Record& record) const;
    // A record of another process of this computer that still runs and holds the lock.
    static bool isHeldByAnotherCopy(const Record& record);
    // Reads the file into this object; false when it cannot be read (then set aside when it is damaged).
    bool reload();
    // With the guard held, reload(); else (or when that fails) the "cannot tell" state. False then.
    bool reloadOrFailClosed(const SharedFileGuard& guard);
    bool writeFile();

    QMap<QString, Record> locks_;
    bool cannotTell_ = false;
};

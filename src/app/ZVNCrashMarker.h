// The crash marker "CrashSemaphore" at the top of the database package: one entry per person (host name,
// "-", login name) holding the moment that person's run found the database. A run that ends normally
// removes its entry; an entry found at start-up means the previous run of this person on this host never
// reached its end, so its binder lock and crash backup are its own leftovers.
//
// Entries of other people stay as they are; the file goes when its last entry goes. Failures to write or
// remove are not reported: the marker only helps the next start. Main thread.
#pragma once

#include <QDateTime>
#include <QString>

class ZVNCrashMarker
{
public:
    // The marker of `packagePath` for `userKey` (this process's person when empty).
    explicit ZVNCrashMarker(const QString& packagePath, const QString& userKey = QString());

    static QString fileName() { return QStringLiteral("CrashSemaphore"); }
    // "<host>-<login name>" of this process, as the binder locks see it.
    static QString currentUserKey();

    QString path() const;
    QString userKey() const { return userKey_; }
    bool hasEntryForUser() const;
    // This person's entry set to `moment`; a missing or unreadable file is started afresh.
    bool mark(const QDateTime& moment = QDateTime::currentDateTime());
    // This person's entry removed; the file removed when nothing else is left.
    void removeEntry();

private:
    QString packagePath_;
    QString userKey_;
};

// Binder locks between people sharing a database: whose record counts as whose, stale records, a damaged
// lock file that must never read as "free", two processes contending for one binder, and two running copies
// of one user.
#include "TestMain.h"
#include "database/ZVNLock.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/PathUtilities.h"
#include "platform/KeyedArchiver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>

namespace {

// Deletes the whole directory at currentDatabasePath() and builds it anew with one empty file per
// binder name, so that path must point at something disposable while this class runs.
void lockTestPackage(const QStringList& binders)
{
    QDir(currentDatabasePath()).removeRecursively();
    QDir().mkpath(currentDatabasePath());
    for (const QString& binder : binders) {
        // The files stay empty because the cases address binders by name only. Whether the file
        // exists does matter: recordsOfRemovedBindersDisappear() deletes one to make its record
        // go.
        QFile file(currentDatabasePath() + QLatin1Char('/') + binder + QStringLiteral(".ZVda"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

// Makes this process pass for another person from here on. The identity is process-wide, so the
// cases switch it first and then fetch a new object from ZVNLock::locks() to ask as that person.
void lockTestAs(const QString& user, const QString& host, const QString& session = QStringLiteral("100"))
{
    ZVNLock::setProcessIdentity({user, host, session});
}

} // namespace

// One process plays several people by switching its identity between calls. Where a real second
// process matters, for contention, a killed holder or a live one, the cases start the
// ZV_LOCK_CONTENDER program instead.
class ZVNLockTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row as well, so a binder file removed by one case is back
    // for the next.
    void init() { lockTestPackage({QStringLiteral("Privat"), QStringLiteral("Firma")}); }
    // Runs even after a failed check has left the test function early, so a borrowed identity
    // cannot leak into the next case.
    void cleanup() { ZVNLock::setProcessIdentity({}); }

    // Who may use a binder that "anna" on "pc1" has locked.
    void holderIsUserAndHost_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("mine");
        // In each row session 100 writes the record and session 200 asks about it, so a differing
        // session alone does not make a lock somebody else's; a differing user or host does.
        QTest::newRow("same user and host, another process") << "anna" << "pc1" << true;
        QTest::newRow("same user, another host") << "anna" << "pc2" << false;
        QTest::newRow("another user, same host") << "ben" << "pc1" << false;
    }
    void holderIsUserAndHost()
    {
        QFETCH(QString, user);
        QFETCH(QString, host);
        QFETCH(bool, mine);
        lockTestAs(QStringLiteral("anna"), QStringLiteral("pc1"), QStringLiteral("100"));
        // Locked with the extension here and asked for without it below: both spellings must reach
        // the same record.
        QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Privat.ZVda")));

        lockTestAs(user, host, QStringLiteral("200"));
        auto locks = ZVNLock::locks();
        QVERIFY(!locks->cannotTell());
        QCOMPARE(locks->isMeUsingDocument(QStringLiteral("Privat")), mine);
        QCOMPARE(locks->isBinderUsedBySomebodyElse(QStringLiteral("Privat")), !mine);
        QCOMPARE(locks->isDatabaseUsedBySomebodyElse(), !mine);
        // Firma has no record, so it reads as free even in the rows where the database as a whole
        // counts as used by somebody else.
        QVERIFY(!locks->isBinderUsedBySomebodyElse(QStringLiteral("Firma")));
        QCOMPARE(locks->lockDocument(QStringLiteral("Privat")), mine);
        // Taking it again as the same person replaces the record with this process's.
        QCOMPARE(ZVNLock::locks()->records().value(QStringLiteral("Privat")).securitySessionID,
                 mine ? QStringLiteral("200") : QStringLiteral("100"));
    }

    void releasingLeavesOtherUsersRecords()
    {
        lockTestAs(QStringLiteral("anna"), QStringLiteral("pc1"));
        QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Privat")));
        lockTestAs(QStringLiteral("ben"), QStringLiteral("pc1"));
        QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Firma")));
        // Ben's release of Anna's binder returns true and still leaves her record in place, so a
        // true result does not prove that a record was removed.
        QVERIFY(ZVNLock::locks()->unlockDocument(QStringLiteral("Privat")));
        auto locks = ZVNLock::locks();
        QCOMPARE(locks->userOfDocumentInLocks(QStringLiteral("Privat")), QStringLiteral("anna"));
        QVERIFY(ZVNLock::locks()->unlockDocument(QStringLiteral("Firma")));
        QCOMPARE(ZVNLock::locks()->documentNamesWithoutExtensionInLocks(), QStringList{QStringLiteral("Privat")});
        QCOMPARE(ZVNLock::locks()->documentNamesWithoutExtensionInLocksNotSetByMe(),
                 QStringList{QStringLiteral("Privat")});
    }

    void recordsOfRemovedBindersDisappear()
    {
        lockTestAs(QStringLiteral("anna"), QStringLiteral("pc1"));
        QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Firma")));
        QVERIFY(QFile::remove(currentDatabasePath() + QStringLiteral("/Firma.ZVda")));
        // The reader differs from the holder in user and host, so a surviving record would count
        // as foreign. Empty answers therefore mean that the record is gone, not that it was taken
        // for the reader's own.
        lockTestAs(QStringLiteral("ben"), QStringLiteral("pc2"));
        auto locks = ZVNLock::locks();
        QVERIFY(locks->documentNamesWithoutExtensionInLocks().isEmpty());
        QVERIFY(!locks->isDatabaseUsedBySomebodyElse());
    }

    // Stricter than isMeUsingDocument(): user and host match in both halves, but session 101 gets
    // a null name for the lock that session 100 took.
    void currentlyLockedNameNeedsThisProcess()
    {
        lockTestAs(QStringLiteral("anna"), QStringLiteral("pc1"), QStringLiteral("100"));
        QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Privat")));
        QCOMPARE(ZVNLock::locks()->currentlyLockedDocumentNameWithExtension(), QStringLiteral("Privat.ZVda"));
        lockTestAs(QStringLiteral("anna"), QStringLiteral("pc1"), QStringLiteral("101"));
        QVERIFY(ZVNLock::locks()->currentlyLockedDocumentNameWithExtension().isNull());
    }

    // A lock file that cannot be read may hold somebody's lock: it is kept aside and nothing reads as free
    // until the locks are cleared.
    void damagedLockFileFailsClosed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not an archive") << QByteArray("garbage");
        // The length counts the eight header characters and the three bytes after them, 8 + 3 =
        // 11.
        QTest::newRow("truncated plist") << QByteArray("bplist00\xd1\x01\x02", 11);
        // KeyedArchiver writes this row itself, so it is the root object that must be refused
        // here, not the file format.
        const QByteArray otherRoot = KeyedArchiver::archivedDataWithRootObject(ArchiveValue("locks"));
        QTest::newRow("root of another class") << otherRoot;
    }
    void damagedLockFileFailsClosed()
    {
        QFETCH(QByteArray, content);
        {
            // The inner scope closes the file, which flushes its content to disk before locks()
            // reads it.
            QFile file(ZVNLock::lockFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        lockTestAs(QStringLiteral("anna"), QStringLiteral("pc1"));
        auto locks = ZVNLock::locks();
        QVERIFY(locks->cannotTell());
        QVERIFY(locks->isDatabaseUsedBySomebodyElse());
        QVERIFY(locks->isBinderUsedBySomebodyElse(QStringLiteral("Privat")));
        // An unreadable file gives no ownership either: the binder is neither free nor mine, so
        // taking it on the next line must fail.
        QVERIFY(!locks->isMeUsingDocument(QStringLiteral("Privat")));
        QVERIFY(!locks->lockDocument(QStringLiteral("Privat")));
        QVERIFY(!locks->messageForUsedDocument(QStringLiteral("Privat")).isEmpty());
        QFile aside(ZVNLock::unreadableLockFilePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The copy set aside must match byte for byte, so that whatever the damaged file held can
        // still be examined.
        QCOMPARE(aside.readAll(), content);
        // Still closed on the next question, until the user clears the locks.
        QVERIFY(ZVNLock::locks()->cannotTell());
        ZVNLock::resetLocks();
        auto cleared = ZVNLock::locks();
        QVERIFY(!cleared->cannotTell());
        QVERIFY(cleared->lockDocument(QStringLiteral("Privat")));
    }

    void messageNamesBinderHolderDateAndHost()
    {
        lockTestAs(QStringLiteral("anna"), QStringLiteral("pc1"));
        QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Privat")));
        auto locks = ZVNLock::locks();
        const QString message = locks->messageForUsedDocument(QStringLiteral("Privat.ZVda"));
        QVERIFY2(message.contains(QStringLiteral("Privat")) && message.contains(QStringLiteral("anna")) &&
                     message.contains(QStringLiteral("pc1")),
                 qPrintable(message));
        // The expected text is built from the recorded time, not from the clock, so a minute that
        // passes between locking and asking cannot fail the check.
        const QString date = locks->dateOfLockForDocument(QStringLiteral("Privat"))
                                 .toLocalTime()
                                 .toString(QStringLiteral("dd-MM-yyyy HH:mm"));
        QVERIFY2(message.contains(date), qPrintable(message));
    }

    // Two processes of two users take and release one binder's lock in turns; never both at once.
    void twoProcessesNeverHoldOneBinderTogether()
    {
        // Both contenders get the same marker path. This process sees only their exit codes and
        // whether the marker is left over, so an overlap has to be reported by the contenders
        // themselves.
        const QString marker = currentDatabasePath() + QStringLiteral("/holder.marker");
        QList<QProcess*> contenders;
        for (const char* user : {"anna", "ben"}) {
            // The test object owns the process, so it is also deleted when a check below returns
            // early. Both are started before either is waited for; waiting inside this loop would
            // run them one after the other.
            auto* process = new QProcess(this);
            process->start(QStringLiteral(ZV_LOCK_CONTENDER),
                           {QStringLiteral("contend"), QString::fromLatin1(user), QStringLiteral("pc1"),
                            QStringLiteral("Privat"), QStringLiteral("50"), marker});
            contenders << process;
        }
        for (QProcess* process : contenders) {
            QVERIFY(process->waitForFinished(120000));
            QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                     qPrintable(QStringLiteral("exit %1: %2%3")
                                    .arg(process->exitCode())
                                    .arg(QString::fromUtf8(process->readAllStandardError()),
                                         QString::fromUtf8(process->readAllStandardOutput()))));
        }
        QVERIFY(!QFile::exists(marker));
    }

    // A holder killed without releasing leaves its record: others stay locked out, its own user is not.
    void killedHoldersLockIsItsUsersOnly()
    {
        QProcess holder;
        holder.start(QStringLiteral(ZV_LOCK_CONTENDER),
                     {QStringLiteral("hold"), QStringLiteral("anna"), QStringLiteral("pc1"), QStringLiteral("Privat")});
        // The kill must not come before the record exists, so the holder's "locked" line is
        // awaited first. SIGKILL cannot be caught, which rules out any release on the way out.
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        ::kill(pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(30000));

        lockTestAs(QStringLiteral("ben"), QStringLiteral("pc1"));
        QVERIFY(ZVNLock::locks()->isBinderUsedBySomebodyElse(QStringLiteral("Privat")));
        QVERIFY(!ZVNLock::locks()->lockDocument(QStringLiteral("Privat")));
        lockTestAs(QStringLiteral("anna"), QStringLiteral("pc2"));
        QVERIFY(!ZVNLock::locks()->lockDocument(QStringLiteral("Privat")));
        // The successful take comes last because it replaces the dead holder's record with session
        // 999's; the refusals above need the old one.
        lockTestAs(QStringLiteral("anna"), QStringLiteral("pc1"), QStringLiteral("999"));
        QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Privat")));
        QCOMPARE(ZVNLock::locks()->currentlyLockedDocumentNameWithExtension(), QStringLiteral("Privat.ZVda"));
    }

    // Another copy of the same user on this computer holds the binder while its process runs: this copy
    // neither opens it nor releases its lock; once that copy has ended, its user takes the binder again.
    void runningCopyOfTheSameUserHoldsTheBinder()
    {
        // The holder gets the real user and computer names, since the reset identity below has to
        // match it in both for the two to count as copies of one user.
        const QString me = loginUserName();
        const QString computer = hostName();
        QProcess holder;
        holder.start(QStringLiteral(ZV_LOCK_CONTENDER),
                     {QStringLiteral("hold"), me, computer, QStringLiteral("Privat")});
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

        ZVNLock::setProcessIdentity({}); // this process as it is: same user, same computer
        auto locks = ZVNLock::locks();
        QVERIFY(!locks->isMeUsingDocument(QStringLiteral("Privat")));
        QVERIFY(locks->isBinderUsedBySomebodyElse(QStringLiteral("Privat")));
        QVERIFY(!locks->isBinderUsedBySomebodyElse(QStringLiteral("Firma")));
        const QString message = locks->messageForUsedDocument(QStringLiteral("Privat"));
        QVERIFY2(message.contains(QString::number(holder.processId())), qPrintable(message));
        QVERIFY(!ZVNLock::locks()->lockDocument(QStringLiteral("Privat")));
        // As with another user's lock, the release returns true but the record stays: it still
        // carries the holder's process ID as its session.
        QVERIFY(ZVNLock::locks()->unlockDocument(QStringLiteral("Privat")));
        QCOMPARE(ZVNLock::locks()->records().value(QStringLiteral("Privat")).securitySessionID,
                 QString::number(holder.processId()));

        ::kill(pid_t(holder.processId()), SIGKILL);
        // Waiting also reaps the child, so its process ID no longer belongs to a zombie when the
        // lock is asked about again.
        QVERIFY(holder.waitForFinished(30000));
        QVERIFY(!ZVNLock::locks()->isBinderUsedBySomebodyElse(QStringLiteral("Privat")));
        QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Privat")));
    }
};

ZV_TEST_CLASS(ZVNLockTest)
#include "tst_ZVNLock.moc"

// The files of the database package that several processes and users share, changed by real processes at
// the same moment, one of them under another user id: payments sent between binders, each user's current
// binder, the marks of the statement store, the binder locks of a package other users may write, a FIFO
// planted under a shared file's name, and the guard between processes they all use.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNBindersManager.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/Payment.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/SharedFileGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <memory>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int sharedFilesWait = 60000; // a bound for a hang, not a speed target

ZVNDocumentsManager& sharedFilesManager()
{
    return ZVNDocumentsManager::sharedDocumentsManager();
}

// A package with these binders, nobody holding any of them.
void sharedFilesPackage(const QStringList& binders)
{
    auto& manager = sharedFilesManager();
    manager.closeAllDocuments();
    ZVNLock::setProcessIdentity({QStringLiteral("setup"), QStringLiteral("here"), QStringLiteral("1")});
    QDir(currentDatabasePath()).removeRecursively();
    QVERIFY(manager.createEmptyDatabase(binders.first()));
    for (const QString& binder : binders.mid(1))
        QVERIFY(manager.createDocumentNamed(binder));
    manager.closeAllDocuments();
    ZVNLock::resetLocks();
    ZVNLock::setProcessIdentity({});
}

// The package as a group shares it: every user may write its folder and files, and reach it (the files
// were made open to their owner only, as in a database nobody shares).
void sharedFilesOpenToEveryone()
{
    const QString root = QDir(zvtest::isolatedRoot()).canonicalPath();
    QString folder = QDir(currentDatabasePath()).canonicalPath();
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    for (const QString& item : QDir(folder).entryList(QDir::Files))
        QVERIFY(::chmod(QFile::encodeName(folder + QLatin1Char('/') + item).constData(), 0666) == 0);
    while (folder != root && folder.startsWith(root)) {
        folder = QFileInfo(folder).absolutePath();
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    }
}

bool sharedFilesCanRunAsAnotherUser()
{
    return ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
}

#define SHARED_FILES_NEED_ANOTHER_USER()                                                                     \
    if (!sharedFilesCanRunAsAnotherUser())                                                                   \
        QSKIP("a second user id needs root and setpriv");

// Starts the helper process, under the user "nobody" when `anotherUser`.
std::unique_ptr<QProcess> sharedFilesStart(const QStringList& arguments, bool anotherUser = false)
{
    auto process = std::make_unique<QProcess>();
    if (anotherUser)
        process->start(QStringLiteral("setpriv"),
                       QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--clear-groups"), QStringLiteral(ZV_LOCK_CONTENDER)} +
                           arguments);
    else
        process->start(QStringLiteral(ZV_LOCK_CONTENDER), arguments);
    return process;
}

QString sharedFilesOutcome(QProcess& process)
{
    return QStringLiteral("exit %1: %2%3")
        .arg(process.exitCode())
        .arg(QString::fromUtf8(process.readAllStandardError()),
             QString::fromUtf8(process.readAllStandardOutput()));
}

#define SHARED_FILES_VERIFY_FINISHED(process)                                                                \
    do {                                                                                                     \
        QVERIFY2((process).waitForFinished(sharedFilesWait), "the helper process did not come back");        \
        QVERIFY2((process).exitStatus() == QProcess::NormalExit && (process).exitCode() == 0,                \
                 qPrintable(sharedFilesOutcome(process)));                                                   \
    } while (false)

// The next line the helper process says; a null array when it ends or hangs first.
QByteArray sharedFilesNextLine(QProcess& process)
{
    while (!process.canReadLine())
        if (!process.waitForReadyRead(sharedFilesWait))
            return QByteArray();
    return process.readLine().trimmed();
}

#define SHARED_FILES_VERIFY_SAYS(process, line)                                                              \
    do {                                                                                                     \
        const QByteArray said = sharedFilesNextLine(process);                                                \
        QVERIFY2(said == (line), qPrintable(said + ' ' + sharedFilesOutcome(process)));                      \
    } while (false)

// The beneficiaries of the payments a binder's file holds, and of those still waiting for it.
QStringList sharedFilesPaymentsOf(const QString& binder)
{
    QStringList names;
    ZVNDocument document;
    if (!document.readFromURL(QDir(currentDatabasePath()).filePath(binder + QStringLiteral(".ZVda"))))
        return {QStringLiteral("unreadable binder")};
    for (const auto& payment : document.zvnData().allPayments())
        names << payment->beneficiary();
    document.closeSuper();
    const QString transfers = ZVNDocumentsManager::transferredPaymentsPath();
    if (QFileInfo::exists(transfers)) {
        QString error;
        const auto root =
            KeyedUnarchiver::unarchivedObjectFromFile(ZVNData::secureCodingClasses(), transfers, &error);
        const auto dictionary = root.toDictionary();
        if (!dictionary)
            return {error};
        if (const auto items = dictionary->value(ArchiveValue(binder)).toArray())
            for (const auto& item : items->items)
                names << item.toDictionary()
                             ->value(ArchiveValue("payment"))
                             .toObjectOfClass<Payment>()
                             ->beneficiary();
    }
    names.sort();
    return names;
}

QStringList sharedFilesTagged(const QString& tag, int count)
{
    QStringList names;
    for (int n = 0; n < count; ++n)
        names << QStringLiteral("%1-%2").arg(tag).arg(n);
    return names;
}

ZVNBankEntryPtr sharedFilesEntry(const QString& text, int amount, bool flag,
                                 const QString& account = QStringLiteral("CH9300762011623852957"))
{
    BankEntryRecord r;
    r.creationDate = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
    r.date = r.dateValue = QDate(2024, 3, 1).startOfDay();
    r.amount = Decimal(amount);
    r.balance = Decimal(1000 + amount);
    r.currency = QStringLiteral("CHF");
    r.text = text;
    r.account = account;
    r.bank = QStringLiteral("UBS");
    r.fileName = QStringLiteral("march.sta");
    auto entry = ZVNBankEntry::bankEntryWithRecord(r);
    entry->setFlag(flag);
    return entry;
}

} // namespace

class SharedFilesBetweenProcesses : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { sharedFilesManager().closeAllDocuments(); }

    // Payments sent to a binder while another process sends to it too, or takes in what was sent: every
    // payment arrives once, in the binder or still waiting for it.
    void transferredPaymentsAreNeverLost_data()
    {
        QTest::addColumn<bool>("receiving");
        QTest::newRow("two senders") << false;
        QTest::newRow("a sender and the receiver") << true;
    }
    void transferredPaymentsAreNeverLost()
    {
        QFETCH(bool, receiving);
        sharedFilesPackage({QStringLiteral("Privat"), QStringLiteral("Firma"), QStringLiteral("Verein")});
        constexpr int count = 40;
        const QString stop = QDir(currentDatabasePath()).filePath(QStringLiteral("senders-done"));
        auto first =
            sharedFilesStart({QStringLiteral("transfer"), QStringLiteral("anna"), QStringLiteral("pc1"),
                              QStringLiteral("Privat"), QStringLiteral("Verein"), QString::number(count),
                              QStringLiteral("anna")});
        auto second =
            receiving
                ? sharedFilesStart({QStringLiteral("receive"), QStringLiteral("ben"), QStringLiteral("pc2"),
                                    QStringLiteral("Verein"), stop})
                : sharedFilesStart({QStringLiteral("transfer"), QStringLiteral("ben"), QStringLiteral("pc2"),
                                    QStringLiteral("Firma"), QStringLiteral("Verein"), QString::number(count),
                                    QStringLiteral("ben")});
        SHARED_FILES_VERIFY_FINISHED(*first);
        QFile(stop).open(QIODevice::WriteOnly);
        SHARED_FILES_VERIFY_FINISHED(*second);

        QStringList expected = sharedFilesTagged(QStringLiteral("anna"), count);
        if (!receiving)
            expected += sharedFilesTagged(QStringLiteral("ben"), count);
        expected.sort();
        QCOMPARE(sharedFilesPaymentsOf(QStringLiteral("Verein")), expected);
    }

    // Two users record their current binder over and over at the same moment: neither record is ever
    // written back older by the other.
    void currentBinderRecordsOfTwoUsersStay()
    {
        SHARED_FILES_NEED_ANOTHER_USER();
        sharedFilesPackage({QStringLiteral("Privat"), QStringLiteral("Firma")});
        sharedFilesOpenToEveryone();
        auto mine =
            sharedFilesStart({QStringLiteral("record"), QStringLiteral("Privat"), QStringLiteral("150")});
        auto theirs = sharedFilesStart(
            {QStringLiteral("record"), QStringLiteral("Firma"), QStringLiteral("150")}, true);
        SHARED_FILES_VERIFY_FINISHED(*mine);
        SHARED_FILES_VERIFY_FINISHED(*theirs);
        const auto record = ZVNBindersManager::sharedBindersManager().currentBinderForUserDictionary();
        QVERIFY(record);
        QStringList values;
        for (const auto& [key, value] : record->entries())
            values << value.toString();
        values.sort();
        QCOMPARE(values, (QStringList{QStringLiteral("Firma-149"), QStringLiteral("Privat-149")}));
    }

    // A record of the current binders another user may not read is someone's, not a damaged file: that
    // user's program leaves it where it is (it used to set it aside, and the owner's record was gone).
    void currentBinderRecordAnotherUserMayNotReadStays()
    {
        SHARED_FILES_NEED_ANOTHER_USER();
        sharedFilesPackage({QStringLiteral("Privat")});
        auto& binders = ZVNBindersManager::sharedBindersManager();
        QVERIFY(binders.setCurrentDocumentNameDefinedInDatabasePlist(QStringLiteral("Privat-0")));
        sharedFilesOpenToEveryone();
        const QByteArray record = QFile::encodeName(ZVNBindersManager::recordFilePath());
        QVERIFY(::chmod(record.constData(), 0600) == 0);
        auto theirs =
            sharedFilesStart({QStringLiteral("record"), QStringLiteral("Firma"), QStringLiteral("1")}, true);
        QVERIFY2(theirs->waitForFinished(sharedFilesWait), "the helper process did not come back");
        QVERIFY2(theirs->exitCode() != 0, qPrintable(sharedFilesOutcome(*theirs)));
        const auto kept = binders.currentBinderForUserDictionary();
        QVERIFY(kept);
        QCOMPARE(kept->value(hostAndUserName()).toString(), QStringLiteral("Privat-0"));
        QVERIFY(!QFileInfo::exists(ZVNBindersManager::recordFilePath() + QStringLiteral(".unreadable")));
    }

    // Two users raise the same postal order counter at the same moment: every number is taken once, and the
    // file ends on the count of all raises.
    void postalOrderNumbersOfTwoUsersNeverRepeat()
    {
        SHARED_FILES_NEED_ANOTHER_USER();
        sharedFilesPackage({QStringLiteral("Privat")});
        sharedFilesOpenToEveryone();
        constexpr int rounds = 60;
        const QString file = QDir(currentDatabasePath()).filePath(QStringLiteral("EZAGOrderNumbers"));
        const QStringList arguments{QStringLiteral("ezag"), file, QString::number(rounds)};
        auto mine = sharedFilesStart(arguments);
        auto theirs = sharedFilesStart(arguments, true);
        QList<qint64> taken;
        for (QProcess* process : {mine.get(), theirs.get()}) {
            QVERIFY2(process->waitForFinished(sharedFilesWait), "the helper process did not come back");
            const QByteArray said = process->readAllStandardOutput();
            QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                     qPrintable(QString::fromUtf8(process->readAllStandardError())));
            for (const QByteArray& line : said.split('\n'))
                if (!line.isEmpty())
                    taken << line.toLongLong();
        }
        std::sort(taken.begin(), taken.end());
        QList<qint64> each(2 * rounds);
        std::iota(each.begin(), each.end(), 1);
        QCOMPARE(taken, each);
    }

    // Two copies of the program, one of another user, report errors at the same moment: the log keeps them
    // all, and a report this process makes afterwards keeps them too.
    void errorReportsOfTwoCopiesAreAllKept()
    {
        SHARED_FILES_NEED_ANOTHER_USER();
        sharedFilesPackage({QStringLiteral("Privat")});
        sharedFilesOpenToEveryone();
        QFile::remove(ZVNErrorsReporting::path());
        constexpr int count = 40;
        auto mine =
            sharedFilesStart({QStringLiteral("report"), QStringLiteral("anna"), QString::number(count)});
        auto theirs =
            sharedFilesStart({QStringLiteral("report"), QStringLiteral("ben"), QString::number(count)}, true);
        SHARED_FILES_VERIFY_FINISHED(*mine);
        SHARED_FILES_VERIFY_FINISHED(*theirs);
        const auto log = ZVNErrorsReporting::loadedErrorsReporting();
        log->reportErrorDescriptionContext(QStringLiteral("carol-0"), "-[Test report]");
        QStringList reported;
        const auto groups = ZVNErrorsReporting::loadedErrorsReporting()->errorsReporting();
        for (const auto& [key, group] : groups->entries)
            for (const ArchiveValue& entry : group.elements())
                reported << entry.toDictionary()->value(ArchiveValue("description")).toString();
        reported.sort();
        QStringList expected = sharedFilesTagged(QStringLiteral("anna"), count) +
                               sharedFilesTagged(QStringLiteral("ben"), count) +
                               QStringList{QStringLiteral("carol-0")};
        expected.sort();
        QCOMPARE(reported, expected);
    }

    // A report made while the program's statics are torn down (the backup writer finishing at exit) reaches
    // the log instead of a log already destroyed.
    void errorReportMadeWhileTheProgramExitsIsKept()
    {
        sharedFilesPackage({QStringLiteral("Privat")});
        QFile::remove(ZVNErrorsReporting::path());
        auto process = sharedFilesStart({QStringLiteral("reportAtExit"), QStringLiteral("at-exit")});
        SHARED_FILES_VERIFY_FINISHED(*process);
        QStringList reported;
        const auto groups = ZVNErrorsReporting::loadedErrorsReporting()->errorsReporting();
        for (const auto& [key, group] : groups->entries)
            for (const ArchiveValue& entry : group.elements())
                reported << entry.toDictionary()->value(ArchiveValue("description")).toString();
        QCOMPARE(reported, QStringList{QStringLiteral("at-exit")});
    }

    // Two processes, one of another user, load the statement store, then each saves its own marks and an
    // entry: the later save takes in what the earlier one saved; the marks each changed, and the entries
    // the later one removed, stand.
    void marksOfTwoProcessesAreMerged()
    {
        SHARED_FILES_NEED_ANOTHER_USER();
        sharedFilesPackage({QStringLiteral("Privat")});
        sharedFilesOpenToEveryone();
        const QString path = ZVNSharedBankEntries::sharedBankEntriesPath();
        {
            ZVNSharedBankEntries store;
            store.setPath(path);
            for (const auto& entry : {sharedFilesEntry(QStringLiteral("rent"), -1500, false),
                                      sharedFilesEntry(QStringLiteral("salary"), 5000, false),
                                      sharedFilesEntry(QStringLiteral("fee"), -5, true),
                                      sharedFilesEntry(QStringLiteral("savings"), 100, true,
                                                       QStringLiteral("CH5604835012345678009"))})
                QVERIFY(store.addBankEntry(entry));
            QVERIFY(store.save());
        }
        auto earlier =
            sharedFilesStart({QStringLiteral("mark"), path, QStringLiteral("salary"), QStringLiteral("fee"),
                              QStringLiteral("-"), QStringLiteral("added by ben")},
                             true);
        SHARED_FILES_VERIFY_SAYS(*earlier, "loaded");
        auto later =
            sharedFilesStart({QStringLiteral("mark"), path, QStringLiteral("rent"), QStringLiteral("-"),
                              QStringLiteral("CH5604835012345678009"), QStringLiteral("added by anna")});
        SHARED_FILES_VERIFY_SAYS(*later, "loaded");
        earlier->write("go\n");
        SHARED_FILES_VERIFY_SAYS(*earlier, "saved");
        SHARED_FILES_VERIFY_FINISHED(*earlier);
        later->write("go\n");
        SHARED_FILES_VERIFY_SAYS(*later, "saved");
        SHARED_FILES_VERIFY_FINISHED(*later);

        QString error;
        const auto saved = ZVNSharedBankEntries::loadedBankEntries(path, &error);
        QVERIFY2(saved, qPrintable(error));
        QStringList flags;
        for (const ZVNBankEntryPtr& entry : saved->allBankEntries())
            flags << QStringLiteral("%1 %2").arg(entry->text(), entry->flag() ? QStringLiteral("marked")
                                                                              : QStringLiteral("-"));
        flags.sort();
        QCOMPARE(flags, (QStringList{QStringLiteral("added by anna -"), QStringLiteral("added by ben -"),
                                     QStringLiteral("fee -"), QStringLiteral("rent marked"),
                                     QStringLiteral("salary marked")}));
    }

    // A package the group may write, whose locks root used first: another user takes a binder's lock, also
    // past a guard left writable only by its creator (by an earlier edition, or made before the folder was
    // opened to the group). Clearing all locks removes the guard too.
    void anotherUserTakesTheLocks_data()
    {
        QTest::addColumn<bool>("earlierGuard");
        QTest::newRow("guard made by the first user") << false;
        QTest::newRow("guard left unwritable for others") << true;
    }
    void anotherUserTakesTheLocks()
    {
        QFETCH(bool, earlierGuard);
        SHARED_FILES_NEED_ANOTHER_USER();
        sharedFilesPackage({QStringLiteral("Privat"), QStringLiteral("Firma")});
        sharedFilesOpenToEveryone();
        const QString guard = ZVNLock::lockFilePath() + QStringLiteral(".guard");
        ZVNLock::setProcessIdentity({QStringLiteral("root"), QStringLiteral("pc1"), QStringLiteral("1")});
        const mode_t mask = ::umask(022);
        if (earlierGuard) {
            QFile file(guard);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther));
        } else {
            QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Privat")));
        }
        ::umask(mask);

        auto other = sharedFilesStart({QStringLiteral("lock"), QStringLiteral("nobody"),
                                       QStringLiteral("pc2"), QStringLiteral("Firma")},
                                      true);
        SHARED_FILES_VERIFY_FINISHED(*other);
        auto locks = ZVNLock::locks();
        QVERIFY(!locks->cannotTell());
        QCOMPARE(locks->userOfDocumentInLocks(QStringLiteral("Firma")), QStringLiteral("nobody"));
        QVERIFY(locks->lockDocument(QStringLiteral("Privat")));
        ZVNLock::setProcessIdentity({});
        ZVNLock::resetLocks();
        QVERIFY(!QFileInfo::exists(guard));
    }

    // The guard of a shared file is given the permissions of its folder, whatever the umask, so every
    // user who may write the package may lock it.
    void guardTakesItsFolderPermissions_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("guardMode");
        QTest::newRow("everyone") << 0777 << 0666;
        QTest::newRow("group") << 0770 << 0660;
        QTest::newRow("group reads") << 0750 << 0640;
        QTest::newRow("owner") << 0700 << 0600;
    }
    void guardTakesItsFolderPermissions()
    {
        QFETCH(int, folderMode);
        QFETCH(int, guardMode);
        const QString folder = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("guarded"));
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
        const QString file = QDir(folder).filePath(QStringLiteral("Shared"));
        const mode_t mask = ::umask(077);
        {
            const SharedFileGuard guard(file);
            QVERIFY2(guard.held(), qPrintable(guard.errorString()));
        }
        ::umask(mask);
        struct stat info = {};
        QVERIFY(::stat(QFile::encodeName(SharedFileGuard::guardPath(file)).constData(), &info) == 0);
        QCOMPARE(int(info.st_mode & 07777), guardMode);
    }

    // A guard held by another process: the wait gives up at its time-out with a reason; once the holder
    // is gone the guard is taken.
    void guardGivesUpWhileAnotherProcessHoldsIt()
    {
        sharedFilesPackage({QStringLiteral("Privat")});
        const QString file = ZVNDocumentsManager::transferredPaymentsPath();
        auto holder = sharedFilesStart({QStringLiteral("guard"), file});
        SHARED_FILES_VERIFY_SAYS(*holder, "held");
        {
            const SharedFileGuard guard(file, std::chrono::milliseconds(200));
            QVERIFY(!guard.held());
            QVERIFY2(guard.errorString().contains(QStringLiteral("still held")),
                     qPrintable(guard.errorString()));
        }
        holder->kill();
        QVERIFY(holder->waitForFinished(sharedFilesWait));
        const SharedFileGuard guard(file);
        QVERIFY2(guard.held(), qPrintable(guard.errorString()));
    }

    // A link or FIFO planted under a guard's name is neither followed nor waited on.
    void guardRefusesWhatIsNoPlainFile_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("link") << true;
        QTest::newRow("fifo") << false;
    }
    void guardRefusesWhatIsNoPlainFile()
    {
        QFETCH(bool, link);
        sharedFilesPackage({QStringLiteral("Privat")});
        const QString file = ZVNLock::lockFilePath();
        const QString target = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("elsewhere"));
        QFile::remove(target);
        if (link)
            QVERIFY(QFile::link(target, SharedFileGuard::guardPath(file)));
        else
            QVERIFY(::mkfifo(QFile::encodeName(SharedFileGuard::guardPath(file)).constData(), 0666) == 0);
        const SharedFileGuard guard(file, std::chrono::milliseconds(0));
        QVERIFY(!guard.held());
        QVERIFY(!guard.errorString().isEmpty());
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(ZVNLock::locks()->cannotTell());
        ZVNLock::resetLocks();
        QVERIFY(!ZVNLock::locks()->cannotTell());
    }

    // A FIFO under the name of a shared file would block a reader until somebody writes to it: every
    // reader refuses it and comes back.
    void fifoUnderASharedFileNameIsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("locks") << "Locks";
        QTest::newRow("current binders") << "CurrentBinderForUser.plist";
        QTest::newRow("transferred payments") << "Transferred_Payments";
        QTest::newRow("statement store") << "SharedBankEntries";
    }
    void fifoUnderASharedFileNameIsRefused()
    {
        QFETCH(QString, file);
        sharedFilesPackage({QStringLiteral("Privat")});
        const QString path = QDir(currentDatabasePath()).filePath(file);
        QFile::remove(path);
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0666) == 0);
        auto reader = sharedFilesStart({QStringLiteral("probe"), file});
        const bool came = reader->waitForFinished(sharedFilesWait);
        if (!came) {
            reader->kill();
            reader->waitForFinished();
        }
        QVERIFY2(came, "the reader waited on the FIFO");
        QVERIFY2(reader->exitStatus() == QProcess::NormalExit && reader->exitCode() == 0,
                 qPrintable(sharedFilesOutcome(*reader)));
        QFile::remove(path);
    }
};

ZV_TEST_CLASS(SharedFilesBetweenProcesses)
#include "tst_SharedFilesBetweenProcesses.moc"

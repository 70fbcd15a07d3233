// The statement store and the Downloads tree, on small fixture trees made here: one account re-read with
// camt.053 taking over from MT940 where both cover the same days; discarding with and without a copy in the
// cache folder, the cache put back; a discard whose deletion fails answers failure; names from outside
// never leave their folder; the whole tree read again on a worker; the re-indexing of a binder's IBANs in
// the background, stopped by a binder switch.
#include "QuietDocumentHostFake.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocumentHost.h"
#include "database/ZVNSharedBankEntries.h"
#include "database/ZVNStatementsReindexer.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNError.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "platform/Archive.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"
#include "statements/DownloadedFileAccounts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QScopeGuard>
#include <QtConcurrent>
#include <atomic>
#include <thread>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const QString downloadsTestIban = QStringLiteral("CH9300762011623852957");
const QString downloadsTestNumber = QStringLiteral("0011-6238.529.57");
const QString downloadsTestOtherIban = QStringLiteral("CH5604835012345678009");
const QString downloadsTestBank = QStringLiteral("BCGE");

class DownloadsTestRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
    QString bankShortForIBAN(const QString& iban) const override
    {
        return ::isSwissIBAN(iban) ? downloadsTestBank : QString();
    }
};

// Knows the two accounts by IBAN and the first also by its bank's number; notes the threads that ask.
class DownloadsTestRegistry : public DatabaseServicesProvider
{
public:
    QString ibanOf(const QString& account) const
    {
        const QString compact = QString(account).remove(QLatin1Char(' '));
        if (compact == downloadsTestIban || account == downloadsTestNumber)
            return downloadsTestIban;
        if (compact == downloadsTestOtherIban)
            return downloadsTestOtherIban;
        return QString();
    }
    QString myIBANForAccountInCurrentBinder(const QString& account) const override { return ibanOf(account); }
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        std::function<void()> hook;
        if (QThread::currentThread() != qApp->thread()) {
            std::lock_guard lock(mutex);
            askedOnWorker = true;
            hook = std::exchange(onFirstWorkerAsk, {});
        }
        if (hook)
            hook();
        return ibanOf(account);
    }
    QStringList myAccountsForBankConnectionForAnyRepresentation(const QString& account) const override
    {
        const QString iban = ibanOf(account);
        return iban.isEmpty() ? QStringList() : QStringList{iban};
    }
    mutable std::mutex mutex;
    mutable bool askedOnWorker = false;
    mutable std::function<void()> onFirstWorkerAsk; // runs once, on the worker that reads
};

class DownloadsTestHost : public QuietDocumentHostFake
{
public:
    void showAlert(const QString& title, const QString&) override { alerts << title; }
    QStringList alerts;
};

QString downloadsTestAccountFolder(const QString& iban = downloadsTestIban)
{
    return downloadsFolderPath() + QLatin1Char('/') + downloadsTestBank + QLatin1Char('/') + iban;
}

void downloadsTestWrite(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// One MT940 statement; `lines` are ":61:" lines with their ":86:".
QByteArray downloadsTestMT940(const QByteArray& account, const QByteArray& lines)
{
    return ":20:STARTUMS\n:25:" + account + "\n:28C:1/1\n:60F:C240101CHF100,00\n" + lines +
           ":62F:C240331CHF100,00\n";
}

// An MT940 booking of that day ("yyMMdd") and amount ("5,00").
QByteArray downloadsTestMT940Line(const QByteArray& day, const QByteArray& amount)
{
    return ":61:" + day + day.mid(2) + "C" + amount + "NTRFNONREF\n:86:Zahlung " + day + "\n";
}

QByteArray downloadsTestCamt(const QList<std::pair<QByteArray, QByteArray>>& bookings)
{
    QByteArray entries;
    int n = 0;
    for (const auto& [day, amount] : bookings)
        entries += "<Ntry><Amt Ccy=\"CHF\">" + amount +
                   "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>" + day +
                   "</Dt></BookgDt><ValDt><Dt>" + day + "</Dt></ValDt><AcctSvcrRef>R-" +
                   QByteArray::number(++n) + "</AcctSvcrRef></Ntry>\n";
    return "<?xml version=\"1.0\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\">"
           "<BkToCstmrStmt><GrpHdr><MsgId>M1</MsgId><CreDtTm>2024-04-01T10:00:00</CreDtTm></GrpHdr>\n"
           "<Stmt><Id>S1</Id><ElctrncSeqNb>7</ElctrncSeqNb><CreDtTm>2024-04-01T10:00:00</CreDtTm>"
           "<Acct><Id><IBAN>" +
           downloadsTestIban.toLatin1() +
           "</IBAN></Id></Acct>\n"
           "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">100.00</Amt><CdtDbtInd>CRDT"
           "</CdtDbtInd><Dt><Dt>2024-03-01</Dt></Dt></Bal>\n"
           "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">700.00</Amt><CdtDbtInd>CRDT"
           "</CdtDbtInd><Dt><Dt>2024-03-31</Dt></Dt></Bal>\n" +
           entries + "</Stmt></BkToCstmrStmt></Document>\n";
}

// The usual tree: two MT940 files (February; March) of the account, by its bank's number.
void downloadsTestMakeMT940Tree()
{
    const QString folder = downloadsTestAccountFolder();
    downloadsTestWrite(
        folder + "/20240229-feb.sta",
        downloadsTestMT940(downloadsTestNumber.toLatin1(), downloadsTestMT940Line("240210", "10,00") +
                                                               downloadsTestMT940Line("240228", "20,00")));
    downloadsTestWrite(
        folder + "/20240331-mar.sta",
        downloadsTestMT940(downloadsTestNumber.toLatin1(), downloadsTestMT940Line("240301", "1,00") +
                                                               downloadsTestMT940Line("240315", "2,00") +
                                                               downloadsTestMT940Line("240331", "3,00")));
}

QStringList downloadsTestFileNames(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

int downloadsTestEntriesOf(const ZVNSharedBankEntries& store, bool iso)
{
    int count = 0;
    for (const ZVNBankEntryPtr& entry : store.allBankEntries())
        count += entry->isISOEntry() == iso ? 1 : 0;
    return count;
}

// Makes a folder's entries undeletable: immutable for the superuser (who ignores access rights), else
// without write access. False when the file system offers neither.
bool downloadsTestLockFolder(const QString& folder, bool lock)
{
    if (geteuid() != 0)
        return QFile::setPermissions(folder, lock ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                  : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = lock ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

std::shared_ptr<ZVNData> downloadsTestBinder()
{
    auto data = std::make_shared<ZVNData>();
    auto account = MyAccount::create();
    account->setMyAccountName(QStringLiteral("Main"));
    account->setMyClearing(QStringLiteral("762"));
    account->setMyAccount(downloadsTestNumber);
    account->setMyIBAN(downloadsTestIban);
    data->allMyAccounts() = {account};
    data->indexMyAccounts(data->allMyAccounts());
    return data;
}

} // namespace

class StatementDownloads : public QObject
{
    Q_OBJECT
    DownloadsTestRules rules;
    DownloadsTestRegistry registry;
    DownloadsTestHost host;
    std::shared_ptr<ZVNData> binder;

private slots:
    void init()
    {
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        AccountRulesProvider::install(&rules);
        DatabaseServicesProvider::install(&registry);
        ZVNDocumentHost::install(&host);
        host.alerts.clear();
        binder = downloadsTestBinder();
        const ZVNData* data = binder.get();
        ZVNSharedBankEntries::setCurrentDataProvider([data] { return data; });
    }
    void cleanup()
    {
        ZVNSharedBankEntries::setCurrentDataProvider({});
        ZVNDocumentHost::install(nullptr);
        DatabaseServicesProvider::install(nullptr);
        AccountRulesProvider::install(nullptr);
        QDir(currentDatabasePath()).removeRecursively();
    }

    // camt.053 and MT940 of one account: for an account that takes ISO statements, camt.053 wins from its
    // first value day where both cover the same days; otherwise (or without overlap) every entry stays.
    void camtWinsTheOverlap_data()
    {
        QTest::addColumn<bool>("isoAccount");
        QTest::addColumn<QByteArray>("camtFirstDay");
        QTest::addColumn<int>("mt940Kept");
        QTest::addColumn<int>("camtKept");
        // MT940: 10 and 28 February, 1, 15 and 31 March; camt.053: three bookings from its first day on.
        QTest::newRow("ISO account, camt.053 from 1 March") << true << QByteArray("2024-03-01") << 2 << 3;
        QTest::newRow("ISO account, camt.053 from 15 March") << true << QByteArray("2024-03-15") << 3 << 3;
        QTest::newRow("ISO account, camt.053 after the MT940 end")
            << true << QByteArray("2024-04-02") << 5 << 3;
        QTest::newRow("account without ISO statements") << false << QByteArray("2024-03-01") << 5 << 3;
    }
    void camtWinsTheOverlap()
    {
        QFETCH(bool, isoAccount);
        QFETCH(QByteArray, camtFirstDay);
        QFETCH(int, mt940Kept);
        QFETCH(int, camtKept);
        if (!isoAccount)
            ZVNSharedBankEntries::setCurrentDataProvider([] { return nullptr; });
        downloadsTestMakeMT940Tree();
        // Amounts of their own, so that no camt.053 line is the same booking as an MT940 line.
        const QDate first = QDate::fromString(QString::fromLatin1(camtFirstDay), Qt::ISODate);
        downloadsTestWrite(
            downloadsTestAccountFolder() + "/20240401-camt.xml",
            downloadsTestCamt({{camtFirstDay, "100.00"},
                               {first.addDays(5).toString(Qt::ISODate).toLatin1(), "200.00"},
                               {first.addDays(9).toString(Qt::ISODate).toLatin1(), "300.00"}}));
        ZVNSharedBankEntries store;
        store.setSkipSaving(true);
        // The entry of another account stays through the re-read.
        downloadsTestWrite(
            downloadsTestAccountFolder(downloadsTestOtherIban) + "/20240105-b.sta",
            downloadsTestMT940(downloadsTestOtherIban.toLatin1(), downloadsTestMT940Line("240105", "7,00")));
        store.reloadDeletedMT940FilesForBankAccount(downloadsTestBank, downloadsTestOtherIban);
        QCOMPARE(store.count(), 1);
        store.reparseForBankAccount(downloadsTestBank, downloadsTestIban);
        QCOMPARE(downloadsTestEntriesOf(store, true), camtKept);
        QCOMPARE(downloadsTestEntriesOf(store, false), mt940Kept + 1);
        QCOMPARE(store.parsedFiles().value(downloadsTestBank).value(downloadsTestIban),
                 (QSet<QString>{"20240229-feb.sta", "20240331-mar.sta", "20240401-camt.xml"}));
        // Read again, the account gives the same entries, not twice as many.
        store.reparseForBankAccount(downloadsTestBank, downloadsTestIban);
        QCOMPARE(store.count(), qsizetype(camtKept + mt940Kept + 1));
    }

    // Banks name the statement in every compressed delivery alike: re-reading the account expands each
    // delivery beside the statements already there, under a free name, so that every delivery's bookings
    // stay in the store; the same delivery twice is kept once. Each delivery is "name:kind:month", kind
    // "zip" (member "statement.sta"), "gz" or "plain".
    void compressedDeliveriesOfOneNameAreAllKept_data()
    {
        QTest::addColumn<QStringList>("deliveries");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("bookings");
        QTest::newRow("three zips, two alike")
            << QStringList{"a-feb.zip:zip:02", "b-feb-again.zip:zip:02", "c-jan.zip:zip:01"}
            << QStringList{"statement-2.sta", "statement.sta"} << 2;
        QTest::newRow("a zip beside an earlier statement")
            << QStringList{"statement.sta:plain:01", "z-mar.zip:zip:03"}
            << QStringList{"statement-2.sta", "statement.sta"} << 2;
        QTest::newRow("a gzip beside an earlier statement")
            << QStringList{"statement.sta:plain:01", "statement.sta.gz:gz:02"}
            << QStringList{"statement-2.sta", "statement.sta"} << 2;
    }
    void compressedDeliveriesOfOneNameAreAllKept()
    {
        QFETCH(QStringList, deliveries);
        QFETCH(QStringList, files);
        QFETCH(int, bookings);
        const QString folder = downloadsTestAccountFolder();
        QVERIFY(QDir().mkpath(folder));
        for (const QString& delivery : std::as_const(deliveries)) {
            const QStringList parts = delivery.split(QLatin1Char(':'));
            const QByteArray month = parts.at(2).toLatin1();
            const QByteArray statement = downloadsTestMT940(
                downloadsTestNumber.toLatin1(), downloadsTestMT940Line("24" + month + "10", month + ",00"));
            const QString path = folder + QLatin1Char('/') + parts.at(0);
            if (parts.at(1) == QLatin1String("zip")) {
                const std::optional<QByteArray> zip = Archive::zipData(statement, QStringLiteral("statement.sta"));
                QVERIFY(zip);
                downloadsTestWrite(path, *zip);
            } else if (parts.at(1) == QLatin1String("gz")) {
                const QString plain = QDir(currentDatabasePath()).filePath(QStringLiteral("plain.sta"));
                downloadsTestWrite(plain, statement);
                QVERIFY(Archive::gzipFile(plain, path));
            } else {
                downloadsTestWrite(path, statement);
            }
        }
        ZVNSharedBankEntries store;
        store.setSkipSaving(true);
        store.reparseForBankAccount(downloadsTestBank, downloadsTestIban);
        QCOMPARE(downloadsTestFileNames(folder), files);
        QCOMPARE(store.count(), qsizetype(bookings));
        // Read again, nothing is expanded over anything, and nothing is counted twice.
        store.reparseForBankAccount(downloadsTestBank, downloadsTestIban);
        QCOMPARE(downloadsTestFileNames(folder), files);
        QCOMPARE(store.count(), qsizetype(bookings));
    }

    // Discarding: with a copy in the cache folder or without; the copy put back at the next download.
    void discardAndRestore()
    {
        downloadsTestMakeMT940Tree();
        ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
        store.resetAllBankEntries();
        store.reloadDeletedMT940FilesForBankAccount(downloadsTestBank, downloadsTestIban);
        QCOMPARE(store.count(), 5);
        const QString downloads = downloadsTestAccountFolder();
        const QString cache = downloadsCachePath() + "/" + downloadsTestBank + "/" + downloadsTestIban;

        store.discardSelectivelyDownloadedFilesForBankAccount(downloadsTestBank, downloadsTestNumber);
        QVERIFY(host.alerts.isEmpty());
        QCOMPARE(downloadsTestFileNames(cache), (QStringList{"20240229-feb.sta", "20240331-mar.sta"}));
        QVERIFY(downloadsTestFileNames(downloads).isEmpty());
        QCOMPARE(store.count(), 0);
        QVERIFY(ZVNSharedBankEntries::areAbstractsCachedForAccount(downloadsTestIban));

        // A second selective discard while the cache exists copies nothing and deletes the downloads.
        downloadsTestWrite(
            downloads + "/20240430-apr.sta",
            downloadsTestMT940(downloadsTestNumber.toLatin1(), downloadsTestMT940Line("240402", "4,00")));
        store.discardSelectivelyDownloadedFilesForBankAccount(downloadsTestBank, downloadsTestIban);
        QCOMPARE(downloadsTestFileNames(cache), (QStringList{"20240229-feb.sta", "20240331-mar.sta"}));
        QVERIFY(downloadsTestFileNames(downloads).isEmpty());

        // The bank still offers March: it leaves the cache; March is downloaded again (new content kept).
        ZVNSharedBankEntries::dealCachedFilesWithFilesForAccount({"20240331-mar.sta", "../20240229-feb.sta"},
                                                                 downloadsTestIban);
        QCOMPARE(downloadsTestFileNames(cache), QStringList{"20240229-feb.sta"});
        downloadsTestWrite(
            downloads + "/20240331-mar.sta",
            downloadsTestMT940(downloadsTestNumber.toLatin1(), downloadsTestMT940Line("240301", "1,00")));
        downloadsTestWrite(cache + "/20240331-mar.sta", "stale copy");
        store.restoreCachedAbstractsForAccount(downloadsTestIban);
        QVERIFY(!QFileInfo::exists(cache));
        QCOMPARE(downloadsTestFileNames(downloads), (QStringList{"20240229-feb.sta", "20240331-mar.sta"}));
        QFile march(downloads + "/20240331-mar.sta");
        QVERIFY(march.open(QIODevice::ReadOnly));
        QVERIFY(march.readAll().startsWith(":20:"));
        QCOMPARE(store.cachedAccounts(), QStringList{downloadsTestIban});
        store.reloadAbstractsFilesForIBAN(downloadsTestIban);
        QVERIFY(store.cachedAccounts().isEmpty());
        QCOMPARE(store.count(), 3);

        // Discarding without a cache copy: the missing cache folder is logged, the downloads still go.
        store.discardDownloadedFiles({{"bank", downloadsTestBank}, {"account", downloadsTestNumber}});
        QVERIFY(downloadsTestFileNames(downloads).isEmpty());
        QVERIFY(!QFileInfo::exists(cache));
        QCOMPARE(store.count(), 0);
        QVERIFY(ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk().contains(
            "No cached downloads"));
    }

    // A deletion that fails is a failure: the plain discard answers false with the reason, the selective
    // one shows its alert; the store keeps the entries of the files still there.
    void discardFailsWhenTheDeleteFails_data()
    {
        QTest::addColumn<bool>("selective");
        QTest::newRow("discard") << false;
        QTest::newRow("discard keeping a copy") << true;
    }
    void discardFailsWhenTheDeleteFails()
    {
        QFETCH(bool, selective);
        downloadsTestMakeMT940Tree();
        ZVNSharedBankEntries store;
        store.setSkipSaving(true);
        store.reloadDeletedMT940FilesForBankAccount(downloadsTestBank, downloadsTestIban);
        QCOMPARE(store.count(), 5);
        const QString folder = downloadsTestAccountFolder();
        if (!downloadsTestLockFolder(folder, true))
            QSKIP("this file system cannot make a folder undeletable");
        struct Unlock
        {
            QString folder;
            ~Unlock() { downloadsTestLockFolder(folder, false); }
        } unlock{folder};
        if (selective) {
            store.discardSelectivelyDownloadedFilesForBankAccount(downloadsTestBank, downloadsTestIban);
            QCOMPARE(host.alerts, QStringList{localizedAlertString("544a")});
            QCOMPARE(downloadsTestFileNames(downloadsCachePath() + "/" + downloadsTestBank + "/" +
                                            downloadsTestIban),
                     (QStringList{"20240229-feb.sta", "20240331-mar.sta"}));
        } else {
            ZVNError error;
            QVERIFY(
                !store.discardDownloadedFilesForBankAccount(downloadsTestBank, downloadsTestIban, &error));
            QVERIFY(!error.isNull());
            QVERIFY2(error.localizedDescription().contains(folder), qPrintable(error.localizedDescription()));
        }
        QCOMPARE(downloadsTestFileNames(folder), (QStringList{"20240229-feb.sta", "20240331-mar.sta"}));
        QCOMPARE(store.count(), 5);
    }

    // Names from outside (a bank's file list, the notification's bank and account) never reach outside
    // their folder.
    void outsideNamesStayInTheirFolder_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("parent in the file name")
            << downloadsTestBank << downloadsTestIban << "../../keep.txt";
        QTest::newRow("absolute file name")
            << downloadsTestBank << downloadsTestIban << (currentDatabasePath() + "/keep.txt");
        QTest::newRow("parent as bank") << ".." << downloadsTestIban << "keep.txt";
        QTest::newRow("path as account") << downloadsTestBank << "../../.."
                                         << "keep.txt";
    }
    void outsideNamesStayInTheirFolder()
    {
        QFETCH(QString, bank);
        QFETCH(QString, account);
        QFETCH(QString, fileName);
        const QString keep = currentDatabasePath() + "/keep.txt";
        downloadsTestWrite(keep, "mine");
        downloadsTestWrite(downloadsCachePath() + "/keep.txt", "mine");
        downloadsTestMakeMT940Tree();
        ZVNSharedBankEntries store;
        store.setSkipSaving(true);
        ZVNSharedBankEntries::removeFromCachedAbstractsAvailableFileForAccount(fileName, account);
        ZVNSharedBankEntries::removeFromCacheFilesForBankAccount(bank, account);
        store.discardDownloadedFiles({{"bank", bank}, {"account", account}});
        QVERIFY(QFileInfo::exists(keep));
        QVERIFY(QFileInfo::exists(downloadsCachePath() + "/keep.txt"));
        QVERIFY(QFileInfo::exists(downloadsFolderPath()));
        QVERIFY(QFileInfo::exists(currentDatabasePath()));
    }

    // Files never read, and the century put in front of two-digit years in CS file names.
    void blacklistAndCSFileNames()
    {
        const QString folder = downloadsFolderPath() + "/" + downloadsTestBank + "/" + downloadsTestIban;
        downloadsTestWrite(folder + "/_Syno_BkpMetadata.db",
                           downloadsTestMT940("X", downloadsTestMT940Line("240210", "1,00")));
        ZVNSharedBankEntries store;
        store.setSkipSaving(true);
        QVERIFY(store.parsedEntriesAtPath(folder + "/_Syno_BkpMetadata.db").isEmpty());
        QVERIFY(!store.parseDownloadedMT940FileAtPath(folder + "/_Syno_BkpMetadata.db"));
        QVERIFY(store.parsedFiles().isEmpty());

        const QString cs = downloadsFolderPath() + "/CS/" + downloadsTestIban;
        for (const char* name : {"240131-stmt.sta", "2024-01-31.sta", "12345-x.sta", "20240131-done.sta"})
            downloadsTestWrite(cs + "/" + name, "x");
        ZVNSharedBankEntries::fixMisformedCSMT940FileNames();
        QCOMPARE(downloadsTestFileNames(cs),
                 (QStringList{"12345-x.sta", "2024-01-31.sta", "20240131-done.sta", "20240131-stmt.sta"}));
    }

    // The camt.053 and MT940 samples of ../shared that name a Swiss IBAN, laid out as downloads: the full
    // re-read on a worker gives the entries the readers give for the files one by one.
    void sharedSamplesTree()
    {
        ZV_REQUIRE_SHARED(root, QStringLiteral("data/samples"));
        ZVNSharedBankEntries expected;
        expected.setSkipSaving(true);
        int files = 0;
        for (const char* format : {"camt053", "mt940"}) {
            QDirIterator it(root + "/" + format, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString sample = it.next();
                const QString iban = ibanOfStatementFile(sample);
                if (sample.endsWith(".json") || !::isSwissIBAN(iban))
                    continue;
                const QString copy =
                    downloadsTestAccountFolder(iban) +
                    QStringLiteral("/20240101-%1-%2").arg(++files).arg(QFileInfo(sample).fileName());
                QDir().mkpath(QFileInfo(copy).absolutePath());
                QVERIFY(QFile::copy(sample, copy));
                for (const ZVNBankEntryPtr& entry : ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(copy))
                    expected.addBankEntry(entry);
            }
        }
        if (files == 0)
            QSKIP("no statement sample in ../shared/data/samples names a Swiss IBAN");
        QVERIFY(expected.count() > 0);
        ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
        store.resetAllBankEntries();
        // A thread of its own, joined: its end is then seen by the thread sanitizer too (a pool task's is not).
        std::atomic<bool> finished = false;
        std::thread worker([&finished] {
            ZVNSharedBankEntries::reloadAllBankEntriesInThreadIsLaunching(true);
            finished.store(true, std::memory_order_release);
        });
        // Joined once it has finished; a worker stuck waiting for this thread is left behind by a failure.
        const auto joinWorker = qScopeGuard([&worker, &finished] {
            if (finished.load(std::memory_order_acquire))
                worker.join();
            else
                worker.detach();
        });
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(std::memory_order_acquire), 60000);
        QCOMPARE(store.count(), expected.count());
    }

    // A statement of another account of the bank moves to that account's folder, never over a file there.
    void misplacedFilesMove()
    {
        const QString wrong = downloadsTestAccountFolder();
        const QString right = downloadsTestAccountFolder(downloadsTestOtherIban);
        const QByteArray other = downloadsTestOtherIban.toLatin1();
        downloadsTestWrite(wrong + "/other.sta",
                           downloadsTestMT940(other, downloadsTestMT940Line("240105", "7,00")));
        downloadsTestWrite(wrong + "/dup.sta",
                           downloadsTestMT940(other, downloadsTestMT940Line("240106", "8,00")));
        downloadsTestWrite(right + "/dup.sta", "kept");
        ZVNSharedBankEntries store;
        store.setSkipSaving(true);
        store.fixAndReparseEntriesForBank(downloadsTestBank);
        QCOMPARE(downloadsTestFileNames(wrong), QStringList{"dup.sta"});
        QCOMPARE(downloadsTestFileNames(right), (QStringList{"dup.sta", "other.sta"}));
        QVERIFY(ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk().contains(
            "File already exists in target directory"));
    }

    // Answers a connection kept aside as no statement (Downloads/<bank>/CorruptedDownloads/<stamp>/...)
    // are never read as statements, even when they hold one: not by a full re-read, not by the search for
    // a bank's files, not by the files per IBAN of the re-indexing.
    void keptAnswersAreNoStatements()
    {
        downloadsTestMakeMT940Tree();
        const QString kept = downloadsFolderPath() + QLatin1Char('/') + downloadsTestBank +
                             QStringLiteral("/CorruptedDownloads/2024-04-01 10:00:00 +0200/STA");
        downloadsTestWrite(kept, downloadsTestMT940(downloadsTestIban.toLatin1(),
                                                    downloadsTestMT940Line("240402", "99,00")));
        ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
        store.reloadAllBankEntriesFromFiles();
        QCOMPARE(store.count(), 5);
        QVERIFY(!store.hasIndexedValue("fileName", "STA"));
        QVERIFY(!ZVNSharedBankEntries::doesFileExistForBank(QStringLiteral("STA"), downloadsTestBank));
        ZVNStatementsReindexer reindexer;
        reindexer.setStore(&store);
        reindexer.setupCachedFilesForIbans();
        QVERIFY(reindexer.cachedFilesForIban(QStringLiteral("CorruptedDownloads")).isEmpty());
        QCOMPARE(reindexer.cachedFilesForIban(downloadsTestIban).size(), 2);
        QVERIFY(QFileInfo::exists(kept));
    }

    // The whole tree read again on a worker: the store changes on the main thread, which keeps running.
    void wholeTreeReadOnAWorker()
    {
        downloadsTestMakeMT940Tree();
        downloadsTestWrite(
            downloadsTestAccountFolder(downloadsTestOtherIban) + "/a.sta",
            downloadsTestMT940(downloadsTestOtherIban.toLatin1(), downloadsTestMT940Line("240105", "7,00")));
        downloadsTestWrite(downloadsTestAccountFolder() + "/.hidden.sta", "x");
        ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
        store.resetAllBankEntries();
        // A thread of its own, joined: its end is then seen by the thread sanitizer too (a pool task's is not).
        std::atomic<bool> finished = false;
        std::thread worker([&finished] {
            ZVNSharedBankEntries::reloadAllBankEntriesInThreadIsLaunching(true);
            finished.store(true, std::memory_order_release);
        });
        // Joined once it has finished; a worker stuck waiting for this thread is left behind by a failure.
        const auto joinWorker = qScopeGuard([&worker, &finished] {
            if (finished.load(std::memory_order_acquire))
                worker.join();
            else
                worker.detach();
        });
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(std::memory_order_acquire), 20000);
        QCOMPARE(store.count(), 6);
        QVERIFY(store.hasIndexedValue("fileName", "a.sta"));
        QVERIFY(host.alerts.isEmpty());
        QVERIFY(QFileInfo::exists(ZVNSharedBankEntries::sharedBankEntriesPath()));
    }
};

ZV_TEST_CLASS(StatementDownloads)

// The re-indexing at launch: which IBANs the index lacks, and the background run that reads them, stopped
// by a binder switch without the main thread ever waiting.
class StatementsReindexer : public QObject
{
    Q_OBJECT
    DownloadsTestRules rules;
    DownloadsTestRegistry registry;

    static ZVNStatementsReindexer::Registry testRegistry(const QStringList& ibans, const QStringList& defined)
    {
        ZVNStatementsReindexer::Registry r;
        r.isAccountDefined = [defined](const QString& account) { return defined.contains(account); };
        r.allIbansForBinder = [ibans](const QString&) { return ibans; };
        r.allAccountNamesForBinder = [](const QString&) { return QStringList{"Main"}; };
        r.currentBinderName = [] { return QStringLiteral("Haushalt"); };
        return r;
    }

private slots:
    void init()
    {
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        AccountRulesProvider::install(&rules);
        DatabaseServicesProvider::install(&registry);
        ZVNStatementsReindexer::allowIndexingBankEntries();
        registry.askedOnWorker = false;
        registry.onFirstWorkerAsk = {};
    }
    void cleanup()
    {
        DatabaseServicesProvider::install(nullptr);
        AccountRulesProvider::install(nullptr);
        ZVNStatementsReindexer::allowIndexingBankEntries();
        QDir(currentDatabasePath()).removeRecursively();
    }

    // Files per IBAN: PostFinance's statement inside each download folder; archives never listed. The
    // check fails for an IBAN whose files the index lacks, passes without files.
    void indexCheck()
    {
        downloadsTestMakeMT940Tree();
        downloadsTestWrite(downloadsTestAccountFolder() + "/old.zip", "PK");
        downloadsTestWrite(
            downloadsTestAccountFolder(downloadsTestOtherIban) + "/20240105-b.sta",
            downloadsTestMT940(downloadsTestOtherIban.toLatin1(), downloadsTestMT940Line("240105", "7,00")));
        const QString pf = downloadsFolderPath() + "/PF/CH2809000000250098767/2024-01";
        downloadsTestWrite(pf + "/digitalSignature.xml", "<x/>");
        downloadsTestWrite(pf + "/stmt.xml", "<x/>");
        downloadsTestWrite(pf + ".tar.gz", "x");
        downloadsTestWrite(pf + "-unsigned/digitalSignature.xml", "<x/>");
        ZVNSharedBankEntries store;
        store.setSkipSaving(true);
        ZVNStatementsReindexer reindexer;
        reindexer.setStore(&store);
        reindexer.setRegistry(testRegistry(
            {downloadsTestIban, downloadsTestOtherIban, "CH0000000000000000000"}, {downloadsTestOtherIban}));
        reindexer.setupCachedFilesForIbans();
        QCOMPARE(reindexer.cachedFilesForIban(downloadsTestIban),
                 (QStringList{downloadsTestAccountFolder() + "/20240229-feb.sta",
                              downloadsTestAccountFolder() + "/20240331-mar.sta"}));
        QCOMPARE(reindexer.cachedFilesForIban("CH2809000000250098767"), QStringList{pf + "/stmt.xml"});
        QVERIFY(reindexer.hasFileToParse());
        QVERIFY(reindexer.shouldParseBankEntries());
        reindexer.setRegistry(
            testRegistry({downloadsTestIban, downloadsTestOtherIban, "CH0000000000000000000"}, {}));
        QVERIFY(!reindexer.hasFileToParse()); // only accounts no binder defines

        store.reloadDeletedMT940FilesForBankAccount(downloadsTestBank, downloadsTestIban);
        QStringList failing;
        QVERIFY(!reindexer.isIndexCorrectForBinderGetIbans("Haushalt", &failing));
        QCOMPARE(failing, QStringList{downloadsTestOtherIban});
        QVERIFY(reindexer.isIndexCorrectForIBAN(QString()));
        QVERIFY(reindexer.isIndexCorrectForIBAN("CH0000000000000000000"));
    }

    // The run reads on a worker, hands its entries over on the main thread and passes the check after;
    // a switch of binder while it reads its first IBAN stops it before the second with the store as it
    // was, also when the switch has ended by then.
    void runAndStop_data()
    {
        QTest::addColumn<int>("switching"); // 0 none, 1 a whole switch, 2 a switch still going on
        QTest::newRow("no switch") << 0;
        QTest::newRow("switch begun and ended while reading") << 1;
        QTest::newRow("switch going on") << 2;
    }
    void runAndStop()
    {
        QFETCH(int, switching);
        downloadsTestMakeMT940Tree();
        downloadsTestWrite(
            downloadsTestAccountFolder(downloadsTestOtherIban) + "/20240105-b.sta",
            downloadsTestMT940(downloadsTestOtherIban.toLatin1(), downloadsTestMT940Line("240105", "7,00")));
        ZVNSharedBankEntries store;
        store.setSkipSaving(true);
        ZVNStatementsReindexer reindexer;
        reindexer.setStore(&store);
        reindexer.setRegistry(testRegistry({downloadsTestIban, downloadsTestOtherIban}, {}));
        reindexer.setupCachedFilesForIbans();
        if (switching == 1)
            registry.onFirstWorkerAsk = [] {
                ZVNStatementsReindexer::stopIndexingBankEntries();
                ZVNStatementsReindexer::allowIndexingBankEntries();
            };
        if (switching == 2)
            registry.onFirstWorkerAsk = [] { ZVNStatementsReindexer::stopIndexingBankEntries(); };
        QStringList spinner;
        NotificationCenter::defaultCenter().addObserver(
            QString(), nullptr, this, [&spinner](const Notification& n) {
                if (n.name.startsWith("ZVNBankEntriesReparsingSpinner"))
                    spinner << n.name.mid(30);
            });
        QSignalSpy ended(&reindexer, &ZVNStatementsReindexer::runEnded);
        QVERIFY(reindexer.createNewIndexInThreadForIBANs({downloadsTestIban, downloadsTestOtherIban}));
        QVERIFY(reindexer.isRunning());
        QVERIFY(ended.wait(20000)); // the main thread's event loop runs meanwhile
        NotificationCenter::defaultCenter().removeObserver(this);
        QVERIFY(registry.askedOnWorker);
        QCOMPARE(ended.first().at(0).toBool(), switching != 0);
        QVERIFY(!ZVNStatementsReindexer::isStopRequested());
        QCOMPARE(spinner, (QStringList{"ShouldBeDisplayed", "ShouldBeHidden"}));
        QStringList failing;
        if (switching) {
            QCOMPARE(store.count(), 0);
            QVERIFY(!reindexer.isIndexCorrectForBinderGetIbans("Haushalt", &failing));
            QCOMPARE(failing.size(), 2);
        } else {
            QCOMPARE(ended.first().at(1).toInt(), 6);
            QCOMPARE(store.count(), 6);
            QVERIFY(reindexer.isIndexCorrectForBinderGetIbans("Haushalt", &failing));
        }
    }

    // With the stop flag up no run starts; the flag is lowered. The notifications drive the flag.
    void stopFlagAndNotifications()
    {
        QObject context;
        ZVNStatementsReindexer::observeIndexingSwitches(&context);
        NotificationCenter::defaultCenter().post("ZVNShouldStopIndexingBankEntriesNotification");
        QVERIFY(ZVNStatementsReindexer::isStopRequested());
        ZVNSharedBankEntries store;
        ZVNStatementsReindexer reindexer;
        reindexer.setStore(&store);
        QSignalSpy started(&reindexer, &ZVNStatementsReindexer::runStarted);
        QVERIFY(!reindexer.createNewIndexInThreadForIBANs({downloadsTestIban}));
        QVERIFY(!ZVNStatementsReindexer::isStopRequested());
        QCOMPARE(started.count(), 0);
        NotificationCenter::defaultCenter().post("ZVNShouldStopIndexingBankEntriesNotification");
        NotificationCenter::defaultCenter().post("ZVNShouldAllowIndexingBankEntriesNotification");
        QVERIFY(!ZVNStatementsReindexer::isStopRequested());
    }
};

ZV_TEST_CLASS(StatementsReindexer)

#include "tst_StatementDownloads.moc"

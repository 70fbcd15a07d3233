/*
 * Checks the behaviour bank connectors inherit from ZVNConnector, through a subclass that supplies
 * little more than a bank name. A typical test sets the connector up with an account, lets it
 * download, report or end, and then looks at the folders, the alerts of a recording sheet or a log
 * kept in memory. Some tests install a log, account rules or a data provider for the whole
 * process; these are taken out again before the local objects behind them die.
 */
#include "ConnectionClock.h"
#include "ConnectorSheetRecorder.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ZVNConnector.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/ServiceHosts.h"
#include "model/MyAccount.h"
#include "platform/DateFormat.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"
#include "statements/iso20022/ZVNISOManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives just what the tests need of a bank, so what they see is the behaviour of the base class.
// "TST" turns up again as the key of the service address and as the bank's folder under Downloads.
class BaseOnlyConnector : public ZVNConnector
{
    Q_OBJECT
public:
    QString bank() const override { return QStringLiteral("TST"); }
    QString dongle;
    QString donglePath() const override { return dongle; }
};

// A binder-free log store for the tests of this file.
class MemoryLogStore : public ZVNBankConnectionLog::Store
{
public:
    QString text;
    QString shared;
    QString binderLog() const override { return text; }
    void setBinderLog(const QString& value) override { text = value; }
    QString binderName() const override { return QStringLiteral("Household"); }
    QString sharedLogPath() const override { return shared; }
};

// The account rules the application installs, as far as the account folders ask them.
class ConnectorBaseAccountRules : public AccountRulesProvider
{
public:
    // The leading :: picks the free function; without it the member would call itself without end.
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

// The contract is what currentLoginContract() later reports. No clearing number is set, which
// bankIconWithoutAClearing() depends on; the e-documents test adds one itself.
std::shared_ptr<MyAccount> connectorTestAccount(const QString& iban, const QString& contract)
{
    auto account = std::make_shared<MyAccount>();
    account->setMyIBAN(iban);
    account->setMyTelebankingContract(contract);
    return account;
}

} // namespace

// The tests share no members, but they do share what lies outside them: the service hosts file,
// the Downloads folder and the installed log, rules and data provider. A test that touches one of
// these has to remove what it put there, or the next test starts from a different state.
class TestConnectorBase : public QObject
{
    Q_OBJECT
private slots:
    // A connector that implements nothing but its bank answers the sheet with the defaults.
    void defaults()
    {
        BaseOnlyConnector connector;
        QCOMPARE(connector.timeoutInterval(), 60.0);
        QCOMPARE(connector.startSheetHeight(), 500.0);
        QVERIFY(!connector.mayLog());
        QVERIFY(connector.stripSensitiveDataInFileLog());
        QVERIFY(connector.needsMatch());
        QVERIFY(connector.needsPasswordField());
        QVERIFY(!connector.hasDongle() && !connector.wantsDongle() && !connector.wantsCamt053Downloads());
        QCOMPARE(connector.connectsWithDongleCheckboxLabel(), QStringLiteral("?"));
        QCOMPARE(connector.p_ss_vers_major(), QStringLiteral("10"));
        QCOMPARE(ZVNConnector::boundary(), QStringLiteral("---8233788612896544303Zolvan0xKhTmLbOuNdArY"));
        QCOMPARE(connector.cookiesDomains(), QStringList()); // no domain without a base address
        // The expectation is set before the call, and QTest fails the test if the warning doesn't
        // come. The pattern leaves room before the class name for its namespace.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "Method <login> in class <.*BaseOnlyConnector>")));
        connector.login();
    }

    // A bank's address is configuration: a configured one wins, a bad or missing one gives the default.
    void serviceAddresses()
    {
        const QString defaultAddress = QStringLiteral("https://ebanking.testbank.ch");
        QFile::remove(ServiceHosts::filePath());
        QCOMPARE(ZVNConnector::configuredBaseURLString(QStringLiteral("TST"), defaultAddress),
                 defaultAddress);
        ServiceHosts hosts;
        QVERIFY(hosts.setAddress(ZVNConnector::serviceHostsKeyForBank(QStringLiteral("TST")),
                                 QUrl(QStringLiteral("https://staging.testbank.ch/eb"))));
        // A plain http address is refused, so ZKB gets no entry and falls back to the default
        // below.
        QVERIFY(!hosts.setAddress(ZVNConnector::serviceHostsKeyForBank(QStringLiteral("ZKB")),
                                  QUrl(QStringLiteral("http://plain.example"))));
        // hosts is a local object, so configuredBaseURLString() learns of the entry through the
        // saved file.
        QVERIFY(hosts.save());
        QCOMPARE(ZVNConnector::configuredBaseURLString(QStringLiteral("TST"), defaultAddress),
                 QStringLiteral("https://staging.testbank.ch/eb"));
        QCOMPARE(ZVNConnector::configuredBaseURLString(QStringLiteral("ZKB"), defaultAddress),
                 defaultAddress);
        QFile::remove(ServiceHosts::filePath());
    }

    // Without a clearing number the bank is shown by the general bank icon, drawn, and the orders list is
    // told once in the life of the process to ask again.
    void bankIconWithoutAClearing()
    {
        int notices = 0;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNOrdersListShoulbBeRefreshedNotification"), nullptr, &context,
            [&notices](const Notification&) { ++notices; });
        BaseOnlyConnector connector;
        connector.setupWithMyAccount(
            connectorTestAccount(QStringLiteral("CH9300762011623852957"), QStringLiteral("A-1")), false);
        QVERIFY(connector.myAccount()->myClearing().isEmpty());
        const QImage logo = connector.bankLogo();
        QCOMPARE(logo.size(), QSize(ZVNConnector::bankIconSize, ZVNConnector::bankIconSize));
        // Counts the pixels that aren't fully transparent. More than a quarter of the square must
        // be painted, so a blank image or a few stray dots don't pass as an icon.
        int drawn = 0;
        for (int y = 0; y < logo.height(); ++y)
            for (int x = 0; x < logo.width(); ++x)
                drawn += qAlpha(logo.pixel(x, y)) > 0 ? 1 : 0;
        QVERIFY2(drawn > logo.width() * logo.height() / 4, qPrintable(QString::number(drawn)));
        QCOMPARE(logo, ZVNConnector::bankIcon());
        // With the request above this makes four, and they have to share one notice. The count of
        // 1 also needs a process in which no logo was asked for earlier.
        for (int ask = 0; ask < 3; ++ask)
            connector.bankLogo();
        QTRY_COMPARE(notices, 1);
        // QTRY_COMPARE returns at the first match, so a second notice might still be under way;
        // the extra wait lets it arrive and be counted.
        QTest::qWait(300);
        QCOMPARE(notices, 1);
    }

    // A second setup without clear() in between must replace the account and the ISO manager of
    // the first. clear() then lets go of both and returns the connector to download only.
    void setupAndClear()
    {
        BaseOnlyConnector connector;
        connector.setupWithMyAccount(
            connectorTestAccount(QStringLiteral("CH9300762011623852957"), QStringLiteral("A-1")), false);
        const auto firstManager = connector.isoManager();
        connector.setupWithMyAccount(
            connectorTestAccount(QStringLiteral("CH5604835012345678009"), QStringLiteral("B-2")), true);
        QCOMPARE(connector.currentLoginContract(), QStringLiteral("B-2"));
        QCOMPARE(connector.iban(), QStringLiteral("CH5604835012345678009"));
        QVERIFY(connector.isoManager() && connector.isoManager() != firstManager);
        QVERIFY(connector.wantsEDocuments());
        connector.clear();
        QVERIFY(connector.isDownloadOnly());
        QVERIFY(!connector.myAccount() && !connector.isoManager());
    }

    void adviceTypes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("2") << 2 << "???";
        QTest::newRow("3") << 3 << "NOA";
        QTest::newRow("4") << 4 << "SIA";
        QTest::newRow("5") << 5 << "CND";
        QTest::newRow("6") << 6 << "CWD";
        QTest::newRow("7") << 7 << "???";
    }
    void adviceTypes()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(ZVNConnector::adviceTypeForCode(code), text);
    }

    void validityTests()
    {
        BaseOnlyConnector connector;
        // One character is enough here: the base refuses an empty user ID and asks for no greater
        // length. The error map is optional.
        QVERIFY(!connector.isUserIDValid(QString()));
        QVERIFY(connector.isUserIDValid(QStringLiteral("x")));
        QVariantMap error;
        // The map comes back with an identifier under "type", the same key under which
        // displayMessageForInfo() is given one in messages().
        QVERIFY(!connector.isPasswordValid(QString(), &error));
        QCOMPARE(error.value(QStringLiteral("type")).toString(), QStringLiteral("ZVNMisFormedPasswordError"));
        QVERIFY(!connector.isUserIDValid(QString(), &error));
        QCOMPARE(error.value(QStringLiteral("type")).toString(), QStringLiteral("ZVNMisFormedLoginError"));
    }

    // Each connection downloads into a folder of its own, private to the user, which the end of the
    // connection removes with everything in it; another connector's folder stays untouched.
    void privateFolders_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("clear") << "clear";
        QTest::newRow("logoff") << "logoff";
        QTest::newRow("destruction") << "destruction";
        QTest::newRow("next connection") << "setup";
    }
    void privateFolders()
    {
        QFETCH(QString, ending);
        const QString iban = QStringLiteral("CH9300762011623852957");
        // Held by a pointer so that the destruction case can end the connector in the middle of
        // the test.
        auto connector = std::make_unique<BaseOnlyConnector>();
        BaseOnlyConnector other;
        connector->setupWithMyAccount(connectorTestAccount(iban, QStringLiteral("A-1")), true);
        // With the same IBAN and contract in both, a difference between the folders can't come
        // from the account.
        other.setupWithMyAccount(connectorTestAccount(iban, QStringLiteral("A-1")), true);
        const QString folder = connector->privateTemporaryDirectoryPath();
        const QString otherFolder = other.privateTemporaryDirectoryPath();
        QVERIFY(!folder.isEmpty() && !otherFolder.isEmpty());
        QVERIFY(folder != otherFolder);
        QCOMPARE(connector->privateTemporaryDirectoryPath(), folder);
        for (const QString& path : {folder, otherFolder}) {
            struct stat info;
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
            // 0777 masks out the file type bits; what is left must be 0700, full rights for the
            // owner and none for group or others.
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
        }
        // The call also creates the folder, as the file written into it below needs no mkpath().
        const QString statements = connector->temporaryCAMT053DownloadDirectoryPathForAccount(iban);
        QCOMPARE(statements, folder + QLatin1Char('/') + iban + QStringLiteral("/CAMT053"));
        QCOMPARE(connector->temporaryEDocumentsDownloadDirectoryPathForAccount(iban),
                 folder + QLatin1Char('/') + iban + QStringLiteral("/EDocuments"));
        // With a file inside, the folder can't go by a plain rmdir; the removal has to be
        // recursive.
        for (const QString& path :
             {statements + QStringLiteral("/s.zip"), otherFolder + QStringLiteral("/x")}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("PK") == 2);
        }

        // Four ways to end a connection. In the last one the new setup has to drop the folder of
        // the connection before it, since clear() wasn't called.
        if (ending == QLatin1String("clear"))
            connector->clear();
        else if (ending == QLatin1String("logoff"))
            connector->finalizeLogoff();
        else if (ending == QLatin1String("destruction"))
            connector.reset();
        else
            connector->setupWithMyAccount(connectorTestAccount(iban, QStringLiteral("A-1")), true);
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo::exists(otherFolder + QStringLiteral("/x")));
        if (connector) {
            // The next use makes a new, empty folder.
            const QString next = connector->privateTemporaryDirectoryPath();
            QVERIFY(!next.isEmpty() && next != folder);
            // Hidden and system entries count as well, so nothing of the old connection can be
            // left unseen.
            QVERIFY(
                QDir(next).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        }
    }

    // What a killed run left is swept at the next start; the folders of running processes stay.
    void leftoversOfEndedRunsAreSwept()
    {
        // A process that has ended: its id names no process any more.
        QProcess finished;
        // The shell prints its own process id. waitForFinished() also collects the ended child, so
        // the id doesn't live on as a zombie that would still look like a process.
        finished.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
        QVERIFY(finished.waitForFinished(10000));
        const qint64 deadPid = QString::fromLatin1(finished.readAllStandardOutput()).trimmed().toLongLong();
        QVERIFY(deadPid > 0);
        BaseOnlyConnector connector;
        const QString own = connector.privateTemporaryDirectoryPath();
        const QString root = QFileInfo(own).absolutePath();
        // The names carry the process id between "connection-" and a suffix. The dead id marks a
        // leftover, the parent's id belongs to a process that still runs, and "kept-" has the dead
        // id without the prefix, so it isn't the sweep's to remove.
        const QString dead = root + QStringLiteral("/connection-%1-Dead01").arg(deadPid);
        const QString living = root + QStringLiteral("/connection-%1-Live01").arg(qint64(::getppid()));
        const QString foreign = root + QStringLiteral("/kept-%1").arg(deadPid);
        for (const QString& path : {dead, living, foreign}) {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/IBAN/CAMT053")));
            QFile file(path + QStringLiteral("/IBAN/CAMT053/s.zip"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        ZVNConnector::sweepLeftoverPrivateTemporaryDirectories();
        QVERIFY(!QFileInfo::exists(dead));
        QVERIFY(QFileInfo::exists(living + QStringLiteral("/IBAN/CAMT053/s.zip")));
        QVERIFY(QFileInfo::exists(foreign));
        // This process is running, so the folder its connector still uses survives its own sweep.
        QVERIFY(QFileInfo::exists(own));
        QDir(living).removeRecursively();
        QDir(foreign).removeRecursively();
    }

    // Work runs on a worker and its results hop back to the main thread while the connector lives; a
    // connector destroyed meanwhile neither waits for the work nor gets its results, and its folder goes
    // once the work has ended. A connection cleared meanwhile keeps its folder for the work until then.
    void workOnAWorker_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("connector lives") << "";
        QTest::newRow("connection cleared") << "clear";
        QTest::newRow("connector destroyed") << "destruction";
    }
    void workOnAWorker()
    {
        QFETCH(QString, ending);
        auto connector = std::make_unique<BaseOnlyConnector>();
        ZVNConnector* const raw = connector.get();
        const QString folder = connector->privateTemporaryDirectoryPath();
        QVERIFY(!folder.isEmpty());
        // go holds the work back until the connector has been left alone, cleared or destroyed;
        // ended tells the test that the work is through.
        QSemaphore go;
        QSemaphore ended;
        // Written by the worker and read by the test, hence atomic. hopped is a plain bool because
        // the lambda that sets it belongs on the main thread.
        std::atomic<bool> onWorker{false}, folderDuringWork{false}, abandoned{false};
        bool hopped = false;
        connector->runOnWorker([&, folder] {
            onWorker = !MainThread::isMainThread();
            go.acquire();
            folderDuringWork = QFileInfo::exists(folder);
            abandoned = ZVNConnector::workAbandoned();
            raw->onMainThread([&hopped, raw] {
                hopped = MainThread::isMainThread();
                raw->setCurrentMT940FileName(QStringLiteral("filed"));
            });
            ended.release();
        });
        // This happens while the work still waits for go. If clear() or the destructor waited for
        // the work, the test would hang here.
        if (ending == QLatin1String("clear"))
            connector->clear();
        else if (ending == QLatin1String("destruction"))
            connector.reset();
        go.release();
        QVERIFY(ended.tryAcquire(1, 10000));
        QVERIFY(onWorker);
        // The folder has to be there in all three cases, though two of them ended the connection
        // first. The work counts as abandoned just when the connector is gone; after clear() it
        // doesn't.
        QVERIFY(folderDuringWork);
        QCOMPARE(bool(abandoned), !connector);
        if (connector) {
            QTRY_VERIFY(hopped);
            QCOMPARE(connector->currentMT940FileName(), QStringLiteral("filed"));
        } else {
            // Posted calls are delivered by hand, so a hop that outlived the connector would run
            // now and be seen.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QVERIFY(!hopped);
        }
        // True in the first case alone, where the connection goes on. In the other two the folder
        // goes after the work has ended, at a time the test can't know, so the comparison is
        // repeated.
        QTRY_COMPARE(QFileInfo::exists(folder), ending.isEmpty());
    }

    // The hardware key's program is never started, and "/Volumes/LABEL/…" is looked for on this system's
    // mounted volumes only.
    void dongleProgramNeverStarted()
    {
        QTemporaryDir folder;
        const QString marker = folder.filePath(QStringLiteral("started"));
        const QString program = folder.filePath(QStringLiteral("dongle.sh"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        script.close();
        // The script is made executable, so a missing start can't be put down to its permissions.
        // Had it run, it would have left the marker file.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        BaseOnlyConnector connector;
        connector.dongle = program;
        QVERIFY(connector.isDongleConnected());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not started")));
        QVERIFY(!connector.launchDongle());
        // A program started in the background would need a moment to create the marker, so the
        // check waits.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker));

        connector.dongle = QStringLiteral("/Volumes/NO-SUCH-KEY-LABEL/App");
        QVERIFY(!connector.isDongleConnected());
        // An empty volume label gives no path at all; skipping it would leave a path that names no
        // volume.
        QCOMPARE(ZVNConnector::dongleLocalPath(QStringLiteral("/Volumes//x")), QString());
    }

    // Every identifier reaches the user: the main table's rows with their keys and types, an unknown
    // identifier through the "559" alert in both tables (logged with type 0).
    void messages_data()
    {
        QTest::addColumn<bool>("infoTable");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("logType"); // -1: not logged
        const auto alert = [](const char* key) { return localizedAlertString(QString::fromLatin1(key)); };
        // Puts the value in place of "%@", as "a.STA" into the text for "58b". A text without the
        // placeholder comes back unchanged and the value is dropped.
        const auto filled = [&](const char* key, const QString& value) {
            QString text = alert(key);
            return text.contains(QStringLiteral("%@")) ? text.replace(QStringLiteral("%@"), value) : text;
        };
        QTest::newRow("login1 with message")
            << false << "ZVNLogin1Error"
            << "Konto gesperrt" << alert("55a") << filled("55b", QStringLiteral("Konto gesperrt")) << 2;
        QTest::newRow("login1 without")
            << false << "ZVNLogin1Error" << QString() << alert("55a") << filled("55b", QString()) << 2;
        QTest::newRow("password UBS")
            << false << "ZVNMisFormedPasswordErrorUBS" << QString() << alert("320a") << alert("320b") << -1;
        QTest::newRow("upload success") << false << "ZVNDtaUploadSuccess"
                                        << "3 orders accepted" << alert("89a") << "3 orders accepted" << 6;
        // Title and text come from the b and the a key in this order, the reverse of the timeout
        // row below.
        QTest::newRow("swapped keys") << false << "ZVNNoEBillAccountDefinedInPostFinance" << QString()
                                      << alert("308b") << alert("308a") << 10;
        QTest::newRow("timeout") << false << "ZVNTimoutFired" << QString() << alert("300a") << alert("300b")
                                 << 2;
        // A null text makes messages() look for the identifier in the alert instead of comparing
        // the whole text. The message "x" plays no part in the check.
        QTest::newRow("unknown main") << false << "ZVNPain001UploadError"
                                      << "x" << alert("559a") << QString() << 0;
        QTest::newRow("info upload") << true << "ZVNPain001UploadError"
                                     << "refused"
                                     << "Pain.001 upload"
                                     << "refused" << 6;
        QTest::newRow("info template")
            << true << "ZVNFileDownloadError"
            << "a.STA" << alert("58a") << filled("58b", QStringLiteral("a.STA")) << 4;
        QTest::newRow("info UBS password")
            << true << "ZVNMisFormedPasswordErrorUBS" << QString() << alert("559a") << QString() << 0;
    }
    void messages()
    {
        QFETCH(bool, infoTable);
        QFETCH(QString, identifier);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, logType);
        MemoryLogStore store;
        QTemporaryDir folder;
        store.shared = folder.filePath(QStringLiteral("SharedBankLogs.plist"));
        ZVNBankConnectionLog log(&store);
        ZVNBankConnectionLog::install(&log);
        zvtest::ConnectorSheetRecorder sheet;
        BaseOnlyConnector connector;
        connector.setConnectorDelegatesManager(&sheet);
        // The two tables have two entry points. The info one takes identifier and value apart, and
        // a null message goes in as an invalid QVariant; the main one takes both in a map.
        if (infoTable)
            connector.displayErrorMessageForIdentifierInfo(identifier,
                                                           message.isNull() ? QVariant() : QVariant(message));
        else
            connector.displayMessageForInfo(
                {{QStringLiteral("type"), identifier}, {QStringLiteral("message"), message}});
        QCoreApplication::processEvents();
        // Uninstalled before the checks, because a failed one returns at once and would leave the
        // installed pointer aimed at a destroyed log.
        ZVNBankConnectionLog::install(nullptr);

        QCOMPARE(sheet.alerts.size(), 1);
        QCOMPARE(sheet.alerts.first().title, title);
        if (text.isNull()) // the "559" text names the identifier
            QVERIFY2(sheet.alerts.first().text.contains(identifier), qPrintable(sheet.alerts.first().text));
        else
            QCOMPARE(sheet.alerts.first().text, text);
        if (logType < 0) {
            QCOMPARE(store.text, QString());
        } else {
            QVERIFY(store.text.contains(localizedMiscString(QStringLiteral("logType%1").arg(logType))));
            QVERIFY(store.text.contains(sheet.alerts.first().text));
        }
        // The login pane is given back only for login failures of the main table.
        QCOMPARE(sheet.called(QStringLiteral("enableLoginAndPasswordOKButton")), !infoTable && logType == 2);
    }

    // An answer that is no statement is kept whole under Downloads/<bank>/CorruptedDownloads/<date and
    // time>/<the caller's name>, named under "failure" and in the bank log with the reason; a second one
    // within the same second gets a folder of its own, the first untouched. Without a bank folder nothing
    // is written and the date is the failure.
    void keptAnswers()
    {
        MemoryLogStore store;
        QTemporaryDir folder;
        store.shared = folder.filePath(QStringLiteral("SharedBankLogs.plist"));
        ZVNBankConnectionLog log(&store);
        ZVNBankConnectionLog::install(&log);
        // Here the log stays installed during the checks, so a guard takes it out on whichever way
        // the test ends.
        const auto uninstall = qScopeGuard([] { ZVNBankConnectionLog::install(nullptr); });
        // With the time set by the test, the two answers fall into one second and the stamp in
        // their paths can be worked out.
        zvtest::ConnectionClock clock(QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9), Qt::UTC));
        BaseOnlyConnector connector;
        // Once registered, the value must not reach the log, although the reason given with the
        // first answer contains it.
        connector.addSessionSecret(QStringLiteral("S3cr3tCookie"));
        const QString first = connector.quarantineAnswer("<html>one</html>", QStringLiteral("STA"),
                                                         QStringLiteral("Error page S3cr3tCookie"));
        const QString second = connector.quarantineAnswer("<html>two</html>", QStringLiteral("STA"),
                                                          QStringLiteral("Error page"));
        QCoreApplication::processEvents();
        const QString kept = downloadsFolderPath() + QStringLiteral("/TST/CorruptedDownloads/");
        const QString stamp = DateFormat::format(clock.now(), QStringLiteral("yyyy-MM-dd HH:mm:ss Z"));
        QCOMPARE(first, kept + stamp + QStringLiteral("/STA"));
        // The same second gives the same folder name, so the second answer goes to one ending in "
        // (2)"; the file itself keeps the caller's name.
        QCOMPARE(second, kept + stamp + QStringLiteral(" (2)/STA"));
        QFile firstFile(first), secondFile(second);
        QVERIFY(firstFile.open(QIODevice::ReadOnly) && secondFile.open(QIODevice::ReadOnly));
        QCOMPARE(firstFile.readAll(), QByteArray("<html>one</html>"));
        QCOMPARE(secondFile.readAll(), QByteArray("<html>two</html>"));
        QCOMPARE(connector.mt940Failures(), (QSet<QString>{first, second}));
        QVERIFY(connector.mt940Successes().isEmpty());
        QVERIFY2(store.text.contains(first) && store.text.contains(QStringLiteral("Error page")),
                 qPrintable(store.text));
        QVERIFY(!store.text.contains(QStringLiteral("S3cr3tCookie")));
        QDir(kept).removeRecursively();

        // A link where the bank's folder belongs: nothing leaves the database.
        QTemporaryDir outside;
        // The real folder has to go first, since QFile::link() doesn't replace what is there.
        QDir(downloadsFolderPath() + QStringLiteral("/TST")).removeRecursively();
        QVERIFY(QDir().mkpath(downloadsFolderPath()));
        QVERIFY(QFile::link(outside.path(), downloadsFolderPath() + QStringLiteral("/TST")));
        BaseOnlyConnector linked;
        QCOMPARE(linked.quarantineAnswer("x", QStringLiteral("STA"), QStringLiteral("why")), QString());
        QCOMPARE(linked.mt940Failures(), QSet<QString>{stamp});
        QVERIFY(QDir(outside.path()).isEmpty());
        QFile::remove(downloadsFolderPath() + QStringLiteral("/TST"));
    }

    // A rebuild set the account's e-documents aside before the download; the end of the session's
    // e-documents puts back those the bank did not deliver again, and the shared store's file holds them.
    void finalizingEDocumentsRestoresTheRebuiltAccount()
    {
        ConnectorBaseAccountRules rules;
        AccountRulesProvider::install(&rules);
        const auto restoreRules = qScopeGuard([] { AccountRulesProvider::install(nullptr); });
        const QString iban = QStringLiteral("CH9300762011623852957");
        auto account = connectorTestAccount(iban, QStringLiteral("A-1"));
        account->setMyClearing(QStringLiteral("762"));
        account->setMyAccountForBankConnection(iban);
        auto data = std::make_shared<ZVNData>();
        data->allMyAccounts() = {account};
        data->indexMyAccounts(data->allMyAccounts());
        // The lambda holds its own share of the binder, so the pointer it gives out stays valid
        // until the guard below clears the provider.
        ZVNEDocumentsManager::setCurrentDataProvider([data] { return data.get(); });
        const auto restoreProvider = qScopeGuard([] { ZVNEDocumentsManager::setCurrentDataProvider({}); });

        ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        QVERIFY(!store.path().isEmpty());
        // Files a small PDF under the account's IBAN with the bank's id, by which the store finds
        // it again. Calling it a second time with the same id plays a new delivery.
        const auto addRecord = [&store, &account](const QString& id) {
            auto record = std::make_shared<ZVNEDocument>();
            record->setBank(account->myBank());
            record->setAccountForBankConnectionAsDirectory(account->myIBAN());
            record->setFile(id + QStringLiteral(".pdf"));
            record->setDate(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
            record->setType(3);
            record->setUniqueIDFromBank(id);
            return store.addEDocumentPdfData(record, "%PDF-1.4 " + id.toUtf8());
        };
        QVERIFY(!account->myBank().isEmpty());
        QVERIFY(addRecord(QStringLiteral("KEPT-1")) && addRecord(QStringLiteral("AGAIN-2")));
        QVERIFY(store.cacheAndDeleteEDocumentsForIBAN(iban));
        // Makes sure the record is gone for now, or finding it at the end would prove nothing.
        QVERIFY(!store.eDocumentForUniqueID(QStringLiteral("KEPT-1")));
        // The download delivers one of them again.
        QVERIFY(addRecord(QStringLiteral("AGAIN-2")));

        BaseOnlyConnector connector;
        connector.setupWithMyAccount(account, true);
        QCOMPARE(connector.accountForBankConnectionAsDirectory(), iban);
        // The result is checked right after the call, with no wait. KEPT-1 has to come out of the
        // records set aside, while AGAIN-2 is already back by the new delivery.
        connector.finalizeEDocumentsNoThreadGeneric();

        QVERIFY(store.eDocumentForUniqueID(QStringLiteral("KEPT-1")));
        QVERIFY(!store.areEDocumentsCachedForAccount(iban));
        QString error;
        // A second manager reads the file from disk, so the checks below see what was saved and
        // not what the shared store holds in memory.
        const auto reread = ZVNEDocumentsManager::loadedEDocumentsManager(store.path(), &error);
        QVERIFY2(reread, qPrintable(error));
        for (const char* id : {"KEPT-1", "AGAIN-2"})
            QVERIFY2(reread->eDocumentForUniqueID(QString::fromLatin1(id)), id);
        // The file must not keep records set aside either, or the restored account would still
        // count as waiting for its rebuild after the next load.
        QVERIFY(!reread->areEDocumentsCachedForAccount(iban));
    }
};

ZV_TEST_CLASS(TestConnectorBase)
#include "tst_ConnectorBase.moc"

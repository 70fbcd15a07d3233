// The ZKB statements against the local peer (tests/peers/zkb_files.py): two downloads per account, each
// after its own order number, the first with the period's dates, the second for the files not fetched yet;
// a statement of one message (zipped by Python's zipfile) stored as it came, one of several messages
// (gzip-compressed) stored as its messages only, each message once, so that reading the Downloads tree
// reads every entry of the bank's file exactly once; an account that needs nothing skipped; a refused order
// number or a broken answer recorded while the loop goes on; the logout only when no upload follows.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsOwnAccounts.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "StatementTexts.h"
#include "TestMain.h"
#include "ZKBTestBank.h"
#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNDatesForRequests.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "model/ZVNAppAccountRules.h"
#include "rules/AccountRules.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

const QString zkbst_contract = QStringLiteral("1234-5678");
const char* const zkbst_oneMessage = "data/samples/mt940/wolph/jejik__ing.sta";
const char* const zkbst_severalMessages = "data/samples/mt940/wolph/ASNB__mt940.txt";

QString zkbst_iban(const char* account)
{
    return ibanWithClearingAndAccount(QString::fromLatin1(account), QStringLiteral("700"));
}

QByteArray zkbst_read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The logoff is the connection's end: counted here, whatever the login's code sends.
class zkbst_Bank : public zvtest::ZKBTestBank
{
public:
    int logoffs = 0;
    void logoff() override { ++logoffs; }
};

// The fields of a request body's request element (its children are unprefixed and flat).
QMap<QString, QString> zkbst_fields(const QByteArray& body)
{
    QMap<QString, QString> fields;
    static const QRegularExpression child(QStringLiteral("<([A-Za-z]+)>([^<]*)</\\1>"));
    auto it = child.globalMatch(QString::fromUtf8(body));
    while (it.hasNext()) {
        const auto match = it.next();
        fields.insert(match.captured(1), match.captured(2));
    }
    return fields;
}

} // namespace

class TestZKBStatements : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    ZVNAppAccountRules rules_;
    zvtest::ConnectorsPeerRun run_;
    zvtest::ConnectorSheetRecorder sheet_;
    std::unique_ptr<zkbst_Bank> bank_;
    QTemporaryDir samples_;
    const QString ibanA_ = zkbst_iban("1100-9876.543");
    const QString ibanB_ = zkbst_iban("1100-3141.592");

    static QString folderOf(const QString& iban) { return downloadsFolderPath() + QStringLiteral("/ZKB/") + iban; }

    static QStringList filesIn(const QString& iban)
    {
        QStringList names = QDir(folderOf(iban)).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }

    // The shared sample with each statement of the account, written for the peer to serve.
    QString sample(const QString& source, const QString& iban)
    {
        QString text = QString::fromLatin1(zkbst_read(source));
        text = zvtest::withMT940Accounts(text, QStringList(text.count(QLatin1String(":25:")), iban));
        QFile file(samples_.filePath(QFileInfo(source).fileName()));
        const QByteArray bytes = text.toLatin1();
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
    }

    // The entries of every statement file in the folder, sorted (the order of the files does not count).
    static QStringList entriesIn(const QString& iban)
    {
        QStringList entries;
        for (const QString& name : filesIn(iban))
            entries << zvtest::statementEntries(folderOf(iban) + QLatin1Char('/') + name, QStringLiteral("ZKB"));
        entries.sort();
        return entries;
    }

    // The requests of that action the peer received, as their fields, in order.
    QList<QMap<QString, QString>> calls(const QByteArray& action)
    {
        QList<QMap<QString, QString>> found;
        for (const zvtest::RecordedRequest& request : peer_.requests()) {
            for (const auto& [name, value] : request.headers) {
                if (name.toLower() == "soapaction" && value == action)
                    found << zkbst_fields(request.body);
            }
        }
        return found;
    }

    // One statements loop after a login at the peer, up to the balances shown (and the files filed).
    bool runLoop(const QJsonObject& settings, bool uploadFollows = false, double timeout = 60.0)
    {
        if (!peer_.setRoutes(QJsonArray{zvtest::ZKBTestBank::serviceRoute(settings)}) || !peer_.clearRequests())
            return false;
        sheet_ = zvtest::ConnectorSheetRecorder();
        sheet_.balancesOnly = !uploadFollows;
        bank_ = std::make_unique<zkbst_Bank>();
        bank_->setConnectorDelegatesManager(&sheet_);
        bank_->setupWithMyAccount(
            zvtest::ownAccountAtBank(QStringLiteral("ZKB"), QStringLiteral("700"), ibanA_, zkbst_contract), false);
        auto dates = std::make_unique<ZVNDatesForRequests>(QStringLiteral("ZKB"), QStringList{ibanA_, ibanB_},
                                                           zkbst_contract);
        dates->setupFromDatesForRequestIsForEDocuments(false);
        bank_->setDatesForRequestsManager(std::move(dates));
        if (!bank_->loginAgainstPeer(zkbst_contract, QStringLiteral("Pässwörd&<1"), QStringLiteral("918273")))
            return false;
        bank_->timeout = timeout;
        bank_->downloadNextAbstract();
        const bool shown = QTest::qWaitFor([this] { return sheet_.called(QStringLiteral("displayAccountsBalances")); },
                                           30000);
        // The bank-log entries hop to the main thread: written once the queued work has run.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        return shown;
    }

    // A zip archive of one member (an array of [name, path] pairs; appended, since braces around a single
    // array would copy it rather than nest it).
    static QJsonObject zipOf(const QString& path)
    {
        QJsonArray members;
        members.append(QJsonArray{QStringLiteral("statement.sta"), path});
        return {{QStringLiteral("zip"), members}};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(samples_.isValid());
        AccountRulesProvider::install(&rules_);
        zvtest::ConnectorsPeerRun::startPeer(peer_, zvtest::ZKBTestBank::hostNames());
    }

    void cleanupTestCase()
    {
        bank_.reset();
        zvtest::ConnectorsPeerRun::leaveNetwork();
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        AccountRulesProvider::install(nullptr);
    }

    void init()
    {
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        QList<std::shared_ptr<MyAccount>> accounts;
        for (const QString& iban : {ibanA_, ibanB_})
            accounts << zvtest::ownAccountAtBank(QStringLiteral("ZKB"), QStringLiteral("700"), iban, zkbst_contract);
        QVERIFY(zvtest::freshBinderWithAccounts(QStringLiteral("ZKBStatements"), accounts));
    }

    void cleanup()
    {
        bank_.reset();
        run_.endLog();
    }

    // Account A's statement of one message comes zipped, account B's of 31 messages gzip-compressed, each
    // again in the second download. A's file is stored as it came; of B only the messages with entries are
    // stored, each once, and the folder holds no copy of the whole file: the stored files read into exactly
    // the entries of the bank's files. The requests: A with the period's dates and "false", B without dates
    // and "true", each after an order number of its own, under the names S + "A.STA" and S + "B.STA".
    void statementsStoredAsTheirMessagesOnce()
    {
        ZV_REQUIRE_SHARED(one, zkbst_oneMessage);
        ZV_REQUIRE_SHARED(several, zkbst_severalMessages);
        const QString sourceA = sample(one, ibanA_);
        const QString sourceB = sample(several, ibanB_);
        QVERIFY(!sourceA.isNull() && !sourceB.isNull());
        const QJsonObject gzipB{{QStringLiteral("gzip"), sourceB}};
        QVERIFY(runLoop({{QStringLiteral("downloads"),
                          QJsonObject{{ibanA_ + QStringLiteral("|false"), zipOf(sourceA)},
                                      {ibanA_ + QStringLiteral("|true"), zipOf(sourceA)},
                                      {ibanB_ + QStringLiteral("|false"), gzipB},
                                      {ibanB_ + QStringLiteral("|true"), gzipB}}}}));

        QVERIFY2(sheet_.lastFailure.isEmpty(), qPrintable(sheet_.lastFailure.values().join(QLatin1Char(' ')) + run_.logText()));
        const QStringList filesA = filesIn(ibanA_);
        QCOMPARE(filesA.size(), 1);
        QCOMPARE(zkbst_read(folderOf(ibanA_) + QLatin1Char('/') + filesA.first()), zkbst_read(sourceA));
        const QStringList expectedB = [&] {
            QStringList entries = zvtest::statementEntries(sourceB, QStringLiteral("ZKB"));
            entries.sort();
            return entries;
        }();
        QVERIFY(!expectedB.isEmpty());
        QCOMPARE(entriesIn(ibanB_), expectedB);
        QCOMPARE(entriesIn(ibanA_), [&] {
            QStringList entries = zvtest::statementEntries(sourceA, QStringLiteral("ZKB"));
            entries.sort();
            return entries;
        }());
        // Only messages, none of them the whole file.
        const QStringList filesB = filesIn(ibanB_);
        QVERIFY(filesB.size() > 1);
        for (const QString& name : filesB)
            QVERIFY(zkbst_read(folderOf(ibanB_) + QLatin1Char('/') + name) != zkbst_read(sourceB));
        QCOMPARE(sheet_.lastSuccess.size(), filesA.size() + filesB.size());

        const auto downloads = calls("downloadDateien");
        QCOMPARE(downloads.size(), 4);
        QCOMPARE(calls("getAuftragId").size(), 4);
        QStringList orderNumbers;
        for (int i = 0; i < downloads.size(); ++i) {
            const auto& fields = downloads.at(i);
            const bool first = i % 2 == 0;
            QCOMPARE(fields.value("geschaeftNummer"), i < 2 ? ibanA_ : ibanB_);
            QCOMPARE(fields.value("nochNichtAbgeholte"), first ? QStringLiteral("false") : QStringLiteral("true"));
            QCOMPARE(fields.contains("vonDatum"), first);
            QCOMPARE(fields.contains("bisDatum"), first);
            QVERIFY(fields.value("dateiname").endsWith(first ? QStringLiteral("A.STA") : QStringLiteral("B.STA")));
            orderNumbers << fields.value("auftragId");
        }
        QCOMPARE(downloads.at(0).value("dateiname").chopped(5), downloads.at(1).value("dateiname").chopped(5));
        orderNumbers.removeDuplicates();
        QCOMPARE(orderNumbers.size(), 4);
        QCOMPARE(bank_->logoffs, 1);
    }

    // An account whose statements reach yesterday needs no request: no order number, no download, no
    // progress text for it. The loop ends with the balances, and with the logout only when no upload follows.
    void accountWithoutNeedSkipped_data()
    {
        QTest::addColumn<bool>("uploadFollows");
        QTest::newRow("no upload") << false;
        QTest::newRow("upload follows") << true;
    }
    void accountWithoutNeedSkipped()
    {
        QFETCH(bool, uploadFollows);
        const QDate today = ZVNConnectionClock::now().date();
        for (const QString& iban : {ibanA_, ibanB_}) {
            QVERIFY(QDir().mkpath(folderOf(iban)));
            QFile file(folderOf(iban) + QLatin1Char('/') + today.toString(QStringLiteral("yyyyMMdd")) +
                       today.addDays(-10).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-1.STA"));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(":20:1\n") == 6);
        }
        QVERIFY(runLoop({}, uploadFollows));
        QVERIFY(calls("getAuftragId").isEmpty());
        QVERIFY(calls("downloadDateien").isEmpty());
        QVERIFY(!sheet_.called(QStringLiteral("updateGetBalancesInProgressWithMessage")));
        QCOMPARE(bank_->logoffs, uploadFollows ? 0 : 1);
    }

    // What goes wrong with one download is recorded, and the loop goes on: a refused or missing order number
    // sends no download but the second one is still tried; a broken answer, Base64 text or archive records
    // the requested file as failed with a bank-log entry; the bank's "no file" records nothing, its code
    // 1160 still delivers the file, and so does an answer compressed in transit. Nothing stored before is
    // touched.
    void failedDownloadsRecorded_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<int>("downloads"); // downloadDateien requests sent
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("logged");
        const QString first = QStringLiteral("|false");
        auto serve = [&](const QJsonObject& served) {
            return QJsonObject{{QStringLiteral("downloads"), QJsonObject{{QStringLiteral("*") + first, served}}}};
        };
        const QJsonObject statement = zipOf(QStringLiteral(
            "text::20:1\n:25:X\n:28C:1\n:60F:C240101CHF0,\n:61:2401020102C5,NTRFNONREF\n:62F:C240102CHF5,\n"));
        QTest::newRow("order number refused")
            << QJsonObject{{QStringLiteral("auftragIdFailures"), QJsonArray{1}}} << 1 << 1 << 0
            << "Auftrag nicht möglich\nAuftrag ID: -";
        QTest::newRow("order number missing")
            << QJsonObject{{QStringLiteral("auftragIdEmpty"), QJsonArray{1}}} << 1 << 1 << 0
            << "Unerwarteter Fehler: Auftrag ID ist NULL";
        QTest::newRow("fault") << serve({{QStringLiteral("fault"), QStringLiteral("Konto gesperrt")}}) << 2 << 1 << 0
                               << "Konto gesperrt";
        QTest::newRow("answer cut short")
            << QJsonObject{{QStringLiteral("truncate"), QJsonObject{{QStringLiteral("downloadDateien"), 120}}}} << 2
            << 2 << 0 << "ZKB Fehler:";
        QTest::newRow("broken Base64") << serve({{QStringLiteral("base64"), QStringLiteral("UEsDB%%%==")}}) << 2
                                       << 1 << 0 << "Base64";
        QTest::newRow("no archive") << serve({{QStringLiteral("base64"), QStringLiteral("aGVsbG8gd29ybGQ=")}}) << 2
                                    << 1 << 0 << "neither a zip nor a gzip";
        QTest::newRow("archive beyond the limits") << serve({{QStringLiteral("zeros"), 65}}) << 2 << 1 << 0
                                                   << "unpacks to more than";
        QTest::newRow("no file") << serve({{QStringLiteral("size"), 0}}) << 2 << 0 << 0 << QString();
        QJsonObject passing = statement;
        passing.insert(QStringLiteral("code1160"), true);
        QTest::newRow("code 1160") << serve(passing) << 2 << 0 << 1 << QString();
        // The network layer asked for the compression itself, so it unpacks the answer.
        QJsonObject compressed = statement;
        compressed.insert(QStringLiteral("contentEncoding"), QStringLiteral("gzip"));
        QTest::newRow("answer compressed in transit") << serve(compressed) << 2 << 0 << 1 << QString();
    }
    void failedDownloadsRecorded()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(int, downloads);
        QFETCH(int, failures);
        QFETCH(int, stored);
        QFETCH(QString, logged);
        // Only account A needs statements; B's reach yesterday.
        const QDate today = ZVNConnectionClock::now().date();
        QVERIFY(QDir().mkpath(folderOf(ibanB_)));
        QFile done(folderOf(ibanB_) + QLatin1Char('/') + today.toString(QStringLiteral("yyyyMMdd")) +
                   QStringLiteral("20240101-1.STA"));
        QVERIFY(done.open(QIODevice::WriteOnly) && done.write("kept") == 4);
        done.close();
        QVERIFY(runLoop(settings));
        QCOMPARE(calls("downloadDateien").size(), downloads);
        // The second download always asks for its own order number.
        QCOMPARE(calls("getAuftragId").size(), 2);
        QCOMPARE(sheet_.lastFailure.size(), failures);
        for (const QString& failed : std::as_const(sheet_.lastFailure))
            QVERIFY2(failed.startsWith(folderOf(ibanA_) + QLatin1Char('/')), qPrintable(failed + run_.logText()));
        QCOMPARE(sheet_.lastSuccess.size(), stored);
        QCOMPARE(filesIn(ibanA_).size(), stored);
        if (!logged.isNull())
            QVERIFY2(run_.logText().contains(logged), qPrintable(run_.logText()));
        QCOMPARE(zkbst_read(done.fileName()), QByteArray("kept"));
        QCOMPARE(bank_->logoffs, 1);
    }

    // A bank that does not answer a download or its order number: the time-out is reported and the loop
    // ends at once with the balances and the logout, rather than keep the user waiting on every further
    // request.
    void silentBankEndsTheLoop_data()
    {
        QTest::addColumn<QString>("silentOn");
        QTest::addColumn<int>("downloads");
        QTest::newRow("download") << "downloadDateien" << 1;
        QTest::newRow("order number") << "getAuftragId" << 0;
    }
    void silentBankEndsTheLoop()
    {
        QFETCH(QString, silentOn);
        QFETCH(int, downloads);
        QVERIFY(runLoop({{QStringLiteral("withhold"), QJsonArray{silentOn}}, {QStringLiteral("withholdSeconds"), 1}},
                        false, 0.4));
        QCOMPARE(calls("downloadDateien").size(), downloads);
        QCOMPARE(calls("getAuftragId").size(), 1);
        QString title, text;
        qint64 type = 0;
        bool logged = false;
        ZVNConnector::forIdentifierWithMessage(QStringLiteral("ZVNTimoutFired"), QString(), &title, &text, &type,
                                               &logged);
        QCOMPARE(sheet_.alerts.size(), 1);
        QCOMPARE(sheet_.alerts.first().title, title);
        QCOMPARE(sheet_.lastFailure.size(), 1);
        QCOMPARE(bank_->logoffs, 1);
    }
};

ZV_TEST_CLASS(TestZKBStatements)
#include "tst_ZKBStatements.moc"

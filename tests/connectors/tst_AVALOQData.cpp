// The AVALOQ data phase and upload against the local peer (tests/peers/avaloq_data.py): the statements of
// a zip filed through the ISO manager and read into the statement store as the same files read directly;
// the chain of requests and every answer that stops it or lets it run on, with what each store keeps; the
// e-documents of an archive; the upload's body as the platform decodes it and every answer with its text,
// its flag and whether the orders are finalised.
#include "ConnectorSheetRecorder.h"
#include "PaymentsUploadFixture.h"
#include "ConnectorsOwnAccounts.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNDownloadsReader.h"
#include "connection/ZVNEDocumentRules.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connectors/avaloq/ZVNConnectorAVALOQ.h"
#include "database/ZVNBankEntry.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/Decimal.h"
#include "rules/AccountRules.h"
#include "statements/ZVNBankFilesToBankEntriesConverter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrlQuery>

namespace {

const QString avqdata_host = QStringLiteral("ebanking.avaloq-data.test");
const QString avqdata_rest = QStringLiteral("/app-afp/com.avaloq.afs.rest.services/rest");
const QString avqdata_contract = QStringLiteral("9041");
const QString avqdata_ibanA = QStringLiteral("CH0309000000250090342"); // the statement of the v4 sample
const QString avqdata_ibanB = QStringLiteral("CH9300762011623852957");
const QString avqdata_ibanNL = QStringLiteral("NL26VAYB8060476890"); // the multi-statement sample's

class AvqdataRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

// The bank at the peer's host name, with a short time-out.
class AvqdataBank : public ZVNConnectorKBTG
{
public:
    double timeout = 10.0;
    QString host() const override { return avqdata_host; }
    double timeoutInterval() const override { return timeout; }
};

std::shared_ptr<MyAccount> avqdata_account(const QString& iban)
{
    return zvtest::ownAccountAtBank(QStringLiteral("KBTG"), QStringLiteral("784"), iban, avqdata_contract);
}

// "date amount balance" per entry of the file as the bank's reader reads it.
QStringList avqdata_entries(const QString& path)
{
    QStringList lines;
    const auto reader = ZVNBankFilesToBankEntriesConverter::parserForFileAtPath(path, QStringLiteral("KBTG"));
    if (!reader)
        return {QStringLiteral("no reader")};
    reader->setReportsToErrorLog(false);
    reader->parse();
    for (const BankEntryRecord& entry : reader->bankEntries())
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(entry.account, entry.date.date().toString(Qt::ISODate),
                          entry.amount.value_or(Decimal::notANumber()).toString(),
                          entry.balance.value_or(Decimal::notANumber()).toString());
    std::sort(lines.begin(), lines.end());
    return lines;
}

QString avqdata_label(qint64 type)
{
    return localizedMiscString(QStringLiteral("logType%1").arg(type));
}

QString avqdata_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// What the upload pane shows, as the user reads it.
QString avqdata_shown(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

} // namespace

class TestAVALOQData : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    AvqdataRules rules_;
    zvtest::ConnectorSheetRecorder sheet_;
    zvtest::ConnectorsPeerRun run_;
    std::unique_ptr<AvqdataBank> connector_;
    zvtest::OwnBinderUploadOrders orders_;
    const QDateTime now_ = QDateTime(QDate(2026, 3, 10), QTime(12, 0));

    static QString path(const QString& tail) { return avqdata_rest + tail; }

    // A fresh binder whose own accounts at the bank are these, and an empty Downloads tree; with `reuse`,
    // the current one when it has just these accounts (its bank's downloads emptied).
    void binderWithAccounts(const QStringList& ibans, bool reuse = false)
    {
        if (reuse) {
            ZVNDocument* current = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
            QStringList held;
            for (const auto& account : current ? current->zvnData().allMyAccounts() : ZVNData::MyAccountList())
                held << account->myIBAN();
            if (held == ibans) {
                QVERIFY(QDir(downloadsFolderPath() + QStringLiteral("/KBTG")).removeRecursively());
                return;
            }
        }
        QList<std::shared_ptr<MyAccount>> accounts;
        for (const QString& iban : ibans)
            accounts.append(avqdata_account(iban));
        QVERIFY(zvtest::freshBinderWithAccounts(QStringLiteral("AvaloqData"), accounts));
    }

    AvqdataBank& newConnector(bool balancesOnly)
    {
        connector_ = std::make_unique<AvqdataBank>();
        sheet_ = zvtest::ConnectorSheetRecorder();
        sheet_.balancesOnly = balancesOnly;
        sheet_.orders = &orders_;
        connector_->setConnectorDelegatesManager(&sheet_);
        ZVNData& data = ZVNDocumentsManager::sharedDocumentsManager().currentDocument()->zvnData();
        connector_->setupWithMyAccount(data.allMyAccounts().first(), !balancesOnly);
        return *connector_;
    }

    // The data phase from the statements on, until the balances or the login pane.
    void runStatements(AvqdataBank& connector)
    {
        connector.accountsToDecrement() = connector.accounts();
        connector.downloadAbstracts();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return sheet_.called(QStringLiteral("displayAccountsBalances")) ||
                                sheet_.called(QStringLiteral("goPaneLoginAndPassword"));
                     },
                     20000),
                 qPrintable(sheet_.calls.join(QLatin1Char(' '))));
        QCoreApplication::processEvents();
    }

    QJsonArray downloadRoutes(const QJsonObject& camtAnswers, const QJsonObject& edocAnswers = {}) const
    {
        return {QJsonObject{{QStringLiteral("path"), path(QStringLiteral("/offlinetool/download/CAMT053"))},
                            {QStringLiteral("handler"), QStringLiteral("avaloq_data:download")},
                            {QStringLiteral("answers"), camtAnswers}},
                QJsonObject{{QStringLiteral("path"), path(QStringLiteral("/offlinetool/download/EDOC"))},
                            {QStringLiteral("handler"), QStringLiteral("avaloq_data:download")},
                            {QStringLiteral("answers"), edocAnswers}}};
    }

    QList<QUrlQuery> downloadQueries()
    {
        QList<QUrlQuery> found;
        for (const auto& request : peer_.requests())
            if (request.path.contains("/offlinetool/download/"))
                found << QUrlQuery(QString::fromLatin1(request.path.mid(request.path.indexOf('?') + 1)));
        return found;
    }

    QStringList filedIn(const QString& iban) const
    {
        return QDir(downloadsFolderPath() + QStringLiteral("/KBTG/") + iban).entryList(QDir::Files, QDir::Name);
    }

    bool logHas(qint64 type, const QString& text = QString())
    {
        return QTest::qWaitFor(
            [&] {
                const QString log = run_.logText();
                return log.contains(avqdata_label(type)) && (text.isEmpty() || log.contains(text));
            },
            2000);
    }

    // Sends the upload against the route and waits for the last text on the pane: "YES/NO text".
    QStringList upload(const QJsonObject& route, double timeout = 10.0)
    {
        QJsonObject keys = route;
        keys.insert(QStringLiteral("path"), path(QStringLiteral("/offlinetool/upload")));
        keys.insert(QStringLiteral("method"), QStringLiteral("POST"));
        if (!keys.contains(QStringLiteral("truncateAfter")) && !keys.contains(QStringLiteral("drop")))
            keys.insert(QStringLiteral("handler"), QStringLiteral("avaloq_data:upload"));
        if (!peer_.setRoutes({keys}))
            return {QStringLiteral("routes refused")};
        AvqdataBank& connector = newConnector(false);
        connector.timeout = timeout;
        connector.paymentsUploadFileRequest();
        const QString call = QStringLiteral("displayPaymentsUploadResultRichMessageSuccess:");
        if (!QTest::qWaitFor([&] { return sheet_.called(call.chopped(1)); }, 20000))
            return {sheet_.calls.join(QLatin1Char(' '))};
        QCoreApplication::processEvents();
        QStringList shown;
        for (const QString& entry : sheet_.calls) {
            if (!entry.startsWith(call))
                continue;
            const QString rest = entry.mid(call.size());
            shown << rest.right(rest.size() - rest.lastIndexOf(QLatin1Char('/')) - 1) + QLatin1Char(' ') +
                         avqdata_shown(rest.left(rest.lastIndexOf(QLatin1Char('/'))));
        }
        return shown;
    }

private slots:
    void initTestCase()
    {
        AccountRulesProvider::install(&rules_);
        ZVNPain001::installAsPain001Writer();
        auto debtor = avqdata_account(avqdata_ibanB);
        debtor->setMyName(QStringLiteral("Mosterei Märstetten"));
        const QString error = orders_.makeFile(debtor);
        QVERIFY2(error.isNull(), qPrintable(error));
        zvtest::ConnectorsPeerRun::startPeer(peer_, {avqdata_host});
    }

    void cleanupTestCase()
    {
        connector_.reset();
        zvtest::ConnectorsPeerRun::leaveNetwork();
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        Pain001WriterInterface::install(nullptr);
        AccountRulesProvider::install(nullptr);
    }

    void init()
    {
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        ZVNConnectionClock::install([this] { return now_; });
        orders_.finalized = 0;
        QVERIFY(peer_.clearRequests());
    }

    void cleanup()
    {
        connector_.reset();
        ZVNConnectionClock::install({});
        run_.endLog();
    }

    // Two statement files zipped by the platform into the answer for A: each is named after the request's
    // dates ("-2" for the second), filed by the ISO manager in the folder of its own account (the second
    // is B's), named under "success" by the path really written, and read into the statement store with
    // the entries and balances the bank's reader gives for the same files read directly.
    void statementsOfAZipFiled()
    {
        ZV_REQUIRE_SHARED(v4, "data/samples/camt053/sepa_file_parser/valid_example_v4.xml");
        ZV_REQUIRE_SHARED(multi, "data/samples/camt053/genkgo/camt053.v2.multi.statement.xml");
        // The multi-statement sample is of a Dutch account: here it is B's.
        QFile source(multi);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray multiOfB = source.readAll().replace(avqdata_ibanNL.toLatin1(), avqdata_ibanB.toLatin1());
        QTemporaryDir folder;
        const QString multiPath = folder.filePath(QStringLiteral("multi.xml"));
        QFile copy(multiPath);
        QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(multiOfB) == multiOfB.size());
        copy.close();
        binderWithAccounts({avqdata_ibanA, avqdata_ibanB});
        const QJsonObject zip{{QStringLiteral("zip"), QJsonArray{v4, multiPath}},
                              {QStringLiteral("name"), QStringLiteral("camt053.zip")}};
        QVERIFY(peer_.setRoutes(downloadRoutes({{avqdata_ibanA, zip}})));
        runStatements(newConnector(true));
        QVERIFY2(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")), qPrintable(sheet_.calls.join(' ')));
        QVERIFY2(sheet_.lastFailure.isEmpty(), qPrintable(run_.logText()));

        // Both accounts were asked for, the last first, from about three years back to yesterday.
        const QList<QUrlQuery> queries = downloadQueries();
        QCOMPARE(queries.size(), 2);
        QCOMPARE(queries.first().queryItemValue(QStringLiteral("accountNumber")), avqdata_ibanB);
        QCOMPARE(queries.last().queryItemValue(QStringLiteral("accountNumber")), avqdata_ibanA);
        const QString from = now_.addSecs(-96000000).toString(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(queries.last().queryItemValue(QStringLiteral("dateFrom")), from);
        QCOMPARE(queries.last().queryItemValue(QStringLiteral("dateTo")), QStringLiteral("2026-03-09"));
        QCOMPARE(queries.last().queryItemValue(QStringLiteral("afp-lang")), QStringLiteral("de"));

        const QString stem = QStringLiteral("20260309") + QString(from).remove(QLatin1Char('-'));
        QCOMPARE(filedIn(avqdata_ibanA).size(), 1);
        QCOMPARE(filedIn(avqdata_ibanB).size(), 1);
        const QStringList filed = filedIn(avqdata_ibanA) + filedIn(avqdata_ibanB);
        QCOMPARE(QSet<QString>(filed.begin(), filed.end()),
                 (QSet<QString>{stem + QStringLiteral(".xml"), stem + QStringLiteral("-2.xml")}));
        QCOMPARE(sheet_.lastSuccess.size(), 2);
        for (const QString& success : std::as_const(sheet_.lastSuccess))
            QVERIFY2(QFileInfo(success).isFile(), qPrintable(success));
        QVERIFY(logHas(3));

        // The store reads the filed files as the sheet does and holds what the files give read directly.
        bool read = false;
        ZVNDownloadsReader::readFiles(QStringList(sheet_.lastSuccess.begin(), sheet_.lastSuccess.end()),
                                      QStringLiteral("KBTG"), this,
                                      [&read](const ZVNDownloadsReader::Result&) { read = true; });
        QVERIFY(QTest::qWaitFor([&read] { return read; }, 10000));
        QStringList stored;
        for (const QString& iban : {avqdata_ibanA, avqdata_ibanB})
            for (const ZVNBankEntryPtr& entry :
                 ZVNSharedBankEntries::sharedBankEntries().bankEntriesForAccountWithAnyRepresentation(iban))
                stored << QStringLiteral("%1 %2 %3 %4")
                              .arg(entry->account(), entry->date().date().toString(Qt::ISODate),
                                   entry->amount().value_or(Decimal::notANumber()).toString(),
                                   entry->balance().value_or(Decimal::notANumber()).toString());
        std::sort(stored.begin(), stored.end());
        QStringList direct = avqdata_entries(v4) + avqdata_entries(multiPath);
        std::sort(direct.begin(), direct.end());
        QVERIFY(direct.size() > 2);
        QCOMPARE(stored, direct);
    }

    // One answer to the second account's request (A's; B's zip came first) and what it leaves: the chain
    // runs on after "no data" (logged, type 9), an archive that cannot be unpacked (named as a failure,
    // type 44), a file the ISO manager refuses (type 4) and a plain XML statement (filed, type 3); any
    // other failure ends it with the download error and the login pane, and then nothing of the
    // connection is filed, not even B's statement that had arrived.
    void chainAnswers_data()
    {
        QTest::addColumn<QJsonObject>("answerA");
        QTest::addColumn<bool>("runsOn");
        QTest::addColumn<qint64>("logType"); // a bank-log entry expected; 0 for none in particular
        QTest::addColumn<QString>("logText");
        QTest::addColumn<QString>("failure"); // a name under "failure"
        QTest::addColumn<int>("filedInA");    // statement files in A's folder when the chain ran on
        QTest::addColumn<QString>("alert");   // part of the download error's text when the chain ends
        const QString stem =
            QStringLiteral("20260309") + now_.addSecs(-96000000).toString(QStringLiteral("yyyyMMdd"));
        QTest::newRow("422 with 10547") << QJsonObject{{QStringLiteral("noData"), true}} << true << qint64(9)
                                        << QStringLiteral("Keine Daten im angegebenen Zeitraum") << QString() << 1 << QString();
        QTest::newRow("422 with another code")
            << QJsonObject{{QStringLiteral("status"), 422}, {QStringLiteral("code"), 10548}} << false << qint64(0)
            << QString() << QString() << 0 << QStringLiteral("422");
        QTest::newRow("500 error page")
            << QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("body"), QStringLiteral("<html>Fehler</html>")},
                           {QStringLiteral("contentType"), QStringLiteral("text/html")}}
            << false << qint64(0) << QString() << QString() << 0 << QStringLiteral("500");
        QTest::newRow("empty answer") << QJsonObject{{QStringLiteral("body"), QString()}} << false << qint64(0)
                                      << QString() << QString() << 0 << ZVNHttpStatusTexts::localizedStringForStatusCode(200);
        QTest::newRow("time-out") << QJsonObject{{QStringLiteral("delay"), 2}} << false << qint64(0) << QString()
                                  << QString() << 0 << QStringLiteral("no data for 1000 ms");
        QTest::newRow("broken zip")
            << QJsonObject{{QStringLiteral("body"), QStringLiteral("PK\u0003\u0004 broken")},
                           {QStringLiteral("contentType"), QStringLiteral("application/zip")},
                           {QStringLiteral("name"), QStringLiteral("broken.zip")}}
            << true << qint64(44) << QString() << QStringLiteral("broken.zip") << 1 << QString();
        QTest::newRow("a zip without a statement")
            << QJsonObject{{QStringLiteral("members"),
                            QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("liesmich.txt")},
                                                   {QStringLiteral("base64"), QStringLiteral("aGFsbG8=")}}}}}
            << true << qint64(4) << QString() << stem + QStringLiteral(".xml") << 1 << QString();
        // A plain XML statement (not zipped) is filed under the name of the request's dates; A's folder
        // then holds it beside B's statement (which names A's IBAN too).
        QTest::newRow("plain XML statement")
            << QJsonObject{{QStringLiteral("file"),
                            zvtest::sharedDataPath(QStringLiteral("data/samples/camt053/genkgo/camt053.v2.multi.statement.xml"))},
                           {QStringLiteral("replace"), QJsonArray{avqdata_ibanNL, avqdata_ibanA}},
                           {QStringLiteral("contentType"), QStringLiteral("application/xml")},
                           {QStringLiteral("name"), QStringLiteral("statement.xml")}}
            << true << qint64(3) << QString() << QString() << 2 << QString();
    }
    void chainAnswers()
    {
        QFETCH(QJsonObject, answerA);
        QFETCH(bool, runsOn);
        QFETCH(qint64, logType);
        QFETCH(QString, logText);
        QFETCH(QString, failure);
        QFETCH(int, filedInA);
        QFETCH(QString, alert);
        ZV_REQUIRE_SHARED(v4, "data/samples/camt053/sepa_file_parser/valid_example_v4.xml");
        binderWithAccounts({avqdata_ibanA, avqdata_ibanB}, true);
        const QJsonObject zipB{{QStringLiteral("zip"), QJsonArray{v4}}};
        QVERIFY(peer_.setRoutes(downloadRoutes({{avqdata_ibanB, zipB}, {avqdata_ibanA, answerA}})));
        AvqdataBank& connector = newConnector(true);
        // Only the silent bank's row waits for the time-out; the others must not meet it on a loaded machine.
        connector.timeout = QLatin1String(QTest::currentDataTag()) == QLatin1String("time-out") ? 1.0 : 10.0;
        runStatements(connector);
        QCOMPARE(downloadQueries().size(), 2);
        QCOMPARE(sheet_.called(QStringLiteral("displayAccountsBalances")), runsOn);
        QCOMPARE(sheet_.called(QStringLiteral("goPaneLoginAndPassword")), !runsOn);
        if (logType != 0)
            QVERIFY2(logHas(logType, logText), qPrintable(run_.logText()));
        if (!failure.isEmpty())
            QVERIFY2(sheet_.lastFailure.contains(failure), qPrintable(sheet_.lastFailure.values().join(' ')));
        // Whatever happened, no downloaded or unpacked file is left in the connection's private folder.
        QDirIterator left(connector.privateTemporaryDirectoryPath(), QDir::Files | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
        QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));
        if (runsOn) {
            // B's statement (the v4 sample names A's IBAN) is filed where its account's statements go.
            QCOMPARE(filedIn(avqdata_ibanA).size(), filedInA);
            QCOMPARE(sheet_.lastSuccess.size(), filedInA);
            return;
        }
        // The download error, with the transport's or the status's text.
        QCOMPARE(sheet_.alerts.size(), 1);
        QString title;
        ZVNConnector::forIdentifierWithMessage(QStringLiteral("ZVNFileDownloadError"), QString(), &title, nullptr,
                                               nullptr, nullptr);
        QCOMPARE(sheet_.alerts.first().title, title);
        QVERIFY2(sheet_.alerts.first().text.contains(alert), qPrintable(sheet_.alerts.first().text));
        QVERIFY(filedIn(avqdata_ibanA).isEmpty());
        QVERIFY(filedIn(avqdata_ibanB).isEmpty());
        QVERIFY(!sheet_.called(QStringLiteral("updateGetBalancesInProgressWithMessage:") +
                               avqdata_misc("processDownloadedDataMessage")));
    }

    // A download-only connection: the e-documents first, then the statements. The archive's PDFs go into
    // the e-documents store under the account their name gives (else the connection's), with the bank's
    // rules for date and id; a member that is no PDF is named under "failure".
    void eDocumentsOfAnArchive()
    {
        binderWithAccounts({avqdata_ibanA, avqdata_ibanB});
        const QByteArray pdf = pdftest::rawPdfWithInfo("<< /Title (Kontoauszug) >>");
        const QString nameA = QStringLiteral("Kontoauszug_Privatkonto_CHF_Q1_2026_20260131_AVQ1_A.pdf");
        const QString nameB = QStringLiteral("Kontoauszug_%1_CHF_Q1_2026_20260228_AVQ2_B.pdf").arg(avqdata_ibanB);
        const QJsonArray members{
            QJsonObject{{QStringLiteral("name"), nameA}, {QStringLiteral("base64"), QString::fromLatin1(pdf.toBase64())}},
            QJsonObject{{QStringLiteral("name"), QStringLiteral("docs/") + nameB},
                        {QStringLiteral("base64"), QString::fromLatin1(pdf.toBase64())}},
            QJsonObject{{QStringLiteral("name"), QStringLiteral("Hinweis.txt")},
                        {QStringLiteral("base64"), QString::fromLatin1(QByteArray("kein PDF").toBase64())}}};
        QVERIFY(peer_.setRoutes(downloadRoutes({}, {{QStringLiteral("*"), QJsonObject{{QStringLiteral("members"), members},
                                                                                     {QStringLiteral("name"), QStringLiteral("edoc.zip")}}}})));
        AvqdataBank& connector = newConnector(false);
        QVERIFY(connector.wantsEDocuments());
        connector.accountsToDecrement() = connector.accounts();
        connector.downloadEDocuments();
        QVERIFY2(QTest::qWaitFor([&] { return sheet_.called(QStringLiteral("displayAccountsBalances")); }, 20000),
                 qPrintable(sheet_.calls.join(' ')));
        const QList<QUrlQuery> queries = downloadQueries();
        QCOMPARE(queries.size(), 3);
        QVERIFY(!queries.first().hasQueryItem(QStringLiteral("accountNumber")));
        QCOMPARE(queries.first().queryItemValue(QStringLiteral("afp-lang")), QStringLiteral("de"));
        ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        const ZVNEDocumentRules& rules = ZVNEDocumentRulesKBTG::rules();
        const ZVNEDocumentPtr first = store.eDocumentForUniqueID(rules.uniqueIDFromBankInEDocumentsFileName(nameA));
        const ZVNEDocumentPtr second = store.eDocumentForUniqueID(rules.uniqueIDFromBankInEDocumentsFileName(nameB));
        QVERIFY(first && second);
        QCOMPARE(first->accountForBankConnectionAsDirectory(), avqdata_ibanA);
        QCOMPARE(second->accountForBankConnectionAsDirectory(), avqdata_ibanB);
        QCOMPARE(first->date().date(), QDate(2026, 1, 31));
        QCOMPARE(first->type(), 3);
        QCOMPARE(sheet_.lastFailure, QSet<QString>{QStringLiteral("Hinweis.txt")});
        QVERIFY(logHas(42, QStringLiteral("Hinweis.txt")));
        const QString result = QStringLiteral("displayEDocumentsDownloadResultMessage:");
        QVERIFY2(sheet_.calls.contains(result + ZVNConnector::eDocumentsFiledText(2, 2)), qPrintable(sheet_.calls.join(' ')));

        // The same archive in the next connection: both documents are known from the first, which is
        // neither new nor a failure to file.
        AvqdataBank& again = newConnector(false);
        again.accountsToDecrement() = again.accounts();
        again.downloadEDocuments();
        QVERIFY2(QTest::qWaitFor([&] { return sheet_.called(QStringLiteral("displayAccountsBalances")); }, 20000),
                 qPrintable(sheet_.calls.join(' ')));
        QVERIFY2(sheet_.calls.contains(result + ZVNConnector::eDocumentsFiledText(0, 0)), qPrintable(sheet_.calls.join(' ')));
    }

    // The body as the platform decodes it (the standard library's email parser): the four fields in order,
    // the file part carrying the writer's pain.001 bytes unchanged, umlauts included, and valid against the
    // Swiss schema; the headers the platform expects.
    void uploadBodyAsThePlatformReadsIt()
    {
        ZV_REQUIRE_SHARED(schema, "data/samples/xsd/pain.001.001.03.ch.02.xsd");
        binderWithAccounts({avqdata_ibanB});
        // The writer spells names in the Swiss character set; letters beyond ASCII, as the set allows them,
        // must reach the platform as they stand.
        const QByteArray written = orders_.bytes;
        const auto restore = qScopeGuard([this, written] { orders_.bytes = written; });
        QVERIFY(orders_.spellBeneficiaryBeyondAscii());
        const QStringList shown = upload({});
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("YES")), qPrintable(shown.first()));
        zvtest::RecordedRequest sent;
        for (const auto& request : peer_.requests())
            if (request.path.endsWith("/offlinetool/upload"))
                sent = request;
        QCOMPARE(sent.method, QByteArray("POST"));
        QStringList names;
        for (const auto& part : sent.parts)
            names << part.name;
        QCOMPARE(names, (QStringList{"data", "adviceOption", "filename", "fileUploadSubTypeId"}));
        QCOMPARE(sent.parts[0].fileName, orders_.file->fileName());
        QCOMPARE(sent.parts[0].content, orders_.bytes);
        QCOMPARE(sent.parts[2].content, orders_.file->fileName().toUtf8());
        QCOMPARE(sent.header("Content-Type"), "multipart/form-data; boundary=" + ZVNConnector::boundary().toLatin1());
        QCOMPARE(sent.header("X-Same-Domain"), QByteArray("1"));
        QCOMPARE(sent.header("User-Agent"), QByteArray("Zolvan"));
        QVERIFY(logHas(30));

        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("received.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(sent.parts[0].content) > 0);
        file.close();
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, file.fileName()});
        QVERIFY(xmllint.waitForFinished(30000));
        QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());
    }

    // Every answer to the upload: the texts on the pane in turn (the last stays), the flag, and whether the
    // orders are finalised: only with at least one payment counted and fewer in error than counted. Where
    // the platform may hold the file without having said so, the text says to look in e-banking first.
    void uploadAnswers_data()
    {
        QTest::addColumn<QJsonObject>("route");
        QTest::addColumn<double>("timeout");
        QTest::addColumn<QStringList>("shown"); // per text shown, in order: "YES"/"NO", the title, the detail
        QTest::addColumn<bool>("finalized");
        QTest::addColumn<int>("resultLogs"); // bank-log entries of type 5
        const QString ok = avqdata_misc("successfullPain001UploadTitle");
        const QString unconfirmed = avqdata_misc("avaloqPain001UploadUnconfirmedTitle");
        const QString noCount = avqdata_misc("avaloqPain001UploadNoCount");
        const QString allInError = avqdata_misc("avaloqPain001UploadAllInError");
        const QString checkFirst = avqdata_misc("clxPain001UploadCheckEBankingFirst");
        const QString unknown = avqdata_misc("unsuccessfullPain001UploadUnknownPayments");
        // "…" stands for a text of the system (a transport error, a status message).
        const auto pane = [](bool success, const QString& title, const QString& detail) {
            const QString flag = success ? QStringLiteral("YES ") : QStringLiteral("NO ");
            return flag + (title.isEmpty() ? detail : title + QLatin1Char('\n') + detail);
        };
        const auto label = [](const char* key, const QString& count) { return avqdata_misc(key) + count; };
        const auto answer = [](const QJsonObject& value) { return QJsonObject{{QStringLiteral("answer"), value}}; };
        const auto counts = [](const QJsonObject& status) {
            return QJsonObject{{QStringLiteral("payload"), QJsonObject{{QStringLiteral("paymentStatus"), status}}}};
        };
        QTest::newRow("counts under payload")
            << answer(counts({{QStringLiteral("paymentsCount"), 3},
                              {QStringLiteral("signMtanPaymentsCount"), QStringLiteral("2")},
                              {QStringLiteral("errorPaymentsCount"), 1}}))
            << 10.0
            << QStringList{pane(true, ok,
                                label("AVALOQ_paymentsCount", "3") + QLatin1Char('\n') +
                                    label("AVALOQ_signMtanPaymentsCount", "2") + QLatin1Char('\n') +
                                    label("AVALOQ_errorPaymentsCount", "1"))}
            << true << 1;
        QTest::newRow("counts at the top")
            << answer({{QStringLiteral("paymentStatus"), QJsonObject{{QStringLiteral("paymentsCount"), 1}}}}) << 10.0
            << QStringList{pane(true, ok, label("AVALOQ_paymentsCount", "1"))} << true << 1;
        QTest::newRow("no payment counted")
            << answer(counts({{QStringLiteral("paymentsCount"), 0}})) << 10.0
            << QStringList{pane(false, unconfirmed, label("AVALOQ_paymentsCount", "0") + QStringLiteral("\n\n") + noCount)}
            << false << 1;
        QTest::newRow("no paymentStatus") << answer({{QStringLiteral("payload"), QJsonObject()}}) << 10.0
                                          << QStringList{pane(false, unconfirmed, noCount)} << false << 1;
        QTest::newRow("every payment in error")
            << answer(counts({{QStringLiteral("paymentsCount"), 2}, {QStringLiteral("errorPaymentsCount"), 2}})) << 10.0
            << QStringList{pane(false, unconfirmed,
                                label("AVALOQ_paymentsCount", "2") + QLatin1Char('\n') +
                                    label("AVALOQ_errorPaymentsCount", "2") + QStringLiteral("\n\n") + allInError)}
            << false << 1;
        QTest::newRow("two notifications")
            << answer({{QStringLiteral("notifications"),
                        QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("zahlungen.xml")},
                                               {QStringLiteral("severity"), QStringLiteral("ERROR")},
                                               {QStringLiteral("message"), QStringLiteral("<b>Konto gesperrt</b>")}},
                                   QJsonObject{{QStringLiteral("code"), 4711}}}}})
            << 10.0
            << QStringList{pane(false, QString(), QStringLiteral("File: zahlungen.xml\nSeverity: ERROR\nMessage: <b>Konto gesperrt</b>")),
                           pane(false, QString(), QStringLiteral("File: ?\nSeverity: ?\nMessage: ?"))}
            << false << 2;
        QTest::newRow("refused with status 500")
            << QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("body"), QStringLiteral("Server kaputt")},
                           {QStringLiteral("contentType"), QStringLiteral("text/plain")}}
            << 10.0 << QStringList{pane(false, avqdata_misc("unsuccessfullPain001UploadTitle"), QStringLiteral("…\nServer kaputt"))}
            << false << 1;
        QTest::newRow("no JSON")
            << QJsonObject{{QStringLiteral("status"), 200}, {QStringLiteral("body"), QStringLiteral("<html>Wartung</html>")}}
            << 10.0 << QStringList{pane(false, unknown, QStringLiteral("…\n") + checkFirst)} << false << 1;
        QTest::newRow("truncated")
            << QJsonObject{{QStringLiteral("body"), QStringLiteral("{\"payload\": {\"paymentStatus\": {\"paymentsCount\": 1}}}")},
                           {QStringLiteral("truncateAfter"), 12}}
            << 10.0 << QStringList{pane(false, unknown, QStringLiteral("…\n") + checkFirst)} << false << 1;
        QTest::newRow("time-out after sending")
            << QJsonObject{{QStringLiteral("delay"), 2}} << 0.5
            << QStringList{pane(false, unknown, QStringLiteral("…\n") + checkFirst)} << false << 1;
    }
    void uploadAnswers()
    {
        QFETCH(QJsonObject, route);
        QFETCH(double, timeout);
        QFETCH(QStringList, shown);
        QFETCH(bool, finalized);
        QFETCH(int, resultLogs);
        binderWithAccounts({avqdata_ibanB}, true);
        const QStringList texts = upload(route, timeout);
        QCOMPARE(texts.size(), shown.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QStringList ends = shown.at(i).split(QStringLiteral("…"));
            if (ends.size() == 1)
                QCOMPARE(texts.at(i), shown.at(i));
            else
                QVERIFY2(texts.at(i).startsWith(ends.first()) && texts.at(i).endsWith(ends.last()) &&
                             texts.at(i).size() > shown.at(i).size(),
                         qPrintable(texts.at(i)));
        }
        QCOMPARE(orders_.finalized, finalized ? 1 : 0);
        QCOMPARE(connector_->paymentsUploadSucceeded(), finalized);
        QVERIFY2(QTest::qWaitFor([&] { return run_.logText().count(avqdata_label(5)) == resultLogs; }, 2000),
                 qPrintable(run_.logText()));
    }
};

ZV_TEST_CLASS(TestAVALOQData)
#include "tst_AVALOQData.moc"
